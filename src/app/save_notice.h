#pragma once
// Tells the player, in their language, that progress cannot be saved: a strip at the top of
// the screen above every scene, gone after a few seconds. Shown once per problem and run
// (the store decides when, see SqlitePrefs::TakeNotice).
#include <string>

#include "platform/sqlite/sqlite_prefs.h"

namespace sk {
class Engine;
}

namespace sk::app {

// The string-table key of a problem's notice; empty for SaveProblem::None.
[[nodiscard]] std::string SaveNoticeKey(SaveProblem problem);
void ShowSaveNotice(Engine& engine, SaveProblem problem);

}  // namespace sk::app

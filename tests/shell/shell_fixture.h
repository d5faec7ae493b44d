#pragma once
// For `beforeBoot` of the whole-game fixture: what the build generates and the hand-made
// tree lacks. A mascot figure with the three home animations ("idle" 1.6 s loop, "idle2"
// 2.6 s, "idle3" 2.967 s), a plain 4 x 4 PNG for every image any prefab or scene names, and
// small string tables ("play", "level", "exit_title", "sound"): German's own, English's for
// every other language.
#include "game_fixture/fixture.h"

namespace shelltest {
void WriteStandIns(coretest::Game& g);
}  // namespace shelltest

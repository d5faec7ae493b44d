/*
 * Makes the shell's screens, dialogs and list components known by name to scenes and prefabs.
 * Types without members of their own in the JSON use the plain registration, dialogs with
 * localTargets share one template, and the level list and ThemeItem have their own readers and
 * writers. The readers throw on values of the wrong type, so bad content fails while it is being
 * read.
 */
#include "shell/register_shell.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/scene/prefab.h"
#include "shell/back_key.h"
#include "shell/debug_aids.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_quit.h"
#include "shell/exit.h"
#include "shell/game_ui_manager.h"
#include "shell/init_load.h"
#include "shell/level_avart.h"
#include "shell/level_avart_scroll_view.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "shell/theme_item.h"

using json = nlohmann::json;

namespace {
// The fallback covers only a missing key. A key that is present must hold an integer: 2.5, "3" and
// null all throw.
int OptionalInt(const json& j, const char* key, int fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer()) throw std::runtime_error(std::string(key) + " is not an integer");
    return it->get<int>();
}

// T needs a default constructor and a localTargets member with matching Read and Write. The key is
// optional when reading.
template <class T>
void WithLocalTargets(const char* name) {
    sk::RegisterComponentType<T>(
        name,
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<T>();
            if (j.contains("localTargets")) c->localTargets.Read(j, "localTargets");
            return c;
        },
        [](const sk::Component& c, json& j) {
            static_cast<const T&>(c).localTargets.Write(c.node(), j, "localTargets");
        });
}
}  // namespace

void RegisterShellComponents() {
    WithLocalTargets<DialogExit>("DialogExit");
    WithLocalTargets<DialogQuit>("DialogQuit");
    sk::RegisterPlainComponentType<BackKey>("BackKey");
    WithLocalTargets<Settings>("Settings");
    // The name in the content differs from the class name here; prefabs and scenes refer to
    // "UIManager", so renaming the class must leave this string alone.
    sk::RegisterPlainComponentType<GameUIManager>("UIManager");
    sk::RegisterPlainComponentType<MainMenu>("MainMenu");
    sk::RegisterPlainComponentType<InitLoad>("InitLoad");
    sk::RegisterPlainComponentType<Exit>("Exit");
    sk::RegisterPlainComponentType<Pause>("Pause");
    sk::RegisterPlainComponentType<LevelAvart>("LevelAvart");
    sk::RegisterComponentType<LevelAvartScrollView>(
        "LevelAvartScrollView",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<LevelAvartScrollView>();
            c->theme = OptionalInt(j, "theme", 0);
            c->columns = OptionalInt(j, "columns", 3);
            // AddLevels divides the width and the entry index by the column count, so zero or less
            // is rejected at reading.
            if (c->columns < 1) throw std::runtime_error("columns must be at least 1");
            if (auto it = j.find("iconFormat"); it != j.end()) {
                if (!it->is_string()) throw std::runtime_error("iconFormat is not a string");
                c->iconFormat = it->get<std::string>();
            }
            return c;
        },
        [](const sk::Component& c, json& j) {
            // Only these three settings are saved. The node references are left out because Awake
            // binds them by path.
            auto& v = static_cast<const LevelAvartScrollView&>(c);
            j["theme"] = v.theme;
            j["columns"] = v.columns;
            j["iconFormat"] = v.iconFormat;
        });
    sk::RegisterComponentType<ThemeItem>(
        "ThemeItem",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<ThemeItem>();
            c->themeIndex = OptionalInt(j, "themeIndex", 0);
            return c;
        },
        [](const sk::Component& c, json& j) { j["themeIndex"] = static_cast<const ThemeItem&>(c).themeIndex; });
    sk::RegisterPlainComponentType<Test>("Test");
    sk::RegisterPlainComponentType<ArtPreviewItem>("ArtPreviewItem");
    sk::RegisterPlainComponentType<Tteset>("Tteset");
}

/*
 * Ties the type names used in scene and prefab JSON to the component classes of the level play.
 * GameManager and LevelScene each come with a reader that builds the component and a writer that
 * stores its field again; the other types are registered by name alone.
 */
#include "core/register_core.h"

#include <nlohmann/json.hpp>

#include "core/dialog_lose.h"
#include "core/error_tip.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "core/level_move_controller.h"
#include "core/level_scene.h"
#include "core/translate.h"
#include "core/tutorial.h"
#include "i18n/register_i18n.h"
#include "platform/scene/prefab.h"

using json = nlohmann::json;

void RegisterCoreComponents() {
    sk::RegisterComponentType<GameManager>(
        "GameManager",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<GameManager>();
            // A missing key gives 5. HP is not a field of the JSON: it starts at the maximum, so a
            // MaxHP of 3 gives 3 of 3.
            c->MaxHP = j.value("MaxHP", 5);
            c->HP = c->MaxHP;
            return c;
        },
        [](const sk::Component& comp, json& j) { j["MaxHP"] = static_cast<const GameManager&>(comp).MaxHP; });
    // No reader or writer is passed here; a type that gains a field to be saved needs the form
    // with two lambdas.
    sk::RegisterPlainComponentType<Item>("Item");
    sk::RegisterPlainComponentType<LevelMoveController>("LevelMoveController");
    sk::RegisterComponentType<LevelScene>(
        "LevelScene",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<LevelScene>();
            c->kind = i18n_prefab::OptionalString(j, "kind");
            return c;
        },
        [](const sk::Component& comp, json& j) { j["kind"] = static_cast<const LevelScene&>(comp).kind; });
    sk::RegisterPlainComponentType<ErrorTip>("ErrorTip");
    sk::RegisterPlainComponentType<DialogLose>("DialogLose");
    sk::RegisterPlainComponentType<Tutorial>("Tutorial");
    sk::RegisterPlainComponentType<Translate>("Translate");
}

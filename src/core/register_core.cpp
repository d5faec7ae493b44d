#include "core/register_core.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/dialog_lose.h"
#include "core/error_tip.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "core/level_move_controller.h"
#include "core/tutorial.h"
#include "data/config_manager.h"
#include "data/config_new.h"
#include "hud/game_menu.h"
#include "hud/gift_box.h"
#include "hud/pool_manager.h"
#include "hud/ui_item.h"
#include "i18n/translate.h"
#include "platform/scene/prefab.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/audio_manager.h"
#include "shell/init_load.h"
#include "shell/main_menu.h"
#include "shell/ui_manager.h"

using json = nlohmann::json;

namespace {
std::unique_ptr<sk::Component> ReadConfigNew(const json& j, sk::PrefabContext&) {
    auto c = std::make_unique<ConfigNew>();
    const json& types = j.at("configTypes");
    if (!types.is_array()) throw std::runtime_error("configTypes is not an array");
    for (const json& t : types) {
        ConfigType type;
        type.themeName = t.value("themeName", "");
        const json& levels = t.at("levelConfigs");
        if (!levels.is_array()) throw std::runtime_error("levelConfigs is not an array");
        for (const json& l : levels) {
            const json& psb = l.at("psb");
            if (!psb.is_number_integer()) throw std::runtime_error("psb is not an integer");
            type.levelConfigs.push_back({psb.get<int>()});
        }
        c->configTypes.push_back(std::move(type));
    }
    return c;
}

void WriteConfigNew(const sk::Component& comp, json& j) {
    auto& c = static_cast<const ConfigNew&>(comp);
    json types = json::array();
    for (const ConfigType& t : c.configTypes) {
        json levels = json::array();
        for (const LevelConfig& l : t.levelConfigs) levels.push_back({{"psb", l.psb}});
        types.push_back({{"themeName", t.themeName}, {"levelConfigs", levels}});
    }
    j["configTypes"] = types;
}
}  // namespace

void RegisterCoreComponents() {
    sk::RegisterComponentType<ConfigNew>("ConfigNew", ReadConfigNew, WriteConfigNew);
    sk::RegisterComponentType<ConfigManager>(
        "ConfigManager",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<ConfigManager>();
            c->builtinConfig = j.value("builtinConfig", c->builtinConfig);
            c->debug = j.value("debug", false);
            return c;
        },
        [](const sk::Component& comp, json& j) {
            auto& c = static_cast<const ConfigManager&>(comp);
            j["builtinConfig"] = c.builtinConfig;
            j["debug"] = c.debug;
        });
    sk::RegisterComponentType<GameManager>(
        "GameManager",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<GameManager>();
            c->MaxHP = j.value("MaxHP", 5);
            c->HP = c->MaxHP;
            return c;
        },
        [](const sk::Component& comp, json& j) { j["MaxHP"] = static_cast<const GameManager&>(comp).MaxHP; });
    sk::RegisterPlainComponentType<Item>("Item");
    sk::RegisterPlainComponentType<LevelMoveController>("LevelMoveController");
    sk::RegisterPlainComponentType<ErrorTip>("ErrorTip");
    sk::RegisterPlainComponentType<DialogLose>("DialogLose");
    sk::RegisterPlainComponentType<Tutorial>("Tutorial");
    sk::RegisterPlainComponentType<UIManager>("UIManager");
    sk::RegisterPlainComponentType<AudioManager>("AudioManager");
    sk::RegisterPlainComponentType<MainMenu>("MainMenu");
    sk::RegisterPlainComponentType<InitLoad>("InitLoad");
    sk::RegisterPlainComponentType<Translate>("Translate");
}

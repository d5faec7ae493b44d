/*
 * Teaches the prefab system to load and save the catalogue and its manager.
 * RegisterDataComponents() ties each type name to a reader that builds the component from JSON and
 * a writer that produces the same keys, so a change to a saved field has to be made in both.
 */
#include "data/register_data.h"

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/config_manager.h"
#include "data/config_new.h"
#include "platform/scene/prefab.h"

using json = nlohmann::json;

namespace {
// The lists and picture numbers are required and a missing one throws, while a missing themeName
// becomes empty.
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
            // get<int>() would silently cut 3.7 to 3, so fractions are refused first.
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
        // The inner braces make each level an object with one key; without them the entry would be
        // an array of two values.
        for (const LevelConfig& l : t.levelConfigs) levels.push_back({{"psb", l.psb}});
        types.push_back({{"themeName", t.themeName}, {"levelConfigs", levels}});
    }
    j["configTypes"] = types;
}
}  // namespace

void RegisterDataComponents() {
    sk::RegisterComponentType<ConfigNew>("ConfigNew", ReadConfigNew, WriteConfigNew);
    // Only the authored settings are saved; configNew and loadedNum belong to a running boot.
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
}

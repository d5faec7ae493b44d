/*
 * Connects the HUD components to the prefab format, so that scenes can name them and their
 * settings can be read and written as JSON. Each type is registered under a name, most with a
 * reader that builds the component and a writer that stores the same fields. The two must agree on
 * keys, or a saved value is lost on the next load. Links to child nodes are not stored here.
 */
#include "core/hud/register_hud.h"

#include <nlohmann/json.hpp>

#include "core/hud/game_menu.h"
#include "core/hud/gift_box.h"
#include "core/hud/pool_manager.h"
#include "core/hud/ui_item.h"
#include "platform/scene/prefab.h"

using json = nlohmann::json;

namespace {
// A missing key, a value that is not a string and a context without a sprite loader all give null,
// so a sprite is optional.
sk::SpritePtr SpriteAt(const json& j, const char* key, sk::PrefabContext& ctx) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string() || !ctx.sprite) return nullptr;
    return ctx.sprite(it->get<std::string>());
}

// A missing key gives an empty list, but a value of the wrong kind throws, so a malformed list
// stops the load instead of passing as empty.
std::vector<std::string> Strings(const json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end()) return out;
    if (!it->is_array()) throw std::runtime_error(std::string(key) + " is not an array of strings");
    for (const json& s : *it) out.push_back(s.get<std::string>());
    return out;
}
}  // namespace

void RegisterHudComponents() {
    sk::RegisterComponentType<GameMenu>(
        "GameMenu",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<GameMenu>();
            // The key differs from the member's name, and its spelling is part of the data format,
            // so reader and writer have to keep it as it is.
            c->tutorialHidenPaths = Strings(j, "tutorialHidenObjects");
            return c;
        },
        [](const sk::Component& comp, json& j) {
            j["tutorialHidenObjects"] = static_cast<const GameMenu&>(comp).tutorialHidenPaths;
        });
    sk::RegisterComponentType<UiItem>(
        "UiItem",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<UiItem>();
            c->initScale = j.value("initScale", 1.1f);
            return c;
        },
        [](const sk::Component& comp, json& j) { j["initScale"] = static_cast<const UiItem&>(comp).initScale; });
    sk::RegisterComponentType<Pool>(
        "Pool",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<Pool>();
            // A pool without an id gets 0, which PoolManager::Awake leaves out of the numbered
            // table. The flying-icon pool is found by its node's name and needs no id.
            c->id = j.value("id", 0);
            return c;
        },
        [](const sk::Component& comp, json& j) { j["id"] = static_cast<const Pool&>(comp).id; });
    sk::RegisterComponentType<CustomParticle>(
        "CustomParticle",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<CustomParticle>();
            c->templates = Strings(j, "templates");
            return c;
        },
        [](const sk::Component& comp, json& j) { j["templates"] = static_cast<const CustomParticle&>(comp).templates; });
    sk::RegisterComponentType<AutoRemove>(
        "AutoRemove",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<AutoRemove>();
            // The fallback equals the member's own initial value, so leaving the key out changes
            // nothing.
            c->removeTime = j.value("removeTime", 3.0f);
            return c;
        },
        [](const sk::Component& comp, json& j) { j["removeTime"] = static_cast<const AutoRemove&>(comp).removeTime; });
    // Sprite members end in "Sprite"/"Sprites" so the loader fetches their images first.
    sk::RegisterComponentType<StateNode>(
        "StateNode",
        [](const json& j, sk::PrefabContext& ctx) {
            auto c = std::make_unique<StateNode>();
            auto it = j.find("stateSprites");
            if (it != j.end()) {
                // StateNode::SetUp picks from places 0 to 2, so a list that is present must fill
                // exactly those three. Leaving the key out is allowed and leaves the sprites null.
                if (!it->is_array() || it->size() != 3)
                    throw std::runtime_error("stateSprites needs three sprites: passed, current, ahead");
                for (size_t i = 0; i < 3; ++i)
                    if (ctx.sprite) c->stateSprites[i] = ctx.sprite((*it)[i].get<std::string>());
            }
            return c;
        },
        [](const sk::Component& comp, json& j) {
            json names = json::array();
            // An unset sprite still writes an entry, which keeps the array at the three places the
            // reader demands.
            for (const auto& s : static_cast<const StateNode&>(comp).stateSprites) names.push_back(s ? s->name : "");
            j["stateSprites"] = names;
        });
    sk::RegisterComponentType<Heart>(
        "Heart",
        [](const json& j, sk::PrefabContext& ctx) {
            auto c = std::make_unique<Heart>();
            // The keys turn the member names around, because the loader goes by the ending of the
            // key.
            c->spriteNormal = SpriteAt(j, "normalSprite", ctx);
            c->spriteGray = SpriteAt(j, "graySprite", ctx);
            return c;
        },
        [](const sk::Component& comp, json& j) {
            const auto& h = static_cast<const Heart&>(comp);
            // An unset sprite writes no key, and SpriteAt turns the missing key back into null on
            // loading.
            if (h.spriteNormal) j["normalSprite"] = h.spriteNormal->name;
            if (h.spriteGray) j["graySprite"] = h.spriteGray->name;
        });
    sk::RegisterComponentType<ScrollItem>(
        "ScrollItem",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<ScrollItem>();
            c->createdByLoader = j.value("createdByLoader", false);
            return c;
        },
        [](const sk::Component& comp, json& j) { j["createdByLoader"] = static_cast<const ScrollItem&>(comp).createdByLoader; });
    // These four have no settings in the data. They find their children or pools themselves,
    // through Awake or Bind, so the node names in the scene take the place of stored fields.
    sk::RegisterPlainComponentType<GiftBox>("GiftBox");
    sk::RegisterPlainComponentType<PoolManager>("PoolManager");
    sk::RegisterPlainComponentType<FlyIcon>("FlyIcon");
    sk::RegisterPlainComponentType<LevelState>("LevelState");
}

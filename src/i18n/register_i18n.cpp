/*
 * Registers the JSON readers and writers of three localization components with the prefab system.
 * Each reader builds its component from the members of a JSON object, and the two with a required
 * member throw std::runtime_error when it is missing or has the wrong type. Each writer puts the
 * same members back, so that what it writes can be read again.
 */
#include "i18n/register_i18n.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "i18n/fix_text_width.h"
#include "i18n/local_target.h"
#include "platform/scene/prefab.h"


using nlohmann::json;
using i18n_prefab::OptionalString;
using i18n_prefab::PathOf;

namespace i18n_prefab {

std::string OptionalString(const json& j, const char* member) {
    auto it = j.find(member);
    // A null member counts as absent, so {"textTarget": null} gives an empty string, while
    // {"textTarget": 5} throws.
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string(member) + " must be a string");
    return it->get<std::string>();
}

}  // namespace i18n_prefab

void RegisterI18nComponents() {
    sk::RegisterComponentType<LocalTarget>(
        "LocalTarget",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<LocalTarget>();
            auto key = j.find("keyCode");
            if (key == j.end() || !key->is_string()) throw std::runtime_error("LocalTarget needs a string keyCode");
            c->keyCode = key->get<std::string>();
            // Just the paths are stored here; no label is looked up while the JSON is being read.
            c->textTargetPath = OptionalString(j, "textTarget");
            c->textTargetProPath = OptionalString(j, "textTargetPro");
            return c;
        },
        [](const sk::Component& c, json& j) {
            auto& t = static_cast<const LocalTarget&>(c);
            j["keyCode"] = t.keyCode;
            // A label found on the target's own object needs no path.
            std::string path = PathOf(t, t.textTarget, t.textTargetPath);
            // An empty path is left out altogether, and the reader turns the missing member back
            // into an empty string.
            if (!path.empty()) j["textTarget"] = path;
            std::string pro = PathOf(t, t.textTargetPro, t.textTargetProPath);
            if (!pro.empty()) j["textTargetPro"] = pro;
        });
    sk::RegisterComponentType<Translatable>(
        "Translatable",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<Translatable>();
            c->localTargets.Read(j, "localTargets");
            return c;
        },
        [](const sk::Component& c, json& j) {
            auto& t = static_cast<const Translatable&>(c);
            t.localTargets.Write(t.node(), j, "localTargets");
        });
    sk::RegisterComponentType<FixTextWidth>(
        "FixTextWidth",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<FixTextWidth>();
            auto w = j.find("width");
            // Whole numbers pass as well as fractions: 120 and 120.5 are both accepted, "120" is
            // not.
            if (w == j.end() || !w->is_number()) throw std::runtime_error("FixTextWidth needs a number width");
            c->width = w->get<float>();
            return c;
        },
        [](const sk::Component& c, json& j) { j["width"] = static_cast<const FixTextWidth&>(c).width; });
}

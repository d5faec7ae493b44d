#include "i18n/register_i18n.h"

#include <stdexcept>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "i18n/dialog_language.h"
#include "i18n/fix_text_width.h"
#include "i18n/local_target.h"
#include "platform/scene/prefab.h"

namespace {

using nlohmann::json;

std::string OptionalString(const json& j, const char* member) {
    auto it = j.find(member);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string(member) + " must be a string");
    return it->get<std::string>();
}

// The path of a reference set in code when it lies under the owner, else the prefab path.
template <class T>
std::string PathOf(const sk::Component& owner, const sk::Ref<T>& ref, const std::string& fallback) {
    std::string path;
    if (T* t = ref.get()) {
        const sk::Node* target = nullptr;
        if constexpr (std::is_same_v<T, sk::Node>) target = t;
        else target = t->node();
        if (RelativeNodePath(owner.node(), target, path)) return path;
    }
    return fallback;
}

}  // namespace

void RegisterI18nComponents() {
    sk::RegisterComponentType<LocalTarget>(
        "LocalTarget",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<LocalTarget>();
            auto key = j.find("keyCode");
            if (key == j.end() || !key->is_string()) throw std::runtime_error("LocalTarget needs a string keyCode");
            c->keyCode = key->get<std::string>();
            c->textTargetPath = OptionalString(j, "textTarget");
            c->textTargetProPath = OptionalString(j, "textTargetPro");
            return c;
        },
        [](const sk::Component& c, json& j) {
            auto& t = static_cast<const LocalTarget&>(c);
            j["keyCode"] = t.keyCode;
            // A label found on the target's own object needs no path.
            std::string path = PathOf(t, t.textTarget, t.textTargetPath);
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
            if (w == j.end() || !w->is_number()) throw std::runtime_error("FixTextWidth needs a number width");
            c->width = w->get<float>();
            return c;
        },
        [](const sk::Component& c, json& j) { j["width"] = static_cast<const FixTextWidth&>(c).width; });
    sk::RegisterComponentType<LanguageItem>(
        "LanguageItem",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<LanguageItem>();
            c->lbLanguagePath = OptionalString(j, "lbLanguage");
            c->selectImagePath = OptionalString(j, "selectImage");
            return c;
        },
        [](const sk::Component& c, json& j) {
            auto& item = static_cast<const LanguageItem&>(c);
            j["lbLanguage"] = PathOf(item, item.lbLanguage, item.lbLanguagePath);
            j["selectImage"] = PathOf(item, item.selectImage, item.selectImagePath);
        });
    sk::RegisterComponentType<DialogLanguage>(
        "DialogLanguage",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<DialogLanguage>();
            if (auto it = j.find("languageItems"); it != j.end()) {
                if (!it->is_array()) throw std::runtime_error("languageItems must be an array of paths");
                for (const json& p : *it) {
                    if (!p.is_string()) throw std::runtime_error("languageItems must be an array of paths");
                    c->languageItemPaths.push_back(p.get<std::string>());
                }
            }
            c->localTargets.Read(j, "localTargets");
            return c;
        },
        [](const sk::Component& c, json& j) {
            auto& d = static_cast<const DialogLanguage&>(c);
            json items = json::array();
            for (const sk::Ref<LanguageItem>& r : d.languageItems) {
                std::string path;
                if (LanguageItem* item = r.get(); item && RelativeNodePath(d.node(), item->node(), path))
                    items.push_back(path);
            }
            if (d.languageItems.empty())
                for (const std::string& p : d.languageItemPaths) items.push_back(p);
            j["languageItems"] = std::move(items);
            d.localTargets.Write(d.node(), j, "localTargets");
        });
}

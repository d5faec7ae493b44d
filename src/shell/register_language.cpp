/*
 * Registers the language dialog and its items with a reader and a writer each, turning JSON
 * members into components and back. The readers store node paths as plain text and look up no
 * nodes; the writers work from the bound references and can fall back on the stored paths.
 */
#include "shell/register_language.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "i18n/register_i18n.h"
#include "platform/scene/prefab.h"
#include "shell/dialog_language.h"

using nlohmann::json;
using i18n_prefab::OptionalString;
using i18n_prefab::PathOf;

void RegisterLanguageComponents() {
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
                // A missing list is accepted, but a value of the wrong type throws, so a malformed
                // prefab fails while it is read.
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
                // Paths are written relative to the dialog's node; an item that is gone or has no
                // such path is left out.
                if (LanguageItem* item = r.get(); item && RelativeNodePath(d.node(), item->node(), path))
                    items.push_back(path);
            }
            // With no items bound, the paths from the prefab are written back, so reading and
            // saving such a dialog keeps its list.
            if (d.languageItems.empty())
                for (const std::string& p : d.languageItemPaths) items.push_back(p);
            j["languageItems"] = std::move(items);
            d.localTargets.Write(d.node(), j, "localTargets");
        });
}

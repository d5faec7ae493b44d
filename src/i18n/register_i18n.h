#pragma once
// Makes LocalTarget, Translatable and FixTextWidth readable (and writable) in prefabs and
// scenes. Call once at start-up, before any content loads.
//
// Prefab members (paths are relative to the component's object, "A/B"):
//   LocalTarget     keyCode (required), textTarget, textTargetPro (paths of Text labels)
//   Translatable    localTargets (array of paths to LocalTargets)
//   FixTextWidth    width (required, canvas units)
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "i18n/local_target.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

void RegisterI18nComponents();

// Readers shared by the registrations of components that carry text targets.
namespace i18n_prefab {

// The string member, or empty when absent or null; another type is an error.
[[nodiscard]] std::string OptionalString(const nlohmann::json& j, const char* member);

// The path of a reference set in code when it lies under the owner, else the prefab path.
template <class T>
[[nodiscard]] std::string PathOf(const sk::Component& owner, const sk::Ref<T>& ref, const std::string& fallback) {
    std::string path;
    if (T* t = ref.get()) {
        const sk::Node* target = nullptr;
        if constexpr (std::is_same_v<T, sk::Node>) target = t;
        else target = t->node();
        if (RelativeNodePath(owner.node(), target, path)) return path;
    }
    return fallback;
}

}  // namespace i18n_prefab

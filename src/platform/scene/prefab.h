#pragma once
// Prefabs and scenes as JSON data (layout in content/FORMAT.md). Component types register a
// reader and a writer by name; the engine's own are registered on first use.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/node.h"
#include "platform/scene/texture.h"

namespace sk {

struct PrefabContext {
    // Resolves a sprite name to the loaded sprite (null when it is not loaded: an error).
    std::function<SpritePtr(const std::string&)> sprite;
    // Resolves a nested prefab's address to its loaded document (null: not loaded, an error).
    std::function<const nlohmann::json*(const std::string&)> prefab;
    std::string address;  // for error messages
};

using ComponentReader = std::function<std::unique_ptr<Component>(const nlohmann::json& j, PrefabContext& ctx)>;
using ComponentWriter = std::function<void(const Component& c, nlohmann::json& j)>;

void RegisterComponentType(const std::string& type, std::type_index ti, ComponentReader reader, ComponentWriter writer);
template <class T>
void RegisterComponentType(const std::string& type, ComponentReader reader, ComponentWriter writer = {}) {
    RegisterComponentType(type, std::type_index(typeid(T)), std::move(reader), std::move(writer));
}
[[nodiscard]] bool IsComponentTypeRegistered(const std::string& type);
// A component type with no data of its own: read as a fresh instance, written as its type.
template <class T>
void RegisterPlainComponentType(const std::string& type) {
    RegisterComponentType<T>(
        type, [](const nlohmann::json&, PrefabContext&) -> std::unique_ptr<Component> { return std::make_unique<T>(); },
        [](const Component&, nlohmann::json&) {});
}

// Builds a detached tree from a prefab document ({"format":1,"root":NODE}). On error returns
// null and sets `error` to one line naming the address, the node path and the fault.
[[nodiscard]] std::unique_ptr<Node> ParsePrefab(std::string_view text, PrefabContext& ctx, std::string& error);
[[nodiscard]] std::unique_ptr<Node> ReadPrefab(const nlohmann::json& doc, PrefabContext& ctx, std::string& error);
// Every sprite name a prefab document refers to (members named "sprite" or ending in
// "Sprite", arrays named "sprites" or ending in "Sprites"), without repeats.
void CollectSpriteNames(const nlohmann::json& doc, std::vector<std::string>& out);

// Addresses of the prefabs a document places by reference (nodes with a "prefab" member),
// without repeats. A referencing node takes the prefab's tree; its own name, active, tag
// and rect members override the prefab root's, and its components and children are added.
void CollectPrefabRefs(const nlohmann::json& doc, std::vector<std::string>& out);

// Writes a tree back as a prefab document. Components without a writer are skipped.
[[nodiscard]] std::string WritePrefab(const Node& root);

// Helpers for component readers.
[[nodiscard]] Color ReadColor(const nlohmann::json& j);
[[nodiscard]] Vec2 ReadVec2(const nlohmann::json& j);

}  // namespace sk

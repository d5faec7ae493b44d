#pragma once
// Addressable loading of prefabs (level assets, the catalogue, built-in resources, scenes)
// on top of the asset store: fetch the prefab, fetch and decode every image it names,
// create the textures (uploaded once, here), then build the tree. A malformed prefab or a
// missing image fails the whole load with one clear message and builds nothing.
//
// Addresses: "Assets/.../x.prefab" as they stand; a short name without ".prefab"
// ("ItemTargetCircle", "Prefabs/DialogRate") means "Resources/<name>.prefab"; scenes
// are "Scenes/<name>.scene".
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/scene/node.h"
#include "platform/scene/texture.h"

namespace sk {

class AssetStore;
class AssetJson;
struct PrefabContext;
// A PrefabContext that resolves sprites and nested prefabs through this loader.
struct PrefabContextHolder {
    std::shared_ptr<PrefabContext> ctx;
    PrefabContext& operator*() const { return *ctx; }
};

struct AssetHandle {
    std::string address;
    bool succeeded = false;
    std::string error;  // on failure; a missing remote file says "404 Not Found"
    Ref<Node> result;   // the instance, for instantiations
};

class AssetLoader {
public:
    using Done = std::function<void(const AssetHandle&)>;

    explicit AssetLoader(AssetStore& store);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // Instantiates the prefab under `parent`, placed relative to it (its own anchored
    // position), and tracks the instance. Fails when the parent is gone by then.
    void InstantiateAsync(const std::string& address, Ref<Node> parent, Done done);
    // Loads the prefab and its images into memory only (a later instantiation is quick).
    void LoadAsync(const std::string& address, Done done = {});
    // Destroys an instance made here; false when the node is not one.
    bool ReleaseInstance(Node* instance);
    // Drops loaded prefabs that have no instance and were not loaded ahead, and the
    // textures nobody draws any more.
    void UnloadUnusedAssets();
    // Removes the downloaded copy of an address (and of the images it named).
    bool ClearDependencyCache(const std::string& address);

    // Built-in resources: loaded once ahead (start-up), then instantiated synchronously.
    void PreloadResources(const std::vector<std::string>& names, std::function<void(bool ok)> done);
    [[nodiscard]] bool HasResource(const std::string& name) const;
    // A copy of a preloaded resource placed under `parent` (null and an error line when absent).
    Node* InstantiateResource(const std::string& name, Node* parent);

    // Builds a scene's tree ("Scenes/<name>.scene"); for SceneManager::SetSource.
    void LoadSceneTree(const std::string& name, std::function<void(std::unique_ptr<Node>, std::string)> done);
    // A sprite by name, loading its image if needed.
    void LoadSprite(const std::string& name, std::function<void(SpritePtr, const std::string& error)> done);

    [[nodiscard]] static std::string ResolveAddress(const std::string& address);
    [[nodiscard]] size_t loadedPrefabCount() const { return entries_.size(); }
    [[nodiscard]] size_t instanceCount() const;

private:
    struct Entry;
    using Ready = std::function<void(Entry*, const std::string& error)>;
    void Load(const std::string& resolved, Ready ready, std::vector<std::string> ancestors = {});
    void LoadNested(const std::string& resolved, const std::vector<std::string>& ancestors);
    [[nodiscard]] PrefabContextHolder Context(const std::string& resolved);
    void LoadImages(const std::string& resolved);
    void Finish(const std::string& resolved, const std::string& error);
    std::unique_ptr<Node> Build(const std::string& resolved, Entry& e, std::string& error);

    AssetStore& store_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
    std::vector<std::pair<Ref<Node>, std::string>> instances_;
    std::unordered_map<std::string, std::unique_ptr<Node>> resources_;
    std::shared_ptr<bool> alive_;
};

}  // namespace sk

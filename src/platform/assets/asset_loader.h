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

#include <nlohmann/json_fwd.hpp>

#include "platform/assets/asset_store.h"
#include "platform/core/object.h"
#include "platform/scene/node.h"
#include "platform/scene/texture.h"

namespace sk {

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
    // position), and tracks the instance. Fails when the parent is gone by then. With
    // `maxZoom` set, the instance is shown at most that many times its placed size: its images
    // are kept at the resolution that shows then (at the parent's scale on screen when the
    // load starts) and shrunk when they are larger; see ImageResolutions.
    // The instance is built once the renderer has every texture of the prefab (and of the
    // prefabs it places) on the GPU: one it uploads over several frames holds it back until
    // then (see Pump), so an instance never shows before its pictures can be drawn.
    void InstantiateAsync(const std::string& address, Ref<Node> parent, Done done, float maxZoom = 0);
    // Builds the instantiations whose textures have reached the GPU since the last call;
    // once a frame, after the store's Pump.
    void Pump();
    // Instantiations loaded and waiting for their textures to reach the GPU.
    [[nodiscard]] size_t InstancesWaiting() const { return waiting_.size(); }
    // Loads the prefab and its images into memory only (a later instantiation is quick).
    void LoadAsync(const std::string& address, Done done = {});
    // Reads the prefab's file and the files of its images (and of the prefabs it places),
    // which fills the store's download cache, but decodes and keeps nothing: a later
    // instantiation needs no network and no memory is held for it meanwhile.
    void PrefetchAsync(const std::string& address, Done done = {});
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
    // For each image the prefab names, the resolution it needs when the prefab's root is
    // drawn at `pixelsPerUnit` screen pixels per unit: a simple Image of a fixed size needs
    // its sprite's texels to cover its size on screen (at its nodes' scales); an image used
    // any other way (sliced, stretched with its parent, named by another component) keeps
    // every pixel.
    [[nodiscard]] static std::unordered_map<std::string, ImageResolution> ImageResolutions(
        const nlohmann::json& prefab, float pixelsPerUnit);
    [[nodiscard]] size_t loadedPrefabCount() const { return entries_.size(); }
    [[nodiscard]] size_t instanceCount() const;

private:
    struct Entry;
    using Ready = std::function<void(Entry*, const std::string& error)>;
    void Load(const std::string& resolved, Ready ready, std::vector<std::string> ancestors = {},
              float pixelsPerUnit = 0);
    void LoadNested(const std::string& resolved, const std::vector<std::string>& ancestors);
    [[nodiscard]] PrefabContextHolder Context(const std::string& resolved);
    void LoadImages(const std::string& resolved);
    void Finish(const std::string& resolved, const std::string& error);
    std::unique_ptr<Node> Build(const std::string& resolved, Entry& e, std::string& error);
    // Whether the renderer has done with the upload of every texture the entry (and the
    // prefabs it places) uses.
    [[nodiscard]] bool TexturesReady(const Entry& e, int depth = 0) const;
    // An instantiation whose prefab is loaded, waiting for its textures.
    struct Waiting {
        std::string address, resolved;
        Ref<Node> parent;
        Done done;
    };
    // Builds the instance under its parent and tells `done`.
    void Place(const Waiting& w, Entry& e);

    AssetStore& store_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
    std::vector<std::pair<Ref<Node>, std::string>> instances_;
    std::vector<Waiting> waiting_;
    std::unordered_map<std::string, std::unique_ptr<Node>> resources_;
    std::shared_ptr<bool> alive_;
};

}  // namespace sk

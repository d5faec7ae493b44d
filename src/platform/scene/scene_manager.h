#pragma once
// Scenes: named trees that are loaded alone (replacing every other scene) or added, and
// unloaded. Loading goes through a source the app provides (the asset loader), so it is
// asynchronous; completion callbacks run on the main thread. One extra scene holds the
// objects that survive scene changes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/node.h"

namespace sk {

class Scene {
public:
    explicit Scene(std::string name);
    [[nodiscard]] const std::string& name() const { return name_; }
    // Hidden container whose children are the scene's root objects.
    [[nodiscard]] Node& root() { return *root_; }
    [[nodiscard]] const Node& root() const { return *root_; }
    [[nodiscard]] bool isLoaded() const { return loaded_; }
    // Finds a root object by name, or a path from a root object ("Canvas/GameMenu").
    [[nodiscard]] Node* Find(std::string_view path) const { return root_->Find(path); }

private:
    friend class SceneManager;
    std::string name_;
    std::unique_ptr<Node> root_;
    bool loaded_ = false;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using LoadDone = std::function<void(std::unique_ptr<Node> tree, std::string error)>;
    // Produces a scene's content (its root objects as children of the returned node).
    using Source = std::function<void(const std::string& name, LoadDone done)>;
    using Completion = std::function<void(Scene* scene, const std::string& error)>;

    SceneManager();
    ~SceneManager();
    void SetSource(Source s) { source_ = std::move(s); }

    // Starts loading; the completion runs when the scene is in place (or failed).
    void LoadScene(const std::string& name, LoadSceneMode mode, Completion done = {});
    // Adds an already built scene at once (tests, generated scenes).
    Scene* AddScene(const std::string& name, std::unique_ptr<Node> content, LoadSceneMode mode);
    // Destroys the scene's objects at the end of the frame and drops the scene.
    bool UnloadScene(const std::string& name);
    [[nodiscard]] Scene* GetScene(const std::string& name) const;
    [[nodiscard]] Scene* persistent() const { return persistent_.get(); }
    // Moves a root object into the scene that survives scene changes.
    void DontDestroyOnLoad(Node* node);
    // Every scene in drawing order (loaded scenes in load order, then the persistent one).
    [[nodiscard]] std::vector<Scene*> scenes() const;
    [[nodiscard]] size_t sceneCount() const { return scenes_.size(); }
    // Creates an empty scene (the first scene of a program or a test).
    Scene* CreateScene(const std::string& name);
    // Frees destroyed nodes and unloaded scenes (the engine calls it once per frame).
    void Flush();

private:
    Source source_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<std::unique_ptr<Scene>> unloading_;
    std::unique_ptr<Scene> persistent_;
};

// Top-level nodes with a Canvas over every scene, in drawing order (sorting order, then
// scene order, then sibling order).
[[nodiscard]] std::vector<Node*> CollectCanvases(const SceneManager& scenes);

}  // namespace sk

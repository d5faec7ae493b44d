/*
 * Owns the loaded scenes, a persistent scene that outlives them, and a queue of scenes waiting to
 * be freed. LoadScene asks the source for a tree and passes it to AddScene, which moves its
 * children under a new scene root. Unloading marks a scene's root destroyed and queues it; Flush
 * later runs the callbacks and frees it. CollectCanvases lists the active top-level canvases in
 * sorting order.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/graphics.h"

namespace sk {

// The root is named from name_ because name has been moved from by then. Members initialise in
// declaration order, so name_ must be declared before root_.
Scene::Scene(std::string name) : name_(std::move(name)), root_(std::make_unique<Node>(name_)) {
    root_->MakeSceneRoot(this);
}

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    persistent_->loaded_ = true;
}

SceneManager::~SceneManager() {
    // Scenes go in reverse load order, the surviving objects last.
    while (!scenes_.empty()) scenes_.pop_back();
    unloading_.clear();
    persistent_.reset();
}

// The pointer stays valid while scenes_ grows, because the vector holds owners and not the scenes
// themselves.
Scene* SceneManager::CreateScene(const std::string& name) {
    auto s = std::make_unique<Scene>(name);
    s->loaded_ = true;
    scenes_.push_back(std::move(s));
    return scenes_.back().get();
}

Scene* SceneManager::AddScene(const std::string& name, std::unique_ptr<Node> content, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        for (auto& s : scenes_) s->root_->Destroy();
        for (auto& s : scenes_) unloading_.push_back(std::move(s));
        scenes_.clear();
    }
    auto s = std::make_unique<Scene>(name);
    Scene* raw = s.get();
    // The scene is listed before its objects are added, so code they run on activation can already
    // find it by name.
    scenes_.push_back(std::move(s));
    if (content) {
        // The content's children become the scene's root objects, activated in order.
        while (content->childCount() > 0) {
            // Detach shortens the list, so child 0 is the next one each time. The content node
            // itself is dropped on return.
            std::unique_ptr<Node> c = content->child(0)->Detach();
            raw->root_->AddChild(std::move(c));
        }
    }
    raw->loaded_ = true;
    return raw;
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode, Completion done) {
    if (!source_) {
        std::string err = "no scene source to load \"" + name + "\"";
        LogError(err);
        if (done) done(nullptr, err);
        return;
    }
    source_(name, [this, name, mode, done](std::unique_ptr<Node> tree, std::string error) {
        if (!tree) {
            LogError("LoadScene(" + name + ") failed: " + error);
            if (done) done(nullptr, error);
            return;
        }
        // Reached only with a tree in hand, so a failed Single load leaves the current scenes in
        // place.
        Scene* s = AddScene(name, std::move(tree), mode);
        if (done) done(s, "");
    });
}

// Takes the first scene of that name. The persistent scene is not searched, so its name gives
// false.
bool SceneManager::UnloadScene(const std::string& name) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s->name() == name; });
    if (it == scenes_.end()) return false;
    (*it)->root_->Destroy();
    (*it)->loaded_ = false;
    unloading_.push_back(std::move(*it));
    scenes_.erase(it);
    return true;
}

Scene* SceneManager::GetScene(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    if (name == persistent_->name()) return persistent_.get();
    return nullptr;
}

void SceneManager::DontDestroyOnLoad(Node* node) {
    if (!node) return;
    Node* top = node->root();
    top->SetParent(&persistent_->root(), true);
}

std::vector<Scene*> SceneManager::scenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

void SceneManager::Flush() {
    for (auto& s : scenes_) s->root_->FlushDestroyed();
    persistent_->root_->FlushDestroyed();
    // A scene being unloaded is freed whole: its objects run OnDisable and OnDestroy.
    while (!unloading_.empty()) {
        std::unique_ptr<Scene> s = std::move(unloading_.back());
        // Taken off the queue before its callbacks run, so a scene they unload is handled by this
        // same loop.
        unloading_.pop_back();
        s->root_->Destroy();
        auto holder = std::make_unique<Node>("unload");
        // Flushing through a temporary parent runs the destroy callbacks of every node.
        std::vector<std::unique_ptr<Node>> roots;
        while (s->root_->childCount() > 0) roots.push_back(s->root_->child(0)->Detach());
        for (auto& r : roots) holder->AddChild(std::move(r));
        holder->FlushDestroyed();
    }
}

std::vector<Node*> CollectCanvases(const SceneManager& scenes) {
    std::vector<std::pair<int, Node*>> found;
    for (Scene* s : scenes.scenes())
        for (auto& c : s->root().children())
            if (c->activeInHierarchy() && !c->IsDestroying())
                if (auto* cv = c->GetComponent<Canvas>()) found.push_back({cv->sortingOrder, c.get()});
    // Equal orders keep the order of scenes(), with the persistent scene last: 10 in A, 0 in B and
    // 10 in the persistent scene give B, A, persistent.
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Node*> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(f.second);
    return out;
}

}  // namespace sk

#pragma once
// Pooled effect objects and the small effect components the HUD and the reward dialogs share.
//
// Scene layout: the PoolManager node holds one child per pool ("Pool1" ... "Pool8", each with a
// Pool of that id) and the flying-icon pool "FlyIconPool". A pool clones its "Template" child
// (kept inactive); idle clones are inactive children of the pool's node.
#include <deque>
#include <string>
#include <vector>

#include "platform/registry/single_instance.h"
#include "platform/scene/graphics.h"

class Item;

class Pool : public sk::ComponentT<Pool> {
public:
    int id = 0;
    std::deque<sk::Ref<sk::Node>> queue;  // idle objects, oldest first
    sk::Ref<sk::Node> template_;          // child "Template"

    // An active object at scale 1 (a fresh clone when none is idle); the caller reparents it.
    // Null only when the pool has no template (logged).
    [[nodiscard]] sk::Node* GetObject();
    // Scale 1, inactive, back under the pool's node, queued. Release each object once.
    void Release(sk::Node* obj);
    // Appends one inactive clone of the template to the queue.
    void CreateNew();
    [[nodiscard]] size_t freeCount() const { return queue.size(); }

    // Older names of GetObject and Release, kept for their callers.
    [[nodiscard]] sk::Node* Get() { return GetObject(); }
    void Return(sk::Node* object) { Release(object); }

    void RemapReferences(const sk::CloneMap& m) override { m.Remap(template_); }

protected:
    void Awake() override;

private:
    void EnsureStarted();
    bool started_ = false;
};

class PoolManager : public sk::ComponentT<PoolManager>, public sk::SingleInstance<PoolManager> {
public:
    std::vector<sk::Ref<Pool>> pools;         // the pool with id N is element N - 1
    sk::Ref<Pool> standAloneFlyIconPool;      // child "FlyIconPool"

    // Null when there is no pool with that id.
    [[nodiscard]] Pool* GetPool(int vfxID) const;

    PoolManager() = default;
    PoolManager(const PoolManager&) = default;
    ~PoolManager() override;

protected:
    void Awake() override;
};

// Particle effects played and stopped together. `templates` names inactive children of the
// group's node; each is cloned once, active, at the group's origin when the group wakes.
class CustomParticle : public sk::ComponentT<CustomParticle> {
public:
    std::vector<std::string> templates;

    void Play();
    void Stop();

protected:
    void Awake() override;

private:
    bool built_ = false;
};

// Destroys its own node `removeTime` seconds after it starts.
class AutoRemove : public sk::ComponentT<AutoRemove> {
public:
    float removeTime = 3;

protected:
    void Start() override;
};

// The picture of a found item on its way into the strip, with its trail.
class FlyIcon : public sk::ComponentT<FlyIcon> {
public:
    sk::Ref<sk::Image> image;  // child "Image"
    sk::Ref<sk::Node> tail;    // a trail from pool 6 while flying; none when idle

    // Takes the item's picture at the level's zoom, swells to 1.3 x that zoom (0.25 s) and
    // takes a trail (inactive until the hop).
    void Init(Item& item);
    // Hides the picture, lets the trail and sparkles fade, and goes back to the flying-icon
    // pool after `delay` seconds.
    void DestorySelf(float delay);
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void LateUpdate(float dt) override;
    void OnDisable() override;
};

// Every particle system under `root` (active ones only unless includeInactive).
void PlayParticles(sk::Node* root);
void StopParticles(sk::Node* root);

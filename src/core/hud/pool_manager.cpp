/*
 * Lends out reusable effect nodes and runs the small effect components built on them. PoolManager
 * indexes the pools below its node by id, and a Pool hands out its oldest idle clone, making a new
 * one when none is left. A flying icon borrows from two pools: it comes from the flying-icon pool
 * itself and takes a trail from pool 6 in Init. DestorySelf sends the icon back after a delay, and
 * being disabled by that release makes it return its trail.
 */
#include "core/hud/pool_manager.h"

#include "core/item.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/particles.h"
#include "platform/tween/tween.h"

PoolManager::~PoolManager() {
    ReleaseInstance();
}

void PoolManager::Awake() {
    // A second manager (a reloaded scene) replaces the first one's registration.
    if (PoolManager* old = Instance(); old && old != this) old->node()->RemoveComponent(old);
    // Registration comes after the old manager is removed, because that one's destructor calls
    // ReleaseInstance.
    RegisterInstance();
    std::vector<Pool*> found;
    node()->GetComponentsInChildren<Pool>(found, true);
    int maxId = 0;
    for (Pool* p : found) maxId = std::max(maxId, p->id);
    // Sized by the highest id, so gaps stay null: ids 1 and 4 give four elements with 1 and 2
    // empty. If two pools share an id, the one found later takes the place. An id below 1 gets no
    // place.
    pools.assign(static_cast<size_t>(maxId), nullptr);
    for (Pool* p : found) {
        if (p->id >= 1) pools[static_cast<size_t>(p->id - 1)] = p;
        if (p->node()->name == "FlyIconPool") standAloneFlyIconPool = p;
    }
}

Pool* PoolManager::GetPool(int vfxID) const {
    // The lower bound is tested first, so the cast to an unsigned type never sees a negative id.
    if (vfxID < 1 || static_cast<size_t>(vfxID) > pools.size()) return nullptr;
    return pools[static_cast<size_t>(vfxID - 1)].get();
}

void Pool::Awake() { EnsureStarted(); }

// Called from both Awake and GetObject, so a pool can be used before it has woken. The flag keeps
// the setup, with its one ready-made clone, from running twice.
void Pool::EnsureStarted() {
    if (started_) return;
    started_ = true;
    if (!template_) template_ = node()->FindChild("Template");
    if (sk::Node* t = template_.get()) t->SetActive(false);
    CreateNew();
}

void Pool::CreateNew() {
    sk::Node* tmpl = template_.get();
    if (!tmpl) {
        sk::LogError("Pool " + std::to_string(id) + " (" + node()->name + "): no \"Template\" child");
        return;
    }
    sk::Node* made = node()->AddChild(tmpl->Clone());
    made->name = tmpl->name == "Template" ? "Effect" : tmpl->name;
    made->SetActive(false);
    queue.emplace_back(made);
}

sk::Node* Pool::GetObject() {
    EnsureStarted();
    for (;;) {
        if (queue.empty()) CreateNew();
        // Still empty after CreateNew means there is no template. Returning here also keeps the
        // loop from spinning forever.
        if (queue.empty()) return nullptr;
        sk::Node* n = queue.front().get();
        queue.pop_front();
        // An idle object someone destroyed is skipped; the pool grows instead.
        if (!n || n->IsDestroying()) continue;
        n->SetActive(true);
        n->SetUniformScale(1);
        return n;
    }
}

// Nothing checks whether the object is already queued. A second release would queue it twice and
// hand the same node to two callers.
void Pool::Release(sk::Node* obj) {
    if (!obj) return;
    obj->SetUniformScale(1);
    obj->SetActive(false);
    obj->SetParent(node(), false);
    queue.emplace_back(obj);
}

void PlayParticles(sk::Node* root) {
    if (!root) return;
    std::vector<sk::ParticleSystem*> systems;
    root->GetComponentsInChildren<sk::ParticleSystem>(systems);
    for (sk::ParticleSystem* p : systems) {
        // Pooled effects may still hold particles from their last use, so these are dropped before
        // the new run.
        p->Clear();
        p->Play();
    }
}

void StopParticles(sk::Node* root) {
    if (!root) return;
    std::vector<sk::ParticleSystem*> systems;
    // Inactive systems are included here, unlike in PlayParticles, so a system hidden while
    // running is stopped too.
    root->GetComponentsInChildren<sk::ParticleSystem>(systems, true);
    for (sk::ParticleSystem* p : systems) p->Stop();
}

void CustomParticle::Awake() {
    // Each run would add another set of clones, so the group is built only once.
    if (built_) return;
    built_ = true;
    for (const std::string& name : templates) {
        sk::Node* tmpl = node()->FindChild(name);
        if (!tmpl) {
            sk::LogError("CustomParticle on " + node()->name + ": no template child \"" + name + "\"");
            continue;
        }
        tmpl->SetActive(false);
        sk::Node* made = node()->AddChild(tmpl->Clone());
        made->name = name + "(Clone)";
        made->anchoredPosition = {0, 0};
        made->SetActive(true);
    }
    // Effects sit among the UI but must never take a tap meant for the picture or a button.
    std::vector<sk::ParticleSystem*> systems;
    // Collected after the cloning so that the new copies are covered as well.
    node()->GetComponentsInChildren<sk::ParticleSystem>(systems, true);
    for (sk::ParticleSystem* p : systems) p->raycastTarget = false;
}

void CustomParticle::Play() { PlayParticles(node()); }

void CustomParticle::Stop() { StopParticles(node()); }

void AutoRemove::Start() {
    sk::Ref<sk::Node> self = node();
    sk::Engine::Get().routines.DelayedCall(this, removeTime, [self] { sk::Destroy(self.get()); });
}

void FlyIcon::Awake() {
    if (!image)
        if (sk::Node* n = node()->FindChild("Image")) image = n->GetComponent<sk::Image>();
}

void FlyIcon::RemapReferences(const sk::CloneMap& m) {
    m.Remap(image);
    // A trail belongs to one icon. If a clone kept the ref, both would move it and hand it back to
    // the pool.
    tail.Reset();
}

void FlyIcon::Init(Item& item) {
    if (!image) Awake();
    sk::Image* img = image.get();
    sk::Image* picture = item.itemImage.get();
    if (img) {
        // Prefers the picture shown in the level and falls back to the strip icon when the item
        // has no image.
        img->sprite = picture ? picture->sprite : item.menuIcon;
        if (img->sprite) img->SetNativeSize();
        img->SetEnabled(true);
    }
    sk::Node* levelParent = item.node()->parent();
    const float s = levelParent ? levelParent->localScale.x : 1.0f;
    if (img) img->node()->SetUniformScale(s);
    sk::ScaleTo(node(), 1.3f * s, 0.25f).SetEase(sk::Ease::InOutBack);
    PoolManager* pm = PoolManager::Required();
    if (Pool* trails = pm ? pm->GetPool(6) : nullptr)
        if (sk::Node* t = trails->GetObject()) {
            // The trail becomes a sibling of the icon, not a child, so the icon's scale tweens do
            // not distort it. GetObject returns it active, so it is switched off again until
            // FlyRoutine starts the hop.
            t->SetParent(node()->parent(), false);
            t->SetUniformScale(1);
            t->SetActive(false);
            tail = t;
        }
}

void FlyIcon::DestorySelf(float delay) {
    // Only the image is switched off. Disabling the whole node would run OnDisable and take the
    // trail away before it has faded.
    if (sk::Image* img = image.get()) img->SetEnabled(false);
    StopParticles(tail.get());
    std::vector<CustomParticle*> groups;
    node()->GetComponentsInChildren<CustomParticle>(groups, true);
    for (CustomParticle* g : groups) g->Stop();
    PoolManager* pm = PoolManager::Required();
    sk::Ref<Pool> pool = pm ? pm->standAloneFlyIconPool.get() : nullptr;
    sk::Ref<sk::Node> self = node();
    // The pool's node owns the wait: it stays active while the icon fades.
    sk::Component* owner = pool.get() ? static_cast<sk::Component*>(pool.get()) : this;
    sk::Engine::Get().routines.DelayedCall(owner, delay, [pool, self] {
        sk::Node* n = self.get();
        if (!n) return;
        // A pooled icon keeps no sprite: its level's textures are freed with the level.
        if (FlyIcon* icon = n->GetComponent<FlyIcon>())
            if (sk::Image* img = icon->image.get()) img->sprite = nullptr;
        if (Pool* p = pool.get())
            p->Release(n);
        else
            sk::Destroy(n);
    });
}

void FlyIcon::LateUpdate(float) {
    // The trail is not a child of the icon, so it has to be carried along each frame.
    if (sk::Node* t = tail.get()) t->SetPosition(node()->position());
}

void FlyIcon::OnDisable() {
    sk::Node* t = tail.get();
    if (!t) return;
    // Cleared before the trail is handed back, so another disable cannot return it a second time.
    tail.Reset();
    PoolManager* pm = PoolManager::Instance();
    if (Pool* trails = pm ? pm->GetPool(6) : nullptr)
        trails->Release(t);
    else
        sk::Destroy(t);
}

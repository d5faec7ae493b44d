/*
 * Lends out effect nodes and takes them back. PoolManager finds a pool by id below its own node;
 * Pool::Get reuses a returned node or clones the template, and Return hides the node and puts it
 * back under the pool.
 */
#include "hud/pool_manager.h"

#include "platform/core/log.h"

PoolManager* PoolManager::Instance_ = nullptr;

PoolManager::~PoolManager() {
    if (Instance_ == this) Instance_ = nullptr;
}

void PoolManager::Awake() { Instance_ = this; }

Pool* PoolManager::GetPool(int vfxID) const {
    std::vector<Pool*> pools;
    node()->GetComponentsInChildren<Pool>(pools, true);
    // If two pools share an id, the first one found is used.
    for (Pool* p : pools)
        if (p->id == vfxID) return p;
    return nullptr;
}

sk::Node* Pool::Get() {
    while (!free_.empty()) {
        sk::Node* n = free_.back().get();
        free_.pop_back();
        // A kept node can be destroyed while it waits; such entries are dropped and the next is
        // tried.
        if (n && !n->IsDestroying()) {
            n->SetActive(true);
            return n;
        }
    }
    sk::Node* tmpl = node()->FindChild("Template");
    if (!tmpl) {
        sk::LogError("Pool " + std::to_string(id) + ": no \"Template\" child");
        return nullptr;
    }
    sk::Node* made = node()->AddChild(tmpl->Clone());
    made->name = "Effect";
    made->SetActive(true);
    return made;
}

void Pool::Return(sk::Node* object) {
    if (!object) return;
    object->SetActive(false);
    object->SetParent(node(), false);
    free_.push_back(object);
}

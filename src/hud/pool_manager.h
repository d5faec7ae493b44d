#pragma once
// Reusable effect objects by pool number (ids start at 1). Each pool clones its template (the
// child of the pool's node named "Template", kept inactive) when it has no free object.
#include <vector>

#include "platform/scene/node.h"

class Pool : public sk::ComponentT<Pool> {
public:
    int id = 0;
    // An active object, detached from the pool's keeping (the caller reparents it).
    [[nodiscard]] sk::Node* Get();
    // Deactivates the object and keeps it for the next Get.
    void Return(sk::Node* object);
    [[nodiscard]] size_t freeCount() const { return free_.size(); }

private:
    std::vector<sk::Ref<sk::Node>> free_;
};

class PoolManager : public sk::ComponentT<PoolManager> {
public:
    [[nodiscard]] static PoolManager* Instance() { return Instance_; }
    // Null when there is no pool with that id.
    [[nodiscard]] Pool* GetPool(int vfxID) const;

    PoolManager() = default;
    PoolManager(const PoolManager&) = default;
    ~PoolManager() override;

protected:
    void Awake() override;

private:
    static PoolManager* Instance_;
};

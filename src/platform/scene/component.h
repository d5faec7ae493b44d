#pragma once
// Components: behaviour and graphics attached to a Node. Life cycle, as the game expects it:
//   Awake      once, when the component first exists on a node that is active in hierarchy
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first Update
//   Update / LateUpdate   each frame while active and enabled
//   OnDisable  each time it stops being active and enabled (also before destruction)
//   OnDestroy  once, when its node is freed (only if it was awoken)
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sk {

class Node;
struct PointerEventData;

// Maps objects of a cloned subtree to their copies, so references inside a template
// point into the copy rather than back into the template.
class CloneMap {
public:
    void Add(const Object* from, Object* to) { map_[from] = to; }
    [[nodiscard]] Object* Find(const Object* from) const {
        auto it = map_.find(from);
        return it == map_.end() ? nullptr : it->second;
    }
    template <class T>
    void Remap(Ref<T>& ref) const {
        if (T* old = ref.get())
            if (Object* n = Find(old)) ref = static_cast<T*>(n);
    }
    template <class T>
    void Remap(T*& ptr) const {
        if (ptr)
            if (Object* n = Find(ptr)) ptr = static_cast<T*>(n);
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

enum PointerEventMask : unsigned {
    kPointerDown = 1u << 0,
    kPointerUp = 1u << 1,
    kPointerClick = 1u << 2,
    kBeginDrag = 1u << 3,
    kDrag = 1u << 4,
    kEndDrag = 1u << 5,
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_), frameWork_(o.frameWork_), kind_(o.kind_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    [[nodiscard]] Node* node() const { return node_; }
    [[nodiscard]] bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    [[nodiscard]] bool isActiveAndEnabled() const;
    // Marked for removal (its own or its node's); freed at the end of the frame.
    [[nodiscard]] bool isDestroying() const { return destroying_; }

    // Whether the engine calls Start/Update/LateUpdate on it each frame. Pure data and
    // drawing components (images, texts, groups) say no, so large trees cost nothing per frame.
    [[nodiscard]] bool hasFrameWork() const { return frameWork_; }
    // What the draw and raycast walks need to know without a cast.
    enum class Kind : uint8_t { Other, Graphic, CanvasGroup, RectMask };
    [[nodiscard]] Kind kind() const { return kind_; }

    // Copy for Node::Clone. ComponentT supplies it from the copy constructor.
    [[nodiscard]] virtual std::unique_ptr<Component> CloneComponent() const = 0;
    // Points references into the cloned subtree; components holding node refs override it.
    virtual void RemapReferences(const CloneMap&) {}

    // Which pointer events this component takes (a PointerEventMask). The event system hands
    // each event to the nearest component up the hierarchy from the hit target that takes it.
    [[nodiscard]] virtual unsigned PointerEvents() const { return 0; }
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}

    // The program's window gained (true) or lost (false) input focus.
    virtual void OnApplicationFocus(bool /*focused*/) {}

protected:
    void SetFrameWork(bool on) { frameWork_ = on; }
    void SetKind(Kind k) { kind_ = k; }
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void LateUpdate(float /*dt*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Node;
    friend class Engine;
    friend struct LifeCycle;
    friend struct LifeCycleAccess;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool frameWork_ = true;
    Kind kind_ = Kind::Other;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroying_ = false;
};

// CRTP helper: gives a component its CloneComponent from its copy constructor.
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    [[nodiscard]] std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace sk

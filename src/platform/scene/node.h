#pragma once
// Scene graph node with a rect transform. A parent owns its children, a node owns its
// components. Destroy() only marks; the engine frees marked nodes after the frame's updates.
//
// Rect transform (canvas units, y up): the pivot sits at
//   parentRect.min + parentSize * lerp(anchorMin, anchorMax, pivot) + anchoredPosition
// in the parent's local space; size = sizeDelta + parentSize * (anchorMax - anchorMin);
// the node's local rect is (-pivot * size, size). World positions are screen pixels.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace sk {

class Scene;

class Node final : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

private:
    // Read on every tween step and draw visit: kept beside the transform, on its cache line.
    bool destroying_ = false;
    bool activeInHierarchy_ = false;  // only nodes under a scene root are ever active

public:
    // --- rect transform (first, so that per-frame readers touch one cache line) ------
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;  // degrees about z, counter-clockwise
    float localZ = 0;         // carried for callers that use three axes; never drawn

    std::string name;
    std::string tag;

    [[nodiscard]] Vec2 ParentSize() const;
    [[nodiscard]] Vec2 size() const;
    [[nodiscard]] Rect rect() const;  // local rect
    // Sets the size along both axes, keeping the anchors (adjusts sizeDelta).
    void SetSize(Vec2 size);
    [[nodiscard]] Vec2 localPosition() const;
    void SetLocalPosition(Vec2 p);
    [[nodiscard]] Affine LocalToParent() const;
    [[nodiscard]] Affine LocalToWorld() const;
    [[nodiscard]] Affine WorldToLocal() const { return LocalToWorld().Inverse(); }
    [[nodiscard]] Vec3 position() const;  // world position of the pivot
    void SetPosition(Vec3 world);
    [[nodiscard]] Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    // World point to local point (the origin when a scale of zero leaves no inverse).
    [[nodiscard]] Vec2 InverseTransformPoint(Vec2 world) const;
    // A point in the parent's space to local space (the same for one level).
    [[nodiscard]] Vec2 ParentToLocal(Vec2 inParent) const;
    [[nodiscard]] Vec3 lossyScale() const;
    void SetUniformScale(float s) { localScale = {s, s, s}; }

    // --- hierarchy ------------------------------------------------------------------
    [[nodiscard]] Node* parent() const { return parent_; }
    [[nodiscard]] size_t childCount() const { return children_.size(); }
    [[nodiscard]] Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    [[nodiscard]] const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // Takes ownership and attaches under this node at index (-1: last), keeping local values.
    // A node that already has a parent is refused (logged, null returned, left where it is).
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    Node* CreateChild(std::string childName);
    // Moves this node under newParent. worldPositionStays keeps its world position
    // (and world scale and rotation where the parent chain allows) by adjusting local values.
    void SetParent(Node* newParent, bool worldPositionStays = true, int index = -1);
    // Removes this node from its parent and hands back ownership (runs OnDisable if it was active).
    [[nodiscard]] std::unique_ptr<Node> Detach();
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    [[nodiscard]] Node* root();
    [[nodiscard]] bool IsChildOf(const Node* ancestor) const;
    [[nodiscard]] Scene* scene() const;

    // --- activity -------------------------------------------------------------------
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // --- lookup ---------------------------------------------------------------------
    // "A/B/C" relative to this node; "" is this node. Inactive nodes are found too.
    [[nodiscard]] Node* Find(std::string_view path) const;
    [[nodiscard]] Node* FindChild(std::string_view childName) const;
    // Depth-first search of the descendants (not this node) by name.
    [[nodiscard]] Node* FindDeep(std::string_view nodeName) const;
    void FindWithTag(std::string_view wanted, std::vector<Node*>& out, bool includeInactive = false);
    // Path from the top of its tree, e.g. "Canvas/GameMenu/Top".
    [[nodiscard]] std::string Path() const;

    // --- components -----------------------------------------------------------------
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    template <class T>
    [[nodiscard]] T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Marks a component for removal at the end of the frame.
    void RemoveComponent(Component* c);

    // --- life -----------------------------------------------------------------------
    // Marks this node and its subtree; they are freed at the end of the frame.
    void Destroy();
    [[nodiscard]] bool IsDestroying() const { return destroying_; }
    // Deep copy of this subtree (names, transforms, activity, components), not attached.
    [[nodiscard]] std::unique_ptr<Node> Clone() const;

    // Marks this node as the top of a scene: trees under it are live (run their life cycle).
    void MakeSceneRoot(Scene* owner);
    [[nodiscard]] bool isSceneRoot() const { return sceneRoot_ != nullptr; }

    // Frees nodes and components marked for destruction under this node.
    void FlushDestroyed();

private:
    friend struct LifeCycle;
    void RefreshActive(bool parentActive);
    std::unique_ptr<Node> CloneInto(CloneMap& map) const;
    void MarkDestroying();

    Node* parent_ = nullptr;
    Scene* sceneRoot_ = nullptr;  // set on the hidden root of a scene
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool hasDestroyingBelow_ = false;
};

// Destroys an object's node at the end of the frame; null-safe.
inline void Destroy(Node* n) {
    if (n) n->Destroy();
}

}  // namespace sk

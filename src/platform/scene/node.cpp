/*
 * Implements a tree of rectangles in which parents own their children and nodes own their
 * components. World transforms, sizes and points are worked out on request by walking up the
 * parents to the scene root, which adds no transform of its own. Attaching, moving or switching a
 * node ends in RefreshActive, which compares the stored active state with the new one and runs
 * component hooks where it changed. Destruction has two stages: Destroy and RemoveComponent set
 * marks and flag the ancestors, and FlushDestroyed later follows those flags to run OnDestroy and
 * free memory. Cloning copies a subtree first and remaps its references afterwards.
 */
#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace sk {

// Life-cycle transitions, in one place so that Node and Component agree on them.
struct LifeCycle {
    // Awake runs once even for a disabled component, provided its node became active; OnEnable
    // also needs enabled_. Calling this again is harmless because both steps are guarded by flags.
    static void Activate(Component* c) {
        if (c->destroying_) return;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        // Tested after Awake, since that hook may have disabled the component or deactivated its
        // node. The flag is set before OnEnable so that a nested call from the hook cannot run it
        // twice.
        if (c->enabled_ && !c->enableCalled_ && c->node_ && c->node_->activeInHierarchy_) {
            c->enableCalled_ = true;
            c->OnEnable();
        }
    }
    // Keyed to enableCalled_ rather than enabled_, so OnDisable runs only as the partner of an
    // earlier OnEnable.
    static void Deactivate(Component* c) {
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    // OnDisable comes before OnDestroy, and a component that never had Awake gets neither.
    static void Destroyed(Component* c) {
        Deactivate(c);
        if (c->awoken_) {
            c->awoken_ = false;
            c->OnDestroy();
        }
    }
};

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    detail::TreeChanged();
    // Under an inactive node only the flag changes; RefreshActive reads it through Activate when
    // the node comes alive.
    if (!node_ || !node_->activeInHierarchy()) return;
    if (on)
        LifeCycle::Activate(this);
    else
        LifeCycle::Deactivate(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && node_ && node_->activeInHierarchy() && !node_->IsDestroying();
}

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node() {
    // Children first, so that their components see a consistent parent while they go.
    children_.clear();
    components_.clear();
}

// --- rect transform ----------------------------------------------------------------

Vec2 Node::ParentSize() const {
    // A scene root counts as having no size, so a stretched node directly below it is just
    // sizeDelta large.
    if (parent_ && !parent_->isSceneRoot()) return parent_->size();
    return {0, 0};
}

// A node's size given its parent's.
static Vec2 SizeIn(const Node& n, Vec2 ps) {
    // With anchors 0 to 1 across a parent 200 wide, a sizeDelta.x of -20 gives 200 * 1 - 20 = 180,
    // a margin of 20 in total.
    return {n.sizeDelta.x + ps.x * (n.anchorMax.x - n.anchorMin.x), n.sizeDelta.y + ps.y * (n.anchorMax.y - n.anchorMin.y)};
}

Vec2 Node::size() const {
    // Unstretched on both axes (the common case), the size does not depend on the parent's.
    if (anchorMin.x == anchorMax.x && anchorMin.y == anchorMax.y) return sizeDelta;
    return SizeIn(*this, ParentSize());
}

void Node::SetSize(Vec2 s) {
    Vec2 ps = ParentSize();
    // Solves SizeIn for sizeDelta: to be 180 wide in a parent of 200 with anchors 0 to 1, it
    // stores -20. If the parent is resized later, the node's size follows again.
    sizeDelta = {s.x - ps.x * (anchorMax.x - anchorMin.x), s.y - ps.y * (anchorMax.y - anchorMin.y)};
}

Rect Node::rect() const {
    Vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// Where a node's anchored position is measured from, in its parent's space, given the
// parent's pivot and size.
static Vec2 AnchorReferenceIn(const Node& n, Vec2 parentPivot, Vec2 ps) {
    // The node's own pivot picks the point between its anchors. For a parent 200 wide with pivot
    // 0.5, anchors 0 to 1 and a node pivot of 0.25, ax is 0.25 and the reference x is -100 + 50 =
    // -50.
    float ax = n.anchorMin.x + (n.anchorMax.x - n.anchorMin.x) * n.pivot.x;
    float ay = n.anchorMin.y + (n.anchorMax.y - n.anchorMin.y) * n.pivot.y;
    return {-parentPivot.x * ps.x + ps.x * ax, -parentPivot.y * ps.y + ps.y * ay};
}

static Vec2 AnchorReference(const Node& n) {
    const Node* p = n.parent();
    if (!p || p->isSceneRoot()) return {0, 0};
    return AnchorReferenceIn(n, p->pivot, p->size());
}

Vec2 Node::localPosition() const { return AnchorReference(*this) + anchoredPosition; }
// Only anchoredPosition is stored, so a local position set here shifts if the parent's size or
// pivot, or this node's anchors or pivot, change afterwards.
void Node::SetLocalPosition(Vec2 p) { anchoredPosition = p - AnchorReference(*this); }

Affine Node::LocalToParent() const {
    return Affine::TRS(localPosition(), localRotation, {localScale.x, localScale.y});
}

namespace {
// A point in the parent's space to the node's, given where its anchored position is measured
// from; false in `ok` when a scale of zero leaves no inverse.
Vec2 FromParentSpace(const Node& c, Vec2 ref, Vec2 p, bool& ok) {
    // Undoes the node's transform in reverse order: offset, then rotation, then scale. Another
    // order gives wrong points as soon as rotation and uneven scale are combined.
    p = p - (ref + c.anchoredPosition);
    if (c.localRotation != 0.0f) {
        const float r = c.localRotation * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        // Turns by the negative angle: at 90 degrees, the parent-space point (0, 1) becomes (1,
        // 0).
        p = {cs * p.x + sn * p.y, -sn * p.x + cs * p.y};
    }
    // Nothing sets ok back to true, so a zero scale at any level of LocalOf's recursion still
    // reaches the caller.
    if (c.localScale.x == 0.0f || c.localScale.y == 0.0f) {
        ok = false;
        return {0, 0};
    }
    return {p.x / c.localScale.x, p.y / c.localScale.y};
}

// The parents are worked out first, so each size is found once from its parent's (asking
// each parent its size would walk the chain again at every level); `size` gets the node's.
Affine WorldOf(const Node& n, Vec2& size) {
    // Stays the default transform for a top-level node, whose parent space is world space.
    Affine parentWorld;
    Vec2 ref{0, 0}, ps{0, 0};
    if (const Node* p = n.parent(); p && !p->isSceneRoot()) {
        parentWorld = WorldOf(*p, ps);
        ref = AnchorReferenceIn(n, p->pivot, ps);
    }
    size = SizeIn(n, ps);
    return parentWorld * Affine::TRS(ref + n.anchoredPosition, n.localRotation, {n.localScale.x, n.localScale.y});
}

// A world point brought down through the parents one inverse step per level: no matrix is
// built or inverted.
Vec2 LocalOf(const Node& n, Vec2 world, Vec2& size, bool& ok) {
    Vec2 p = world, ref{0, 0}, ps{0, 0};
    if (const Node* q = n.parent(); q && !q->isSceneRoot()) {
        // The recursion handles the topmost ancestor first, so on return p is in the parent's
        // space and ps holds the parent's size, both needed for this node's step.
        p = LocalOf(*q, world, ps, ok);
        ref = AnchorReferenceIn(n, q->pivot, ps);
    }
    size = SizeIn(n, ps);
    return FromParentSpace(n, ref, p, ok);
}
}  // namespace

Affine Node::LocalToWorld() const {
    Vec2 size;
    return WorldOf(*this, size);
}

Vec2 Node::InverseTransformPoint(Vec2 world) const {
    Vec2 size;
    bool ok = true;
    const Vec2 p = LocalOf(*this, world, size, ok);
    return ok ? p : Vec2{0, 0};
}

Vec2 Node::ParentToLocal(Vec2 inParent) const {
    bool ok = true;
    Vec2 p = FromParentSpace(*this, AnchorReference(*this), inParent, ok);
    return ok ? p : Vec2{0, 0};
}

Vec3 Node::position() const {
    Vec2 p = LocalToWorld().Apply({0, 0});
    return {p.x, p.y, localZ};
}

void Node::SetPosition(Vec3 world) {
    Vec2 local{world.x, world.y};
    // Below a scene root the world point already is the local one; deeper down it has to be
    // brought into the parent's space first.
    if (parent_ && !parent_->isSceneRoot()) local = parent_->LocalToWorld().Inverse().Apply(local);
    SetLocalPosition(local);
    // Depth is stored as given, with no parent depth taken off, which matches position() returning
    // localZ unchanged.
    localZ = world.z;
}

Vec3 Node::lossyScale() const {
    Vec3 s = localScale;
    // Multiplies scales axis by axis and ignores rotation, so with uneven scales under rotated
    // parents the result is only approximate.
    for (const Node* p = parent_; p && !p->isSceneRoot(); p = p->parent_) {
        s.x *= p->localScale.x;
        s.y *= p->localScale.y;
        s.z *= p->localScale.z;
    }
    return s;
}

// --- hierarchy -----------------------------------------------------------------------

Node* Node::AddChild(std::unique_ptr<Node> c, int index) {
    detail::TreeChanged();
    if (!c) return nullptr;
    if (c->parent_) {
        // Its parent owns it already: taking it as well would own it twice. Moving a node is
        // SetParent's work.
        Node* owned = c.release();
        LogError("AddChild refused: \"" + owned->name + "\" already has a parent (\"" + owned->parent_->name +
                 "\"); use SetParent to move it");
        return nullptr;
    }
    Node* raw = c.get();
    raw->parent_ = this;
    // An index outside the current list appends. With three children, index 1 inserts between the
    // first and second, while 3 or -1 goes last.
    if (index < 0 || index >= static_cast<int>(children_.size()))
        children_.push_back(std::move(c));
    else
        children_.insert(children_.begin() + index, std::move(c));
    // FlushDestroyed only enters flagged nodes, so a subtree that arrives with marks in it must
    // flag its new ancestors or it would not be freed.
    if (raw->destroying_ || raw->hasDestroyingBelow_)
        for (Node* p = this; p; p = p->parent_) p->hasDestroyingBelow_ = true;
    // Runs once the node is linked in, so that hooks started here can already reach the parent and
    // the scene.
    raw->RefreshActive(activeInHierarchy_);
    return raw;
}

Node* Node::CreateChild(std::string childName) { return AddChild(std::make_unique<Node>(std::move(childName))); }

std::unique_ptr<Node> Node::Detach() {
    detail::TreeChanged();
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parent_ = nullptr;
    // The link is cut first, so OnDisable hooks run with the node already outside the tree and
    // parent() null.
    RefreshActive(false);
    return self;
}

static void Decompose(const Affine& m, Vec2& pos, float& rotDeg, Vec2& scale) {
    pos = {m.tx, m.ty};
    // The length and angle of the transformed x axis give scale.x and the rotation. For a=0, b=2,
    // c=-3, d=0 this yields sx 2, 90 degrees, a determinant of 6 and so sy 3.
    float sx = std::sqrt(m.a * m.a + m.b * m.b);
    float rot = std::atan2(m.b, m.a);
    float det = m.a * m.d - m.b * m.c;
    // The determinant carries the sign, so mirroring always ends up in y: a flip in x comes back
    // as a 180 degree turn with negative sy. Skew cannot be expressed and is lost. With sx at zero
    // the division is impossible, and the y axis length is used instead.
    float sy = sx > 0 ? det / sx : std::sqrt(m.c * m.c + m.d * m.d);
    rotDeg = rot * 180.0f / 3.14159265358979f;
    scale = {sx, sy};
}

void Node::SetParent(Node* newParent, bool worldPositionStays, int index) {
    if (newParent == this || (newParent && newParent->IsChildOf(this))) return;  // no cycles
    if (!parent_) return;  // detached trees are attached with AddChild, which takes ownership
    detail::TreeChanged();
    if (!newParent) {
        // No parent means the top of the node's scene.
        Node* top = parent_;
        while (top->parent_) top = top->parent_;
        // A tree that is not in a scene has no top to move to, so the node stays where it is.
        if (!top->isSceneRoot()) return;
        newParent = top;
    }
    // Must be taken before the node is unlinked, because it depends on the old parents.
    Affine world = LocalToWorld();
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parent_ = newParent;
    // The node has already left its old list, so under the same parent the index counts the
    // remaining siblings: moving A of [A, B, C] to 2 sees [B, C] and appends, giving [B, C, A].
    if (index < 0 || index >= static_cast<int>(newParent->children_.size()))
        newParent->children_.push_back(std::move(self));
    else
        newParent->children_.insert(newParent->children_.begin() + index, std::move(self));
    // Without this step the local values stay and the node shifts with its new parent. Even with
    // it sizeDelta is untouched, so a stretched node takes its size from the new parent.
    if (worldPositionStays) {
        Affine parentWorld = newParent->isSceneRoot() ? Affine{} : newParent->LocalToWorld();
        Affine local = parentWorld.Inverse() * world;
        Vec2 pos, scale;
        float rot;
        Decompose(local, pos, rot, scale);
        localRotation = rot;
        localScale.x = scale.x;
        localScale.y = scale.y;
        // Relies on parent_ being the new parent already, since the anchor reference is measured
        // there.
        SetLocalPosition(pos);
    }
    if (destroying_ || hasDestroyingBelow_)
        for (Node* p = newParent; p; p = p->parent_) p->hasDestroyingBelow_ = true;
    // Moving between two active parents leaves the state equal, so no OnDisable or OnEnable runs.
    RefreshActive(newParent->activeInHierarchy_);
}

int Node::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    detail::TreeChanged();
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = GetSiblingIndex();
    int last = static_cast<int>(sib.size()) - 1;
    if (index < 0 || index > last) index = last;
    if (index == cur) return;
    std::unique_ptr<Node> self = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    // Because the node was erased first, index is its final position: A of [A, B, C] moved to 2
    // leaves [B, C] and goes in at the end. The clamp to last keeps this within the shortened
    // list.
    sib.insert(sib.begin() + index, std::move(self));
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_ && !n->parent_->isSceneRoot()) n = n->parent_;
    // This is the topmost node below the scene root, or the very top of a detached tree.
    return n;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null for a detached tree, as only a node given to MakeSceneRoot carries the pointer.
    return n->sceneRoot_;
}

void Node::MakeSceneRoot(Scene* owner) {
    sceneRoot_ = owner;
    // Trees attached before this call were inactive, so their Awake and OnEnable hooks run here.
    RefreshActive(true);
}

// --- activity ------------------------------------------------------------------------

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : sceneRoot_ != nullptr;
    RefreshActive(parentActive);
}

void Node::RefreshActive(bool parentActive) {
    // A scene root has no parent to be active through, so it counts as live by itself.
    bool live = parentActive || (sceneRoot_ != nullptr && !parent_);
    bool now = activeSelf_ && live && !destroying_;
    if (now == activeInHierarchy_) {
        // Children may still differ when this node was just attached while already inactive.
        if (!now)
            for (size_t i = 0; i < children_.size(); ++i)
                if (children_[i]->activeInHierarchy_) children_[i]->RefreshActive(false);
        return;
    }
    // Set before any hook runs: Activate reads it, and a hook that calls SetActive must compare
    // against the new state.
    activeInHierarchy_ = now;
    detail::TreeChanged();
    if (now) {
        // Counted by index because hooks may add components or children, which would invalidate
        // iterators.
        for (size_t i = 0; i < components_.size(); ++i) LifeCycle::Activate(components_[i].get());
        // Passes the current flag instead of true, since a component hook above may have switched
        // this node off again.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
    } else {
        for (size_t i = 0; i < components_.size(); ++i) LifeCycle::Deactivate(components_[i].get());
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(false);
    }
}

// --- lookup --------------------------------------------------------------------------

Node* Node::FindChild(std::string_view childName) const {
    for (auto& c : children_)
        if (!c->destroying_ && c->name == childName) return c.get();
    return nullptr;
}

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are skipped, so "A//B", "/A/B" and "A/B/" all lead to the same node as
        // "A/B". A missing part makes cur null and ends the walk.
        if (!part.empty()) cur = cur->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(cur);
}

Node* Node::FindDeep(std::string_view nodeName) const {
    for (auto& c : children_) {
        if (c->destroying_) continue;
        // Each child's whole subtree is searched before the next sibling, so a deep match under
        // the first child wins over the second child itself.
        if (c->name == nodeName) return c.get();
        if (Node* n = c->FindDeep(nodeName)) return n;
    }
    return nullptr;
}

void Node::FindWithTag(std::string_view wanted, std::vector<Node*>& out, bool includeInactive) {
    // An inactive or marked node hides its whole subtree. The scene root is let through whatever
    // its active state, but is never a result itself.
    if (destroying_ || (!includeInactive && !activeInHierarchy_ && !isSceneRoot())) return;
    if (!isSceneRoot() && tag == wanted) out.push_back(this);
    for (auto& c : children_) c->FindWithTag(wanted, out, includeInactive);
}

std::string Node::Path() const {
    std::string p = name;
    for (const Node* n = parent_; n && !n->isSceneRoot(); n = n->parent_) p = n->name + "/" + p;
    return p;
}

// --- components ----------------------------------------------------------------------

Component* Node::AddComponent(std::unique_ptr<Component> c) {
    detail::TreeChanged();
    Component* raw = c.get();
    // The component must not be null. Its life-cycle flags are reset below, so it starts afresh
    // under this node.
    raw->node_ = this;
    raw->awoken_ = raw->started_ = raw->enableCalled_ = raw->destroying_ = false;
    components_.push_back(std::move(c));
    // On an active node Awake and OnEnable run before this returns; otherwise they wait for
    // RefreshActive.
    if (activeInHierarchy_) LifeCycle::Activate(raw);
    return raw;
}

void Node::RemoveComponent(Component* c) {
    detail::TreeChanged();
    ++detail::g_doomVersion;
    if (!c || c->node_ != this || c->destroying_) return;
    // OnDisable runs at once and before the mark is set, so GetComponent still finds the component
    // during the hook. OnDestroy waits for FlushDestroyed.
    LifeCycle::Deactivate(c);
    c->destroying_ = true;
    for (Node* p = this; p; p = p->parent_) p->hasDestroyingBelow_ = true;
}

// --- life ----------------------------------------------------------------------------

void Node::MarkDestroying() {
    // Every descendant is marked too, so lookups and IsDestroying need to check only the node
    // itself. No hooks run yet.
    destroying_ = true;
    for (auto& c : children_) c->MarkDestroying();
}

void Node::Destroy() {
    detail::TreeChanged();
    ++detail::g_doomVersion;
    if (destroying_) return;
    MarkDestroying();
    for (Node* p = this; p; p = p->parent_) p->hasDestroyingBelow_ = true;
}

static void RunDestroyed(Node& n) {
    // Descendants get their hooks before their ancestors, the reverse of activation.
    for (auto& c : n.children()) RunDestroyed(*c);
    for (auto& c : n.components()) LifeCycle::Destroyed(c.get());
}

void Node::FlushDestroyed() {
    if (!hasDestroyingBelow_) return;
    // Cleared before the work, so that a Destroy called from a hook can set it again for a later
    // flush. The node this is called on is never freed itself, only its components and
    // descendants.
    hasDestroyingBelow_ = false;
    // Components marked for removal on this node.
    for (size_t i = 0; i < components_.size();) {
        if (components_[i]->destroying_) {
            LifeCycle::Destroyed(components_[i].get());
            // The next component slides into slot i, so the index stays put.
            components_.erase(components_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < children_.size();) {
        Node* c = children_[i].get();
        if (c->destroying_) {
            // OnDisable/OnDestroy may touch the tree; take the child out first.
            std::unique_ptr<Node> dead = std::move(children_[i]);
            children_.erase(children_.begin() + static_cast<long>(i));
            // Set directly so that no RefreshActive pass runs; RunDestroyed calls OnDisable
            // itself. parent_ is left in place, so hooks can still walk up from the removed node.
            dead->activeInHierarchy_ = false;
            RunDestroyed(*dead);
            // Memory goes only after every hook in the subtree has run, so hooks may still look at
            // their siblings and children.
            dead.reset();
        } else {
            c->FlushDestroyed();
            ++i;
        }
    }
}

std::unique_ptr<Node> Node::CloneInto(CloneMap& map) const {
    auto n = std::make_unique<Node>(name);
    map.Add(this, n.get());
    n->tag = tag;
    n->anchorMin = anchorMin;
    n->anchorMax = anchorMax;
    n->pivot = pivot;
    n->anchoredPosition = anchoredPosition;
    n->sizeDelta = sizeDelta;
    n->localScale = localScale;
    n->localRotation = localRotation;
    n->localZ = localZ;
    // Only the node's own switch is copied. The copy is not in a scene and stays inactive, so
    // adding components below runs no hooks until it is attached.
    n->activeSelf_ = activeSelf_;
    for (auto& c : components_) {
        if (c->destroying_) continue;
        std::unique_ptr<Component> copy = c->CloneComponent();
        map.Add(c.get(), copy.get());
        n->AddComponent(std::move(copy));
    }
    for (auto& ch : children_) {
        if (ch->destroying_) continue;
        n->AddChild(ch->CloneInto(map));
    }
    return n;
}

static void RemapAll(Node& n, const CloneMap& map) {
    for (auto& c : n.components()) c->RemapReferences(map);
    for (auto& ch : n.children()) RemapAll(*ch, map);
}

std::unique_ptr<Node> Node::Clone() const {
    CloneMap map;
    std::unique_ptr<Node> copy = CloneInto(map);
    // Needs the complete map: a component may refer to a node or component that was copied after
    // it.
    RemapAll(*copy, map);
    return copy;
}

}  // namespace sk

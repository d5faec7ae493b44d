/*
 * Carries a frame's input to the components it concerns. Process gives text to the focused field
 * first, then sends each touch by its phase to Press, Move or Release, which share one state per
 * finger until that touch ends. Press settles the press and drag nodes for the whole gesture,
 * while the node under the finger is looked up again as it moves. Handlers are searched afresh
 * from those nodes at each event, so one disabled in mid-gesture is passed over.
 */
#include "platform/input/event_system.h"

#include "platform/scene/graphics.h"
#include "platform/scene/scene_manager.h"

namespace sk {

// A disabled handler does not end the search, so an enabled one further up can take the event. The
// scene root's own components are not asked.
Component* FindHandler(Node* n, unsigned eventMask) {
    for (; n; n = n->parent()) {
        if (n->isSceneRoot()) break;
        for (auto& c : n->components())
            if ((c->PointerEvents() & eventMask) && c->isActiveAndEnabled()) return c.get();
    }
    return nullptr;
}

// Later hits overwrite earlier ones, so a child wins over its parent and a later sibling over an
// earlier one. Groups and masks are checked in a loop of their own first, so they shut out the
// whole subtree wherever they stand among the components.
static void RaycastNode(Node& n, Vec2 p, Node*& hit) {
    if (!n.activeInHierarchy() || n.IsDestroying()) return;
    for (auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && !g->blocksRaycasts) return;
        if (auto* m = dynamic_cast<RectMask*>(c.get()); m && !m->ClipRect().Contains(n.InverseTransformPoint(p))) return;
    }
    for (auto& c : n.components())
        if (c->enabled())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget && g->Raycast(p)) hit = &n;
    for (auto& ch : n.children()) RaycastNode(*ch, p, hit);
}

Node* EventSystem::RaycastTop(SceneManager& scenes, Vec2 p) {
    Node* hit = nullptr;
    for (Node* c : CollectCanvases(scenes)) RaycastNode(*c, p, hit);
    return hit;
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.data.pointerCurrentRaycast.get() != nullptr;
}

static Node* NodeOf(Component* c) { return c ? c->node() : nullptr; }

void EventSystem::Press(PointerState& p, const Touch& t, SceneManager& scenes) {
    // Clears whatever an earlier gesture left under the same finger id.
    p = PointerState{};
    p.down = true;
    PointerEventData& d = p.data;
    d.pointerId = t.fingerId;
    d.position = d.pressPosition = t.position;
    Node* hit = RaycastTop(scenes, t.position);
    d.pointerCurrentRaycast = hit;
    // A press on the field or its children keeps the edit open; a press elsewhere, or on nothing,
    // ends it before the press handler runs.
    if (InputField* f = FocusedInputField(); f && (!hit || (hit != f->node() && !hit->IsChildOf(f->node()))))
        f->EndEdit();
    Component* down = FindHandler(hit, kPointerDown);
    Component* click = FindHandler(hit, kPointerClick);
    // Release clicks only if the click handler sits on this node. Falling back to the click node
    // lets a component that takes clicks but no presses still match.
    d.pointerPress = down ? down->node() : NodeOf(click);
    d.pointerDrag = NodeOf(FindHandler(hit, kDrag | kBeginDrag | kEndDrag));
    d.eligibleForClick = true;
    if (down) down->OnPointerDown(d);
}

void EventSystem::Move(PointerState& p, const Touch& t, SceneManager& scenes) {
    PointerEventData& d = p.data;
    d.delta = t.position - d.position;
    d.position = t.position;
    if (d.delta.x == 0 && d.delta.y == 0 && !d.dragging) return;
    d.pointerCurrentRaycast = RaycastTop(scenes, t.position);
    Node* dragNode = d.pointerDrag.get();
    if (!dragNode) return;
    // Measured from the press point, not the last frame, so slow moves add up: with a threshold of
    // 10, moves of 4 pixels in a line begin the drag on the third, at 12.
    if (!d.dragging && Vec2::Distance(d.position, d.pressPosition) >= dragThreshold) {
        d.dragging = true;
        d.eligibleForClick = false;
        if (Component* h = FindHandler(dragNode, kBeginDrag)) h->OnBeginDrag(d);
    }
    // The frame that begins a drag also sends its first OnDrag. The node is read again because the
    // begin handler has run in between.
    if (d.dragging && (d.delta.x != 0 || d.delta.y != 0))
        if (Component* h = FindHandler(d.pointerDrag.get(), kDrag)) h->OnDrag(d);
}

void EventSystem::Release(PointerState& p, const Touch& t, SceneManager& scenes) {
    PointerEventData& d = p.data;
    // Takes in the last movement first: a finger lifted beyond the threshold can still begin a
    // drag, which rules out the click below.
    Move(p, t, scenes);
    d.delta = {0, 0};
    Node* hit = RaycastTop(scenes, t.position);
    d.pointerCurrentRaycast = hit;
    if (Component* up = FindHandler(d.pointerPress.get(), kPointerUp)) up->OnPointerUp(d);
    Component* click = FindHandler(hit, kPointerClick);
    if (d.eligibleForClick && click && click->node() == d.pointerPress.get()) click->OnPointerClick(d);
    if (d.dragging)
        if (Component* h = FindHandler(d.pointerDrag.get(), kEndDrag)) h->OnEndDrag(d);
    d.dragging = false;
    p.down = false;
}

void EventSystem::Process(const InputFrame& frame, SceneManager& scenes) {
    touches_ = frame.touches;
    backKey_ = frame.backKey;
    if (InputField* f = FocusedInputField()) {
        for (int i = 0; i < frame.backspaces; ++i) f->Backspace();
        if (!frame.typedText.empty()) f->Type(frame.typedText);
        if (frame.submit) f->EndEdit();
    }
    for (const Touch& t : frame.touches) {
        PointerState& p = pointers_[t.fingerId];
        switch (t.phase) {
        case TouchPhase::Began:
            Press(p, t, scenes);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // A finger first seen in mid-touch has a fresh state with down false, so it is pressed
            // here before it moves.
            if (!p.down) Press(p, t, scenes);
            Move(p, t, scenes);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (p.down) Release(p, t, scenes);
            // Only after Release, since p refers to this entry.
            pointers_.erase(t.fingerId);
            break;
        }
    }
}

}  // namespace sk

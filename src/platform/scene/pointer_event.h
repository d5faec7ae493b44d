#pragma once
// What a component's pointer handlers receive (Component::OnPointerDown and the rest). The
// event system fills it from the front end's touches; it lives here, beside the components
// that take it, so that the scene graph does not depend on input.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sk {

class Node;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;
    bool dragging = false;
    Ref<Node> pointerPress;         // node whose component took the press
    Ref<Node> pointerCurrentRaycast;  // topmost raycast target under the pointer now
    Ref<Node> pointerDrag;          // node whose component takes the drag
    bool eligibleForClick = false;
    bool used = false;
};

}  // namespace sk

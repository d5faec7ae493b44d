#pragma once
// Turns each frame's touches into pointer events: press and release to the component that
// takes them nearest above the topmost raycast target, a click when released over the same
// node without a drag, and begin/drag/end once a pointer has moved past the drag threshold.
#include <unordered_map>
#include <vector>

#include "platform/input/pointer.h"

namespace sk {

class Component;
class Node;
class SceneManager;

class EventSystem {
public:
    // Pixels a pointer must move from its press before a drag begins.
    float dragThreshold = 10;

    void Process(const InputFrame& frame, SceneManager& scenes);

    // The touch list of the current frame.
    [[nodiscard]] int touchCount() const { return static_cast<int>(touches_.size()); }
    [[nodiscard]] const Touch& GetTouch(int i) const { return touches_[static_cast<size_t>(i)]; }
    [[nodiscard]] const std::vector<Touch>& touches() const { return touches_; }
    [[nodiscard]] bool backKeyPressed() const { return backKey_; }

    // Topmost raycast target at a screen point, over every loaded scene (null when none).
    [[nodiscard]] static Node* RaycastTop(SceneManager& scenes, Vec2 screenPoint);
    [[nodiscard]] bool IsPointerOverUI(int pointerId) const;

private:
    struct PointerState {
        PointerEventData data;
        bool down = false;
    };
    void Press(PointerState& p, const Touch& t, SceneManager& scenes);
    void Move(PointerState& p, const Touch& t, SceneManager& scenes);
    void Release(PointerState& p, const Touch& t, SceneManager& scenes);

    std::unordered_map<int, PointerState> pointers_;
    std::vector<Touch> touches_;
    bool backKey_ = false;
};

// Nearest component at or above `n` that takes the given event; null when none.
[[nodiscard]] Component* FindHandler(Node* n, unsigned eventMask);

}  // namespace sk

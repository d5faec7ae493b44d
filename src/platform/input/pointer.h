#pragma once
// Input as plain data: the front end fills an InputFrame each frame; the event system
// turns touches into pointer events on the topmost raycast target.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/pointer_event.h"

namespace sk {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;     // screen pixels, y up
    Vec2 rawPosition;  // where the platform reported it (same as position on the desktop)
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Everything the front end reports for one frame.
struct InputFrame {
    // Touches on the screen this frame; an ended or cancelled touch appears once more
    // with that phase and is then gone. On the desktop the mouse is finger 0 and a wheel
    // or trackpad pinch adds two synthetic fingers about the cursor.
    std::vector<Touch> touches;
    std::string typedText;  // UTF-8 typed this frame
    int backspaces = 0;
    bool submit = false;     // Enter
    bool backKey = false;    // Escape / platform back
    bool focusLost = false;  // the window lost input focus this frame
    bool focusGained = false;
};

}  // namespace sk

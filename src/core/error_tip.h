#pragma once
// The miss marker: placed at the tap point and shown with its "show" animation. Authored
// inactive in the scene.
#include "platform/scene/component.h"
#include "platform/tween/tween_manager.h"

class ErrorTip : public sk::ComponentT<ErrorTip> {
public:
    // Activates the marker and restarts its appearance (a pop of 0.25 s and a hold; hidden
    // again 0.6 s after the show).
    void Show();

private:
    sk::TweenHandle anim_;
};

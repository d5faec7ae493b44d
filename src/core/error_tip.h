#pragma once
// The miss marker: placed at the tap point and shown with its "show" animation. Authored
// inactive in the scene.
#include "platform/scene/component.h"

class ErrorTip : public sk::ComponentT<ErrorTip> {
public:
    // Activates the marker and restarts its appearance (a pop of 0.3 s, then it hides).
    void Show();

private:
    int shows_ = 0;
};

#pragma once
// Base of the modal dialogs: open while the object is active; opens with a pop-in of its
// content panel ("Content") and a fade of its backdrop ("Black"), both optional.
#include "platform/scene/graphics.h"

class Dialog : public sk::Component {
public:
    sk::Ref<sk::Node> contentRoot;
    sk::Ref<sk::Image> blackImage;

    virtual void Show() { Show(0.2f); }
    void Show(float time);
    // Closes the dialog by deactivating its object.
    void Hide();

protected:
    void Awake() override;
};

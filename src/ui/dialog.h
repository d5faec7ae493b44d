#pragma once
// Base of the modal dialogs. A dialog is open exactly while its object is active; there is no
// dialog stack. Show() activates it, re-labels every text target under it in the current
// language, pops in its content panel and fades in its backdrop. Both animations are
// optional: a dialog without `contentRoot` opens without pop-in, one without `blackImage`
// without fade.
//
// Derived dialogs (sk::ComponentT<Derived, Dialog>) that override Awake must call
// Dialog::Awake() first; those that add their own Show() keep `using Dialog::Show;` so
// Show(time) stays reachable.
#include "platform/scene/graphics.h"
#include "platform/tween/tween_manager.h"

class Dialog : public sk::Component {
public:
    // Panel that pops in (scale 0 -> 1, OutBack). Bound at Awake to the child "Content"
    // when not set in the prefab; may stay empty.
    sk::Ref<sk::Node> contentRoot;
    // Dimming backdrop, faded from alpha 0 to the alpha it has when Show is called. Bound at
    // Awake to the image on the child "Black" when not set; may stay empty.
    sk::Ref<sk::Image> blackImage;

    // Show(0.2f).
    virtual void Show();
    // Opens the dialog with animations of `time` seconds. A second call while a fade still
    // runs fades to the alpha reached so far (the running fade and pop-in are stopped).
    void Show(float time);
    // Closes the dialog by deactivating its object.
    void Hide();

    Dialog() = default;
    Dialog(const Dialog& o) : sk::Component(o), contentRoot(o.contentRoot), blackImage(o.blackImage) {}
    ~Dialog() override = default;

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;

private:
    void BindDefaults();
    void RaiseAboveOpenDialogs();
    sk::TweenHandle popTween_;
    sk::TweenHandle fadeTween_;
};

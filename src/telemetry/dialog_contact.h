#pragma once
// The feedback dialog of the settings screen: a free text ("Content/Step1/Content"), an
// optional e-mail address ("Content/Step1/Email"), "Content/Step1/btnSubmit" and
// "Content/btnClose"; the thank-you panel "Content/Step2" (with a CanvasGroup) shows for 2 s,
// fades over 1 s and the dialog closes. It lives in the main screen set and is only
// activated and deactivated.
#include "platform/registry/single_instance.h"
#include "platform/scene/graphics.h"
#include "platform/tween/tween_manager.h"
#include "telemetry/rate_flow.h"
#include "ui/dialog.h"

class DialogContact : public sk::ComponentT<DialogContact, Dialog>, public sk::SingleInstance<DialogContact> {
public:
    // The single instance: the most recently bound dialog still alive, or null.

    sk::Ref<sk::InputField> content;
    sk::Ref<sk::InputField> email;
    sk::Ref<sk::Node> step1;
    sk::Ref<sk::Node> step2;

    DialogContact() = default;
    DialogContact(const DialogContact& o);
    DialogContact& operator=(const DialogContact&) = delete;
    ~DialogContact() override;

    // Opens with both inputs empty, the input panel showing and every label translated
    // (the thank-you panel included, before it is first seen).
    using Dialog::Show;
    void Show() override;
    // Empty text: closes and sends nothing. Otherwise sends the feedback record and thanks.
    void OnSubmitPressed();
    void OnClosePressed();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;

private:
    void Bind();
    void ShowPanel(ContactFlow::Panel panel);
    void StartThanks();

    ContactFlow flow_;
    sk::Ref<sk::CanvasGroup> step2Group_;
    sk::TweenHandle thanks_;
    bool bound_ = false;
};

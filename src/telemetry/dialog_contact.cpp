/*
 * Connects the feedback dialog's inputs, buttons and panels to ContactFlow, which decides what
 * happens next. Bind gives the flow two callbacks, one to switch panels and one to start the
 * thank-you sequence; presses go into the flow and come back through them. Bind has to run before
 * the flow is used, so both Awake and Show call it. The running sequence is kept in thanks_ so
 * that closing or reopening can stop it.
 */
#include "telemetry/dialog_contact.h"

#include "i18n/localization.h"
#include "platform/scene/bind.h"
#include "platform/scene/node.h"
#include "platform/tween/tween.h"
#include "ui/audio_manager.h"

namespace {
// The placeholder ("Holder" under the input) shows only while nothing is typed.
void RefreshHolder(sk::InputField* field) {
    if (!field) return;
    if (sk::Node* holder = field->node()->FindChild("Holder")) holder->SetActive(field->text.empty());
}

// Empties the stored text and the visible label separately. Changing the text directly does not
// raise onValueChanged, so the placeholder is refreshed by hand.
void Clear(sk::InputField* field) {
    if (!field) return;
    field->EndEdit();
    field->text.clear();
    if (sk::Text* shown = field->textComponent.get()) shown->text.clear();
    RefreshHolder(field);
}
}  // namespace

// Leaves out flow_, thanks_ and bound_: the flow's callbacks point at the original dialog, so the
// copy must start unbound and build its own.
DialogContact::DialogContact(const DialogContact& o)
    : ComponentT(o), content(o.content), email(o.email), step1(o.step1), step2(o.step2), step2Group_(o.step2Group_) {}

DialogContact::~DialogContact() {
    ReleaseInstance();
}

void DialogContact::RemapReferences(const sk::CloneMap& m) {
    Dialog::RemapReferences(m);
    m.Remap(content);
    m.Remap(email);
    m.Remap(step1);
    m.Remap(step2);
    m.Remap(step2Group_);
}

void DialogContact::Awake() { Bind(); }

void DialogContact::Bind() {
    // Done on every call, even when already bound, so the dialog shown last becomes the registered
    // instance.
    RegisterInstance();
    if (bound_) return;
    // Set before the base Awake, so a nested call to Bind returns at once.
    bound_ = true;
    Dialog::Awake();
    sk::Ref<DialogContact> self = this;
    ContactFlow::Effects fx;
    fx.showPanel = [self](ContactFlow::Panel p) {
        if (DialogContact* d = self.get()) d->ShowPanel(p);
    };
    fx.startThanksSequence = [self] {
        if (DialogContact* d = self.get()) d->StartThanks();
    };
    flow_ = ContactFlow(std::move(fx));

    sk::Binder b(node(), "DialogContact");
    if (!step1) step1 = b.NodeAt("Content/Step1");
    if (!step2) step2 = b.NodeAt("Content/Step2");
    if (!step2Group_) step2Group_ = b.Get<sk::CanvasGroup>("Content/Step2");
    if (!content) content = b.Get<sk::InputField>("Content/Step1/Content");
    if (!email) email = b.Get<sk::InputField>("Content/Step1/Email");
    for (sk::InputField* field : {content.get(), email.get()})
        if (field) {
            sk::Ref<sk::InputField> ref = field;
            field->onValueChanged = [ref](const std::string&) { RefreshHolder(ref.get()); };
        }
    auto wire = [&](const char* path, void (DialogContact::*handler)()) {
        if (sk::Button* button = b.Get<sk::Button>(path)) {
            button->RemoveAllListeners();
            button->AddListener([self, handler] {
                // Played before the handler, so the click is heard even when the handler closes
                // the dialog.
                if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
                if (DialogContact* d = self.get()) (d->*handler)();
            });
        }
    };
    wire("Content/Step1/btnSubmit", &DialogContact::OnSubmitPressed);
    wire("Content/btnClose", &DialogContact::OnClosePressed);
}


void DialogContact::Show() {
    Bind();
    // A thank-you sequence still running from the last opening would close this one.
    thanks_.Kill();
    Dialog::Show(0.2f);
    node()->SetActive(true);
    Clear(content.get());
    Clear(email.get());
    if (sk::CanvasGroup* g = step2Group_.get()) g->alpha = 1;
    if (sk::Node* n = step1.get()) n->SetActive(true);
    // Both panels are on while Translate runs, so the thank-you labels are done too; flow_.Show()
    // then leaves the input panel showing.
    if (sk::Node* n = step2.get()) n->SetActive(true);
    Localization::Translate(node());
    flow_.Show();
}

void DialogContact::OnSubmitPressed() {
    // A missing input field counts as empty text.
    flow_.content = content ? content->text : std::string();
    flow_.email = email ? email->text : std::string();
    flow_.OnSubmitPressed();
}

void DialogContact::OnClosePressed() {
    // Otherwise the sequence would reach its end later and close the dialog a second time, perhaps
    // after it had been reopened.
    thanks_.Kill();
    flow_.OnClosePressed();
}

void DialogContact::ShowPanel(ContactFlow::Panel p) {
    switch (p) {
        case ContactFlow::Panel::Closed:
            Hide();
            break;
        case ContactFlow::Panel::Input:
            if (sk::Node* n = step1.get()) n->SetActive(true);
            if (sk::Node* n = step2.get()) n->SetActive(false);
            break;
        case ContactFlow::Panel::Thanks:
            if (sk::Node* n = step1.get()) n->SetActive(false);
            if (sk::Node* n = step2.get()) n->SetActive(true);
            // The previous thank-you fade ended at 0, so without this the panel would be invisible
            // the second time.
            if (sk::CanvasGroup* g = step2Group_.get()) g->alpha = 1;
            break;
    }
}

// Holds, fades, then closes through the flow: 2 s plus 1 s, so the dialog goes after 3 s. Without
// a CanvasGroup a plain wait replaces the fade, which keeps that total.
void DialogContact::StartThanks() {
    sk::Ref<DialogContact> self = this;
    sk::Sequence seq(node());
    seq.AppendInterval(RateFlow::kThanksHoldSeconds);
    if (sk::CanvasGroup* g = step2Group_.get()) seq.Append(sk::FadeGroup(g, 0, RateFlow::kThanksFadeSeconds));
    else seq.AppendInterval(RateFlow::kThanksFadeSeconds);
    seq.AppendCallback([self] {
        if (DialogContact* d = self.get()) d->flow_.OnClosePressed();
    });
    thanks_ = seq;
}

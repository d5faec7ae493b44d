/*
 * Shows the rating dialog's three steps and passes its input to RateFlow, which holds the rules.
 * The flow answers through callbacks set in MakeFlow that change panels, stars and texts, start
 * the thank-you sequence or destroy the dialog. Awake binds everything and opens the dialog by
 * itself; Start then begins the flow, when the panels and stars it acts on are in place. Unlike a
 * dialog that is hidden and reused, this one is destroyed at the end.
 */
#include "telemetry/dialog_rate.h"

#include "i18n/localization.h"
#include "platform/registry/services.h"
#include "platform/scene/bind.h"
#include "platform/scene/node.h"
#include "platform/services/settings.h"
#include "platform/tween/tween.h"
#include "ui/audio_manager.h"

// flow_ and bound_ are left out on purpose of ownership: the flow's callbacks refer to the
// original, so the copy's own Awake has to bind it and make a new flow.
DialogRate::DialogRate(const DialogRate& o)
    : ComponentT(o),
      star(o.star),
      step(o.step),
      rateURL_android(o.rateURL_android),
      rateURL_ios(o.rateURL_ios),
      btnStars(o.btnStars),
      btnStars2(o.btnStars2),
      stepPanels(o.stepPanels),
      inputFieldRateContent(o.inputFieldRateContent),
      lbTitle2(o.lbTitle2),
      lbContent2(o.lbContent2),
      lbHolder2(o.lbHolder2),
      step3Group_(o.step3Group_) {}

// After cloning, the references still name the original's children; this points them at the
// matching ones in the copy.
void DialogRate::RemapReferences(const sk::CloneMap& m) {
    Dialog::RemapReferences(m);
    for (auto& r : btnStars) m.Remap(r);
    for (auto& r : btnStars2) m.Remap(r);
    for (auto& r : stepPanels) m.Remap(r);
    m.Remap(inputFieldRateContent);
    m.Remap(lbTitle2);
    m.Remap(lbContent2);
    m.Remap(lbHolder2);
    m.Remap(step3Group_);
}

// Each callback that touches the dialog holds a sk::Ref to it and checks it, so one that fires
// after the dialog is destroyed does nothing.
void DialogRate::MakeFlow() {
    sk::Ref<DialogRate> self = this;
    RateFlow::Effects fx;
    fx.playStarClick = [] {
        if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipFiveStarClick, 1);
    };
    fx.showStep = [self](int s) {
        if (DialogRate* d = self.get()) {
            d->step = s;
            // Steps count from 1 and panels from 0, so step 2 turns on panel 1 and turns the
            // others off. A step with no matching panel leaves them all off.
            for (size_t i = 0; i < d->stepPanels.size(); ++i)
                if (sk::Node* panel = d->stepPanels[i].get()) panel->SetActive(static_cast<int>(i) + 1 == s);
            if (sk::CanvasGroup* g = d->step3Group_.get(); g && s == 3) g->alpha = 1;
        }
    };
    fx.showStars = [self](int s) {
        if (DialogRate* d = self.get()) d->ShowStars(s);
    };
    fx.showTexts = [self](const RateTexts& t) {
        if (DialogRate* d = self.get()) d->ShowTexts(t);
    };
    fx.removeDialog = [self] {
        if (DialogRate* d = self.get()) d->node()->Destroy();
    };
    fx.startThanksSequence = [self] {
        if (DialogRate* d = self.get()) d->StartThanks();
    };
    flow_ = RateFlow(std::move(fx));
}

void DialogRate::Awake() {
    // The base Show() calls Awake() again; binding happens once.
    if (bound_) return;
    // Must be set before Dialog::Show() at the end of this method, which comes back into Awake and
    // would otherwise bind again without end.
    bound_ = true;
    Dialog::Awake();
    MakeFlow();
    // Configured addresses replace those stored on the component; without a settings service the
    // stored ones remain.
    if (const sk::Settings* s = sk::Svc().settings) {
        rateURL_android = s->rateURL_android;
        rateURL_ios = s->rateURL_ios;
    }
    sk::Binder b(node(), "DialogRate");
    static constexpr const char* kPanels[3] = {"Content/Step1", "Content/Step2", "Content/Step3"};
    for (size_t i = 0; i < stepPanels.size(); ++i)
        if (!stepPanels[i]) stepPanels[i] = b.NodeAt(kPanels[i]);
    if (!step3Group_) step3Group_ = b.Get<sk::CanvasGroup>(kPanels[2]);
    // One loop fills both rows, so they must have the same length. For i = 0 the paths are
    // "Content/Step1/Stars/Star1" and "Content/Step2/Stars/Star1", and both stars get the value 1.
    for (size_t i = 0; i < btnStars.size(); ++i) {
        const std::string name = "/Stars/Star" + std::to_string(i + 1);
        if (!btnStars[i]) btnStars[i] = b.Get<BtnStar>(kPanels[0] + name);
        if (!btnStars2[i]) btnStars2[i] = b.Get<BtnStar>(kPanels[1] + name);
        // Both rows stand for the same ratings, left to right.
        if (BtnStar* s = btnStars[i].get()) s->starValue = static_cast<int>(i) + 1;
        if (BtnStar* s = btnStars2[i].get()) s->starValue = static_cast<int>(i) + 1;
    }
    if (!lbTitle2) lbTitle2 = b.Get<sk::Text>("Content/Step2/lbTitle2");
    if (!lbContent2) lbContent2 = b.Get<sk::Text>("Content/Step2/lbContent2");
    if (!inputFieldRateContent) inputFieldRateContent = b.Get<sk::InputField>("Content/Step2/Input");
    if (!lbHolder2) lbHolder2 = b.Get<sk::Text>("Content/Step2/Input/Holder");
    if (sk::InputField* field = inputFieldRateContent.get()) {
        sk::Ref<DialogRate> self = this;
        field->onValueChanged = [self](const std::string&) {
            if (DialogRate* d = self.get()) d->RefreshHolder();
        };
    }

    sk::Ref<DialogRate> self = this;
    auto wire = [&](const char* path, void (DialogRate::*handler)()) {
        if (sk::Button* button = b.Get<sk::Button>(path)) {
            // Drops whatever the button called before, so one press runs the handler once.
            button->RemoveAllListeners();
            button->AddListener([self, handler] {
                if (DialogRate* d = self.get()) (d->*handler)();
            });
        }
    };
    wire("Content/Step2/btnSubmit", &DialogRate::OnSubmit2Pressed);
    wire("Content/btnClose", &DialogRate::OnClosePressed);

    // Comes last, so the dialog opens with its references and listeners ready.
    Dialog::Show();
}

void DialogRate::Start() { flow_.Begin(); }

// Called by a star with its own value; the flow then lights the row through ShowStars.
void DialogRate::OnStartPressed(int s) { flow_.OnStartPressed(s); }
void DialogRate::OnSubmit1Pressed() { flow_.OnSubmit1Pressed(); }
void DialogRate::OnClosePressed() { flow_.OnClosePressed(); }
void DialogRate::SetStar(int s) { flow_.SetStar(s); }
void DialogRate::ShowStep(int s) { flow_.ShowStep(s); }

void DialogRate::OnSubmit2Pressed() {
    // Without an input field the opinion is sent on as empty text.
    const std::string opinion = inputFieldRateContent ? inputFieldRateContent->text : std::string();
    flow_.OnSubmit2Pressed(opinion);
}

// Lights the first s stars in both rows, so the second step shows the rating given in the first.
// With s = 3, indexes 0 to 2 are lit and the rest dark; with 0 none is lit.
void DialogRate::ShowStars(int s) {
    star = s;
    for (size_t k = 0; k < btnStars.size(); ++k) {
        const bool lit = static_cast<int>(k) < s;
        if (BtnStar* b = btnStars[k].get()) b->SetLit(lit);
        if (BtnStar* b = btnStars2[k].get()) b->SetLit(lit);
    }
}

// The fields of t are text keys, looked up in the current language at this moment.
void DialogRate::ShowTexts(const RateTexts& t) {
    if (sk::Text* l = lbTitle2.get()) l->text = Localization::GetString(t.title);
    if (sk::Text* l = lbContent2.get()) l->text = Localization::GetString(t.content);
    if (sk::Text* l = lbHolder2.get()) l->text = Localization::GetString(t.holder);
    RefreshHolder();
}

// The placeholder shows only while nothing is typed.
void DialogRate::RefreshHolder() {
    sk::Text* holder = lbHolder2.get();
    if (!holder) return;
    const sk::InputField* field = inputFieldRateContent.get();
    // With no input field there is nothing typed to hide it for, so the placeholder stays visible.
    holder->node()->SetActive(!field || field->text.empty());
}

// Waits, fades the third panel and destroys the dialog. If the panel has no CanvasGroup, a wait of
// the same length takes the place of the fade, so the dialog still goes at the same time.
void DialogRate::StartThanks() {
    sk::Ref<DialogRate> self = this;
    sk::Sequence seq(node());
    seq.AppendInterval(RateFlow::kThanksHoldSeconds);
    if (sk::CanvasGroup* g = step3Group_.get()) seq.Append(sk::FadeGroup(g, 0, RateFlow::kThanksFadeSeconds));
    else seq.AppendInterval(RateFlow::kThanksFadeSeconds);
    seq.AppendCallback([self] {
        // The dialog may already have been closed by hand, hence the check before destroying it.
        if (DialogRate* d = self.get()) d->node()->Destroy();
    });
}

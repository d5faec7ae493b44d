/*
 * Drives two dialogs as small state machines that report each change through optional callbacks.
 * RateFlow goes from step 1 to the store page and removal for five stars, or through step 2 to the
 * thanks of step 3 for fewer. ContactFlow moves between its Closed, Input and Thanks panels. Both
 * hand the player's text to the LSEventManager instance if there is one.
 */
#include "telemetry/rate_flow.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/services/settings.h"
#include "platform/services/url_opener.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"

void RateFlow::Begin() {
    ShowStep(1);
    SetStar(5);
}

void RateFlow::ShowStep(int step) {
    step_ = std::clamp(step, 1, 3);
    if (fx_.showStep) fx_.showStep(step_);
}

void RateFlow::SetStar(int star) {
    if (star < 1 || star > 5) sk::LogError("RateFlow: star " + std::to_string(star) + " is outside 1..5");
    star_ = std::clamp(star, 1, 5);
    if (fx_.showStars) fx_.showStars(star_);
    if (fx_.showTexts) fx_.showTexts(Texts());
}

RateTexts RateFlow::Texts() const {
    if (star_ <= 3) return {"rate_2_title_1", "rate_2_content_1", "rate_2_holder_1"};
    return {"rate_2_title_2", "rate_2_content_2", "rate_2_holder_2"};
}

void RateFlow::OnStartPressed(int star) {
    if (removed_) return;
    if (fx_.playStarClick) fx_.playStarClick();
    // The star must be stored first, because OnSubmit1Pressed branches on star_: 4 leads to step
    // 2, 5 to the store page.
    SetStar(star);
    OnSubmit1Pressed();
}

void RateFlow::OnSubmit1Pressed() {
    if (removed_) return;
    if (star_ < 5) {
        ShowStep(2);
        return;
    }
    const sk::Settings* s = sk::Svc().settings;
    if (sk::IUrlOpener* opener = sk::Svc().urlOpener; opener && s) (void)opener->OpenUrl(s->rateURL_android);
    Remove();
}

void RateFlow::OnSubmit2Pressed(const std::string& opinion) {
    // ShowStep(3) below leaves step 2, so a second press sends nothing more.
    if (removed_ || step_ != 2) return;
    ShowStep(3);
    if (fx_.startThanksSequence) fx_.startThanksSequence();
    if (LSEventManager* hub = LSEventManager::Instance()) hub->SendRate(star_, opinion);
    if (LogManager* log = LogManager::Instance()) log->LogRate(star_, opinion);
}

void RateFlow::OnClosePressed() { Remove(); }

void RateFlow::Remove() {
    if (removed_) return;
    // Set before the callback runs, so a close that comes back in through removeDialog returns at
    // the check above.
    removed_ = true;
    if (fx_.removeDialog) fx_.removeDialog();
}

void ContactFlow::Show() {
    content.clear();
    email.clear();
    SetPanel(Panel::Input);
}

void ContactFlow::OnSubmitPressed() {
    // The panel leaves Input after the first submit, so a second press does not send the feedback
    // again.
    if (panel_ != Panel::Input) return;
    if (content.empty()) {
        SetPanel(Panel::Closed);
        return;
    }
    if (LSEventManager* hub = LSEventManager::Instance()) hub->SendFeedback(content, email);
    SetPanel(Panel::Thanks);
    if (fx_.startThanksSequence) fx_.startThanksSequence();
}

void ContactFlow::OnClosePressed() { SetPanel(Panel::Closed); }

void ContactFlow::SetPanel(Panel p) {
    panel_ = p;
    if (fx_.showPanel) fx_.showPanel(p);
}

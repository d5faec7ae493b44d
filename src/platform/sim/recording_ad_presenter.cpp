/*
 * Puts the player in the caller's hands: a presented ad stays up until Close or Abort, and each
 * report is sent only when asked for.
 */
#include "platform/sim/recording_ad_presenter.h"

namespace sk::sim {

bool RecordingAdPresenter::Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) {
    // Recorded before the refusal test, so refused attempts are listed too.
    presented.push_back(ad);
    if (refuse || current_) return false;
    current_ = std::move(callbacks);
    return true;
}

void RecordingAdPresenter::Abort() {
    if (current_) ++aborts;
    current_.reset();
}

bool RecordingAdPresenter::ReachReward() {
    if (!current_) return false;
    if (current_->rewardReached) current_->rewardReached();
    return true;
}

bool RecordingAdPresenter::Close() {
    if (!current_) return false;
    // Cleared before the report so that closedByPlayer can present another ad.
    AdPresenterCallbacks cb = std::move(*current_);
    current_.reset();
    if (cb.closedByPlayer) cb.closedByPlayer();
    return true;
}

bool RecordingAdPresenter::Click() {
    if (!current_) return false;
    if (current_->clicked) current_->clicked();
    return true;
}

}  // namespace sk::sim

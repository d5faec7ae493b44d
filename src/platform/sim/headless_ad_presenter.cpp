/*
 * Plays the part of the player on a timeline. Present fixes the reward and close times of one ad,
 * and Pump adds up frame time and reports each moment as it is passed. One ad is held at a time,
 * and a second Present is refused until the first closes or is aborted.
 */
#include "platform/sim/headless_ad_presenter.h"

namespace sk::sim {

bool HeadlessAdPresenter::Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) {
    if (current_) return false;
    Showing s;
    s.callbacks = std::move(callbacks);
    switch (ad.format) {
        case AdFormat::Rewarded: {
            const float rate = settings_.rewardedEarlyCloseChance;
            // A chance of 0 or 1 is decided without a random draw.
            const bool early = rate >= 1 || (rate > 0 && random_.Value() < rate);
            if (early) {
                // With the reward at 5 s, a close button at 3 s closes the ad at 3, and one at 30
                // s closes it at 2.5. rewardAt stays -1, so no reward is reported.
                s.closeAt = ad.closeAvailableAfterSeconds < ad.rewardAfterSeconds ? ad.closeAvailableAfterSeconds
                                                                                  : ad.rewardAfterSeconds * 0.5;
            } else {
                s.rewardAt = ad.rewardAfterSeconds;
                s.closeAt = ad.rewardAfterSeconds + settings_.rewardedCloseAfterRewardSeconds;
            }
            break;
        }
        case AdFormat::AppOpen: s.closeAt = settings_.appOpenSeconds; break;
        default: s.closeAt = settings_.interstitialSeconds; break;
    }
    current_ = std::move(s);
    return true;
}

void HeadlessAdPresenter::Pump(float dtSeconds) {
    if (!current_ || !(dtSeconds > 0)) return;
    current_->elapsed += dtSeconds;
    // Same slack as the game-time queue: float frame times rarely sum exactly.
    const double now = current_->elapsed + 1e-6;
    // Tested before the close, so one long frame that passes both times still reports the reward
    // first.
    if (current_->rewardAt >= 0 && !current_->rewarded && now >= current_->rewardAt) {
        current_->rewarded = true;
        if (current_->callbacks.rewardReached) current_->callbacks.rewardReached();
    }
    if (current_ && now >= current_->closeAt) {
        // Moved out and cleared before the report, so closedByPlayer may present the next ad at
        // once.
        AdPresenterCallbacks cb = std::move(current_->callbacks);
        current_.reset();
        if (cb.closedByPlayer) cb.closedByPlayer();
    }
}

}  // namespace sk::sim

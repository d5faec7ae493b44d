/*
 * Forwards the level flow's ad requests to the current Advertising object and settles what happens
 * when there is none.
 */
#include "core/level_hooks.h"

#include "ads/advertising.h"
#include "platform/core/log.h"

void LevelHooks::ShowInterstitial(std::function<void()> done) {
    if (Advertising* ads = Advertising::Current()) {
        ads->ShowInterstitial(std::move(done));
        return;
    }
    // The completion is optional, and calling an empty std::function would throw.
    if (done) done();
}

void LevelHooks::ShowRewarded(std::function<void()> onClose, std::function<void()> onReward) {
    if (Advertising* ads = Advertising::Current()) {
        ads->ShowRewarded(std::move(onClose), std::move(onReward));
        return;
    }
    // No callback runs on this path, so a caller that depends on one should ask RewardedWillAnswer
    // first.
    sk::LogInfo("ShowRewarded: no ads manager, no video");
}

void LevelHooks::ShowBanner() {
    if (Advertising* ads = Advertising::Current()) ads->ShowBanner();
}

bool LevelHooks::RewardedWillAnswer() {
    Advertising* ads = Advertising::Current();
    return ads && ads->IsRewardedReady();
}

#include "core/level_hooks.h"

#include "ads/ads_manager.h"
#include "platform/core/log.h"

LevelHooks& LevelHooks::Current() {
    static LevelHooks hooks;
    return hooks;
}

void LevelHooks::ShowInterstitial(std::function<void()> done) {
    if (Current().showInterstitial) {
        Current().showInterstitial(std::move(done));
        return;
    }
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowInterstitial(std::move(done));
        return;
    }
    if (done) done();
}

void LevelHooks::ShowRewarded(std::function<void()> onClose, std::function<void()> onReward) {
    if (Current().showRewarded) {
        Current().showRewarded(std::move(onClose), std::move(onReward));
        return;
    }
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowRewarded(std::move(onClose), std::move(onReward));
        return;
    }
    sk::LogInfo("ShowRewarded: no ads manager, no video");
}

void LevelHooks::ShowBanner() {
    if (Current().showBanner) {
        Current().showBanner();
        return;
    }
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
}

#pragma once
// Calls of the level flow into the ads manager. A hook that is set (tests, tools) takes the
// call; otherwise it goes to AdsManager, and without one an interstitial request runs its
// completion at once (as when no ad is shown), a rewarded request shows nothing and runs no
// callback, and the banner does nothing.
#include <functional>

struct LevelHooks {
    std::function<void(std::function<void()> done)> showInterstitial;
    std::function<void(std::function<void()> onClose, std::function<void()> onReward)> showRewarded;
    std::function<void()> showBanner;

    static LevelHooks& Current();

    static void ShowInterstitial(std::function<void()> done = {});
    static void ShowRewarded(std::function<void()> onClose, std::function<void()> onReward);
    static void ShowBanner();
};

#pragma once
// The level flow's requests to advertising (Advertising::Current(): the ads manager, or a
// stand-in of a test or tool). Without either an interstitial request runs its completion at
// once (as when no ad is shown), a rewarded request shows nothing and runs no callback, and
// the banner does nothing.
#include <functional>

struct LevelHooks {
    static void ShowInterstitial(std::function<void()> done = {});
    static void ShowRewarded(std::function<void()> onClose, std::function<void()> onReward);
    static void ShowBanner();
    // Whether a rewarded request would be answered.
    [[nodiscard]] static bool RewardedWillAnswer();
};

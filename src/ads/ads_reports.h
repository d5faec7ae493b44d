#pragma once
// What the ads manager reports outside its folder: the analytics events of its pacing
// ("interstitial_shouldShow", "interstitial_succesfulShow", "reward_shouldShow",
// "reward_succesfulShow"), the game-log record of a rewarded video that started, and every
// paid impression of every format, handed over unchanged. The game's reports go to
// LSEventManager and LogManager (each skipped while its instance does not exist); a test or
// a tool may stand another in.
#include <string>

#include "platform/services/sdk_ad_types.h"

class AdsReports {
public:
    virtual void InterstitialShouldShow() = 0;
    virtual void InterstitialSuccesfulShow() = 0;
    virtual void RewardShouldShow() = 0;
    virtual void RewardSuccesfulShow() = 0;
    virtual void LogRewardedShow() = 0;
    virtual void OnAdRevenuePaid(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo) = 0;

    // The one in use: the stand-in when one is set, else the game's.
    [[nodiscard]] static AdsReports& Current();
    // Sets (or, with null, withdraws) the stand-in. It must outlive its standing in.
    static void StandIn(AdsReports* standIn);

protected:
    ~AdsReports() = default;
};

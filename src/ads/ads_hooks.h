#pragma once
// What the ads manager reports to telemetry and reads from the player data. Empty entries
// go to their owners: the events and the revenue to LSEventManager, the rewarded-show
// record to LogManager (each skipped while its instance does not exist), the win count to
// DataManager::GetCompleteCount. Tests and tools may set any of them instead.
#include <functional>
#include <string>

#include "platform/services/sdk_ad_types.h"

struct AdsHooks {
    // Analytics events "interstitial_shouldShow", "interstitial_succesfulShow",
    // "reward_shouldShow", "reward_succesfulShow".
    std::function<void()> InterstitialShouldShow;
    std::function<void()> InterstitialSuccesfulShow;
    std::function<void()> RewardShouldShow;
    std::function<void()> RewardSuccesfulShow;
    // The game-log record of a rewarded video that started.
    std::function<void()> LogRewardedShow;
    // Every paid impression of every format, handed over unchanged.
    std::function<void(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo)> OnAdRevenuePaid;
    // Levels won so far.
    std::function<int()> GetCompleteCount;

    // The hooks in use (one set per program).
    static AdsHooks& Get();
};

// Analytics and attribution events, and the ad-revenue rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/services/prefs.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"
#include "telemetry/ls_event_manager.h"

namespace {

// "completeLevel" values before the win that mark a milestone (1st, 3rd, 5th ... 80th win),
// index-aligned with Settings::milestoneTokens.
constexpr std::array<int, 9> kMilestoneCounts{0, 2, 4, 9, 19, 29, 39, 49, 79};

// Null when no SDK service is registered, so callers test the result before each use.
sk::sdk::ISdk* Sdk() { return sk::Svc().sdk; }

}  // namespace

void LSEventManager::LogAnalyticsEvent(const std::string& eventName) {
    // Logged before the SDK is looked up, so the event shows in the log even when there is no SDK
    // to take it.
    sk::LogInfo("LSEventManager: LogAnalyticsEvent: " + eventName);
    if (sk::sdk::ISdk* sdk = Sdk()) sdk->AnalyticsSdk().LogEvent(eventName);
}

void LSEventManager::LogEvent(const std::string& eventName) {
    sk::LogInfo("LSEventManager: LogEvent: " + eventName);
    LogAnalyticsEvent(eventName);
}

void LSEventManager::LogAttributionEvent(const std::string& eventCode) {
    if (sk::sdk::ISdk* sdk = Sdk()) sdk->AttributionSdk().TrackEvent(eventCode);
}

void LSEventManager::InterstitialShouldShow() { LogAnalyticsEvent("interstitial_shouldShow"); }
void LSEventManager::InterstitialSuccesfulShow() { LogAnalyticsEvent("interstitial_succesfulShow"); }
void LSEventManager::RewardShouldShow() { LogAnalyticsEvent("reward_shouldShow"); }
void LSEventManager::RewardSuccesfulShow() { LogAnalyticsEvent("reward_succesfulShow"); }

void LSEventManager::OnLevelComplete() {
    sk::IPrefs* prefs = sk::Svc().prefs;
    // c counts the wins before this one: the first win has c = 0 and sends "Complete_Level_1", the
    // tenth has c = 9 and sends "Complete_Level_10", and the second has c = 1, which matches no
    // milestone and sends nothing.
    const int c = prefs ? prefs->GetInt("completeLevel", 0) : 0;
    if (prefs) (void)prefs->SetInt("completeLevel", c + 1);
    for (size_t i = 0; i < kMilestoneCounts.size(); ++i) {
        if (kMilestoneCounts[i] != c) continue;
        LogAnalyticsEvent("Complete_Level_" + std::to_string(c + 1));
        // The milestone's position picks its token: c = 9 is at index 3 and uses
        // milestoneTokens[3]. A new count therefore needs a token at the same index.
        if (const sk::Settings* s = sk::Svc().settings) LogAttributionEvent(s->milestoneTokens[i]);
        return;
    }
}

void LSEventManager::LogLoadLevelFailed(int realLevel) {
    const std::string name = "load_level_failed_Cleanup_" + std::to_string(realLevel);
    sk::LogInfo("LogLoadLevelFailed: eventName = " + name);
    LogAnalyticsEvent(name);
}

void LSEventManager::OnAdRevenuePaid(const std::string& /*adUnitId*/, const sk::sdk::AdInfo& adInfo) {
    // One paid impression goes out as an attribution record and as two analytics events. The
    // running total in Taichi is kept outside this block, so it grows without an SDK too.
    if (sk::sdk::ISdk* sdk = Sdk()) {
        sk::sdk::AttributionAdRevenue record("applovin_max_sdk");
        record.SetRevenue(adInfo.revenue, "USD");
        record.network = adInfo.networkName;
        record.unit = adInfo.adUnitIdentifier;
        record.placement = adInfo.placement;
        sdk->AttributionSdk().TrackAdRevenue(record);

        const std::vector<sk::sdk::AnalyticsParameter> params{
            {"ad_platform", "appLovin"},          {"ad_source", adInfo.networkName},
            {"ad_format", adInfo.formatText},     {"ad_unit_name", adInfo.adUnitIdentifier},
            {"value", adInfo.revenue},            {"currency", "USD"}};
        sdk->AnalyticsSdk().LogEvent("ad_impression", params);
        // The same parameters under a second event name; a change to params affects both events.
        sdk->AnalyticsSdk().LogEvent("Ad_Impression_Revenue", params);
    }
    Taichi(adInfo.revenue);
}

void LSEventManager::Taichi(double revenue) {
    // Summed in whole micro-dollars: in floating point 0.005 + 0.005 and a single 0.01 fall
    // just short of 0.01 and a cent would never be reported. The store keeps a float.
    constexpr int64_t kMicros = 1'000'000;
    constexpr int64_t kCent = kMicros / 100;
    sk::IPrefs* prefs = sk::Svc().prefs;
    const double cached = prefs ? static_cast<double>(prefs->GetFloat("TaichiTroasCache", 0.0f)) : 0.0;
    auto toMicros = [](double dollars) {
        // NaN, infinite, zero and negative amounts count as 0. The cap of 1e9 dollars keeps each
        // term at 1e15 micro-dollars at the most, so the sum of two fits easily in 64 bits.
        return std::isfinite(dollars) && dollars > 0 ? std::llround(std::min(dollars, 1e9) * kMicros) : int64_t{0};
    };
    // With 0.004 stored and 0.007 paid, 4000 + 7000 = 11000 reaches the 10000 of a cent: 0.011 is
    // reported and 0 stored. With 0.002 paid, 6000 falls short and 0.006 is stored.
    int64_t sum = toMicros(cached) + toMicros(revenue);
    if (sum >= kCent) {
        if (sk::sdk::ISdk* sdk = Sdk()) {
            sdk->AnalyticsSdk().LogEvent("Total_Ads_Revenue_001",
                                         {{"value", static_cast<double>(sum) / kMicros}, {"currency", "USD"}});
        }
        // The whole sum was reported, not just one cent of it, so nothing carries over.
        sum = 0;
    }
    // What is stored here is below one cent, where a float is fine enough for llround to recover
    // the same whole micro-dollars on the next call.
    if (prefs) (void)prefs->SetFloat("TaichiTroasCache", static_cast<float>(static_cast<double>(sum) / kMicros));
}

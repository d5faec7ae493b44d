#pragma once
// Knobs of the simulated SDKs. Every value has a default that makes a plausible
// run; the settings file's "sim" object may override any of them.
#include <string>
#include <string_view>
#include <vector>

namespace sk::sim {

struct SimSettings {
    // Ad mediation. Latencies are seconds of game time.
    float initLatencySeconds = 1.0f;   // Initialize -> initialised event
    float loadLatencySeconds = 2.0f;   // Load / banner create or refresh -> loaded or load failed
    float showLatencySeconds = 0.1f;   // Show -> displayed (or display failed)
    float fillRate = 0.9f;             // chance in [0, 1] that a load is filled
    std::vector<std::string> loadFailureMessages{"No Fill"};  // one is picked at random per failed load
    float displayFailureRate = 0.0f;   // chance in [0, 1] that a show fails to display
    std::string displayFailureMessage = "Ad failed to display";
    std::vector<std::string> networks{"SimNetwork"};  // network name of a filled ad, picked at random
    float revenueMinUsd = 0.001f;      // revenue of one impression, uniform in [min, max], US dollars
    float revenueMaxUsd = 0.02f;
    std::string rewardLabel = "reward";
    int rewardAmount = 1;
    float bannerRefreshSeconds = 30.0f;  // a visible banner loads a new ad this long after each load
    bool tablet = false;

    // Full-screen presentation (the headless presenter plays them out; the windowed
    // one shows its close button after closeButtonDelaySeconds).
    float interstitialSeconds = 5.0f;           // interstitial closes this long after it is displayed
    float appOpenSeconds = 5.0f;                // same for the app-open ad
    float rewardedRewardSeconds = 15.0f;        // a rewarded ad grants its reward this long after display
    float rewardedCloseAfterRewardSeconds = 1.0f;  // ... and is closed this long after the reward
    float closeButtonDelaySeconds = 3.0f;       // close is available this long after display
    float rewardedEarlyCloseChance = 0.0f;      // chance that the player closes a rewarded ad before its reward

    // Header bidding.
    float biddingLatencySeconds = 0.5f;
    float biddingSuccessRate = 0.8f;
    float bidPriceMinUsd = 0.5f;  // price of a won bid, per thousand impressions, uniform in [min, max]
    float bidPriceMaxUsd = 5.0f;

    // Analytics: the answer of the dependency check, one of the DependencyStatus names
    // ("available", "disabled", "invalid", "missing", "permission", "updateRequired",
    // "updating", "other").
    std::string analyticsDependencyStatus = "available";
    float analyticsCheckLatencySeconds = 0.5f;

    // Attribution: a non-empty link is handed to the deferred deep-link handler this
    // long after Start.
    std::string deferredDeeplink;
    float deferredDeeplinkDelaySeconds = 2.0f;

    // Push: the registration token event comes this long after the simulation starts.
    float pushTokenLatencySeconds = 1.0f;
};

// Reads the "sim" object of the settings file into `settings`. Every key is optional;
// an unknown key, a value of the wrong type or out of range is an error naming the key.
// On error `settings` is left unchanged and `error` says why.
[[nodiscard]] bool ParseSimSettings(std::string_view jsonText, SimSettings& settings, std::string& error);

}  // namespace sk::sim

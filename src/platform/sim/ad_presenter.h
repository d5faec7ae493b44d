#pragma once
// How the simulated mediation puts an ad on screen. The mediation decides fill,
// failures and revenue; the presenter only shows the ad and reports what the
// player did. A presenter may report from anywhere on the main thread (a button
// handler, its own Pump): the mediation turns reports into SDK events that are
// delivered from inside the simulation's Pump.
#include <functional>
#include <string>

#include "platform/services/sdk_ad_types.h"

namespace sk::sim {

using namespace sk::sdk;

struct AdPresentation {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string placement;
    bool countsDownReward = false;         // a rewarded ad: show a countdown to its reward
    float rewardAfterSeconds = 0;          // when countsDownReward: seconds of display before the reward
    float closeAvailableAfterSeconds = 0;  // seconds of display before the player may close it
};

struct AdPresenterCallbacks {
    std::function<void()> rewardReached;   // the player watched long enough for the reward
    std::function<void()> closedByPlayer;  // the ad is off screen; nothing more is reported
    std::function<void()> clicked;         // the player tapped the ad body
};

// State of the one banner, for a presenter that draws it.
struct BannerPresentation {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    AdColor background;
    std::string placement;
    bool visible = false;  // shown by the game and holding a loaded ad
};

class IAdPresenter {
public:
    virtual ~IAdPresenter() = default;

    // Puts a full-screen ad on screen. Returns false when it cannot (the mediation
    // then reports a display failure and keeps the callbacks unused).
    [[nodiscard]] virtual bool Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) = 0;
    // Takes the current full-screen ad down without reporting anything (the
    // mediation is going away).
    virtual void Abort() = 0;
    // Called with each change of the banner's state.
    virtual void UpdateBanner(const BannerPresentation& banner) = 0;
    // Called once per frame by the mediation, before it delivers its events.
    virtual void Pump(float dtSeconds) = 0;
};

}  // namespace sk::sim

#pragma once
// The one entry point through which the game asks for advertising: starts the SDKs, owns
// the four units, paces interstitials (three won levels, a cool-down after the last
// full-screen ad of any kind, nothing already on screen), lets the app-open ad stand in
// when no interstitial is loaded, offers an interstitial on return after more than 10 s
// away, shows rewarded videos or the no-ad notice, and forwards paid impressions.
//
// Callers: AdsManager::Instance()->ShowInterstitial([] { ... });
//          AdsManager::Instance()->ShowRewarded(onClose, onReward);
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "ads/ad_base.h"
#include "ads/ad_interstitial.h"
#include "ads/ad_open_ad.h"
#include "ads/ad_rewarded.h"
#include "ads/advertising.h"
#include "ads/admob_banner.h"
#include "platform/registry/single_instance.h"
#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/node.h"
#include "platform/services/sdk_ad_types.h"

class AdsManager : public sk::ComponentT<AdsManager>, public sk::SingleInstance<AdsManager>, public Advertising {
public:
    sk::Ref<AdmobBanner> Banner;
    sk::Ref<AdInterstitial> Interstitial;
    sk::Ref<AdRewarded> Rewarded;
    sk::Ref<AdOpenAd> OpenAd;
    // The no-ad notice: a node with a CanvasGroup, hidden when the manager wakes.
    sk::Ref<sk::Node> noAdMessage;
    // Scene path of the notice ("Canvas/NoAdMessage"), for managers placed by a scene file;
    // resolved when the manager wakes, like units left unset, which are taken from its node.
    std::string noAdMessagePath;
    bool noDestroy = false;
    // Seconds between the close of a full-screen ad and the next interstitial. Taken
    // from the settings (default 10) when the manager wakes.
    float interstitialCD = 10;
    // Milliseconds since 1970 UTC on sk::GetClock(). Durations are measured between
    // instants, so a change of the local UTC offset does not shift them.
    int64_t lastShowTime = 0;  // last close of a full-screen ad; local 2000-01-01 00:00:00 at Init
    int64_t unFocosTime = kEarliestTime;  // last loss of focus

    static constexpr int64_t kEarliestTime = std::numeric_limits<int64_t>::min();
    // Seconds away after which regaining focus offers an interstitial (strictly more).
    static constexpr double kAwaySeconds = 10;
    static constexpr float kNoAdFadeSeconds = 0.5f;
    static constexpr float kNoAdHoldSeconds = 1.0f;

    // Adds the manager and its four units to `node` and points the manager at them.
    static AdsManager* Create(sk::Node& node, sk::Node* noAdMessage);

    void Init();
    void InitAttribution();
    void DeferredDeeplinkCallback(const std::string& deeplinkURL);

    void ShowBanner() override;
    void HideBanner();

    [[nodiscard]] bool IsInterstitialReady();
    // p runs once: at once when no interstitial may or can show, else when the ad is over
    // (hidden, failed to display, or 1 s of frame time for the interstitial).
    void ShowInterstitial(std::function<void()> p = {}) override;

    [[nodiscard]] bool IsRewardedReady() override;
    // With no rewarded ad ready the notice shows and neither callback runs.
    void ShowRewarded(std::function<void()> callFuncClose, std::function<void()> callFuncReward) override;
    // Fades the notice in (0.5 s), holds it (1 s) and fades it out (0.5 s); a request
    // while it shows is dropped.
    void ShowNoAdMessage();

    void OnApplicationFocus(bool focused) override;
    void OnAdRevenuePaid(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo);

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Start() override { Init(); }
    void OnDestroy() override;

private:
    void OnSdkInitialized();
    [[nodiscard]] static int CompleteCount();
    [[nodiscard]] static double SecondsSince(int64_t unixMs);
    sk::Routine NoAdMessageSequence(sk::Ref<sk::Node> notice);

    AdSubscriptions subscriptions_;
    sk::RoutineHandle noAdRoutine_;
};

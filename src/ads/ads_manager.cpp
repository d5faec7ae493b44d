/*
 * Drives advertising from start-up to revenue reports. Start runs Init, which sets up the bidders
 * and starts the ad SDK; the SDK's Initialized event then starts attribution and the first load of
 * the three full-screen units, while the banner waits for ShowBanner. Requests for full-screen ads
 * pass the checks here before they reach a unit, and reports leave through AdsReports::Current().
 * The units keep the continuations; the manager keeps the pacing state, such as the cool-down and
 * the time of the last loss of focus.
 */
#include "ads/ads_manager.h"

#include "platform/scene/scene_manager.h"

#include <algorithm>

#include "ads/ads_reports.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"

namespace {

// The game's reports: to the telemetry hub and the game log, when they exist (a scene or a
// test without telemetry has none).
class TelemetryAdsReports final : public AdsReports {
public:
    void InterstitialShouldShow() override { Hub(&LSEventManager::InterstitialShouldShow); }
    void InterstitialSuccesfulShow() override { Hub(&LSEventManager::InterstitialSuccesfulShow); }
    void RewardShouldShow() override { Hub(&LSEventManager::RewardShouldShow); }
    void RewardSuccesfulShow() override { Hub(&LSEventManager::RewardSuccesfulShow); }
    void LogRewardedShow() override {
        if (LogManager* gameLog = LogManager::Instance()) gameLog->LogRewardedShow();
    }
    void OnAdRevenuePaid(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo) override {
        if (LSEventManager* hub = LSEventManager::Instance()) hub->OnAdRevenuePaid(adUnitId, adInfo);
    }

private:
    // Looks the hub up on each call rather than keeping a pointer, as the instance may come or go
    // between reports.
    static void Hub(void (LSEventManager::*op)()) {
        if (LSEventManager* hub = LSEventManager::Instance()) (hub->*op)();
    }
};

TelemetryAdsReports g_telemetryReports;
// Not owned; null means that the telemetry reports are in use.
AdsReports* g_reportsStandIn = nullptr;

// The notice's fades use the default ease of the game's tweens.
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }

// Holds the group by Ref, since it may vanish while the routine is suspended; the time then runs
// on without it. A duration of zero skips the loop and leaves alpha as it was.
sk::Routine FadeAlpha(sk::Ref<sk::CanvasGroup> group, float from, float to, float seconds) {
    float t = 0;
    while (t < seconds) {
        co_await sk::NextFrame();
        t += sk::Engine::Get().time.deltaTime;
        // Halfway through, OutQuad(0.5) = 0.75, so a fade in is at alpha 0.75 and a fade out at
        // 0.25. The clamp makes the last step land on the target: 0.55 s into a 0.5 s fade,
        // OutQuad(1.1) would give 0.99.
        if (sk::CanvasGroup* g = group.get()) g->alpha = from + (to - from) * OutQuad(std::min(1.0f, t / seconds));
    }
}

}  // namespace

AdsReports& AdsReports::Current() { return g_reportsStandIn ? *g_reportsStandIn : g_telemetryReports; }

void AdsReports::StandIn(AdsReports* standIn) { g_reportsStandIn = standIn; }

AdsManager* AdsManager::Create(sk::Node& node, sk::Node* notice) {
    auto* manager = node.AddComponent<AdsManager>();
    manager->Banner = node.AddComponent<AdmobBanner>();
    manager->Interstitial = node.AddComponent<AdInterstitial>();
    manager->Rewarded = node.AddComponent<AdRewarded>();
    manager->OpenAd = node.AddComponent<AdOpenAd>();
    manager->noAdMessage = notice;
    return manager;
}

void AdsManager::Awake() {
    RegisterInstance();
    sk::Node* n = node();
    // Only unset references are looked up, so units already assigned are kept.
    if (!Banner) Banner = n->GetComponent<AdmobBanner>();
    if (!Interstitial) Interstitial = n->GetComponent<AdInterstitial>();
    if (!Rewarded) Rewarded = n->GetComponent<AdRewarded>();
    if (!OpenAd) OpenAd = n->GetComponent<AdOpenAd>();
    if (!noAdMessage && !noAdMessagePath.empty())
        if (sk::Scene* sc = n->scene()) noAdMessage = sc->Find(noAdMessagePath);
    if (const sk::Settings* s = sk::Svc().settings) interstitialCD = s->interstitialCD;
    if (noDestroy && sk::Engine::Exists()) sk::Engine::Get().scenes.DontDestroyOnLoad(node());
    // Hidden at the start because ShowNoAdMessage takes an active notice for one already showing
    // and drops the request.
    if (sk::Node* notice = noAdMessage.get())
        notice->SetActive(false);
    else
        sk::LogError("AdsManager: no noAdMessage node; the no-ad notice cannot show");
}

void AdsManager::OnDestroy() {
    subscriptions_.Clear();
    ReleaseInstance();
}

void AdsManager::RemapReferences(const sk::CloneMap& m) {
    m.Remap(Banner);
    m.Remap(Interstitial);
    m.Remap(Rewarded);
    m.Remap(OpenAd);
    m.Remap(noAdMessage);
}

void AdsManager::Init() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    const sk::Settings* settings = sk::Svc().settings;
    if (!sdk || !settings) {
        sk::LogError("AdsManager: Init without the ad SDK or the settings; no ads this run");
        return;
    }
    sdk->Bidding().Initialize(settings->biddingAppId);
    sdk->Bidding().SetMediationNetwork("AdMediation");
    sdk->SecondBidder().SetAppInfo(sk::sdk::BiddingAppInfo{settings->biddingStoreUrl});
    const sk::Clock& clock = sk::GetClock();
    // Turns local midnight into a UTC instant: at UTC+2 the offset is 120 minutes, so 7,200,000 ms
    // come off, giving 22:00 UTC on 31 December 1999. A time so long past keeps the cool-down from
    // holding back the first interstitial.
    lastShowTime = sk::ToUnixMs(sk::DateTime{2000, 1, 1}) - int64_t{clock.UtcOffsetMinutes()} * 60'000;
    // A second Init() must not subscribe again, or one event would load each unit twice.
    // Subscribing comes before Initialize so that the event cannot be missed.
    if (subscriptions_.empty()) {
        sk::Ref<AdsManager> self = this;
        subscriptions_.Listen(sdk->Ads().Initialized, [self] {
            if (AdsManager* m = self.get()) m->OnSdkInitialized();
        });
    }
    sdk->Ads().SetUserId("USER_ID");
    sdk->Ads().Initialize(settings->adSdkKey);
}

void AdsManager::OnSdkInitialized() {
    InitAttribution();
    if (AdInterstitial* u = Interstitial.get()) u->Load();
    if (AdRewarded* u = Rewarded.get()) u->Load();
    if (AdOpenAd* u = OpenAd.get()) u->Load();
}

void AdsManager::InitAttribution() {
    sk::LogInfo("AdsManager: InitAttribution");
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    const sk::Settings* settings = sk::Svc().settings;
    if (!sdk || !settings) return;
    sk::sdk::AttributionConfig config(settings->attributionAppToken, sk::sdk::AttributionEnvironment::Production);
    config.SetLogLevel(sk::sdk::AttributionLogLevel::Suppress);
    sk::Ref<AdsManager> self = this;
    config.SetDeferredDeeplinkHandler([self](const std::string& link) {
        if (AdsManager* m = self.get()) m->DeferredDeeplinkCallback(link);
    });
    sdk->AttributionSdk().Start(config);
}

void AdsManager::DeferredDeeplinkCallback(const std::string&) {}

void AdsManager::ShowBanner() {
    if (AdmobBanner* b = Banner.get()) b->Show();
}

void AdsManager::HideBanner() {
    if (AdmobBanner* b = Banner.get()) b->Hide();
}

int AdsManager::CompleteCount() {
    return DataManager::GetCompleteCount();
}

double AdsManager::SecondsSince(int64_t unixMs) {
    // In double: the earliest time stands for "very long ago" without overflowing.
    return (static_cast<double>(sk::GetClock().NowUnixMs()) - static_cast<double>(unixMs)) / 1000.0;
}

// With interstitialCD at 10, a request 9.9 s after lastShowTime is refused and one at exactly 10 s
// goes on to the other checks.
bool AdsManager::IsInterstitialReady() {
    if (SecondsSince(lastShowTime) < static_cast<double>(interstitialCD)) return false;
    AdInterstitial* interstitial = Interstitial.get();
    AdOpenAd* openAd = OpenAd.get();
    AdRewarded* rewarded = Rewarded.get();
    if ((interstitial && interstitial->isShowing) || (rewarded && rewarded->isShowing) ||
        (openAd && openAd->isShowing))
        return false;
    if (interstitial && interstitial->IsReady()) return true;
    return openAd && openAd->IsReady();
}

// The third win is the first to pass. Below that nothing is reported; from there on the
// should-show event goes out even when no ad is ready. The early return keeps p from running here
// after a unit has taken it.
void AdsManager::ShowInterstitial(std::function<void()> p) {
    if (CompleteCount() > 2) {
        AdsReports::Current().InterstitialShouldShow();
        if (IsInterstitialReady()) {
            AdsReports::Current().InterstitialSuccesfulShow();
            if (AdInterstitial* interstitial = Interstitial.get(); interstitial && interstitial->IsReady()) {
                interstitial->callbackTime = 1;
                interstitial->callFuncClose = std::move(p);
                interstitial->Show();
            } else {
                // Reached when it was the app-open ad that made IsInterstitialReady() true, so
                // OpenAd is set.
                OpenAd->callFuncClose = std::move(p);
                OpenAd->Show();
            }
            return;
        }
    }
    if (p) p();
}

bool AdsManager::IsRewardedReady() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    AdRewarded* rewarded = Rewarded.get();
    return sdk && sdk->Ads().IsInitialized() && rewarded && rewarded->IsReady();
}

void AdsManager::ShowRewarded(std::function<void()> callFuncClose, std::function<void()> callFuncReward) {
    AdsReports::Current().RewardShouldShow();
    if (!IsRewardedReady()) {
        ShowNoAdMessage();
        return;
    }
    // IsRewardedReady() has already ruled out a null Rewarded.
    Rewarded->Show(std::move(callFuncClose), std::move(callFuncReward));
    AdsReports::Current().RewardSuccesfulShow();
    AdsReports::Current().LogRewardedShow();
}

void AdsManager::ShowNoAdMessage() {
    sk::Node* notice = noAdMessage.get();
    if (!notice) {
        sk::LogError("AdsManager: no noAdMessage node to show");
        return;
    }
    if (notice->activeSelf()) return;
    auto* group = notice->GetComponent<sk::CanvasGroup>();
    if (!group) group = notice->AddComponent<sk::CanvasGroup>();
    // Made transparent before activation, so the notice does not flash at its old opacity.
    group->alpha = 0;
    notice->SetActive(true);
    // The notice is shown seldom, perhaps first after a language change: its words follow.
    Localization::Translate(notice);
    // If something else hid the notice midway, the old sequence could still be running and would
    // compete with the new one over alpha.
    noAdRoutine_.Stop();
    noAdRoutine_ = sk::StartRoutine(this, NoAdMessageSequence(notice));
}

// Runs 0.5 + 1 + 0.5 = 2 s, through which the notice stays active. Deactivating it at the end is
// what lets the next request through.
sk::Routine AdsManager::NoAdMessageSequence(sk::Ref<sk::Node> notice) {
    sk::Ref<sk::CanvasGroup> group = notice ? notice->GetComponent<sk::CanvasGroup>() : nullptr;
    co_await FadeAlpha(group, 0, 1, kNoAdFadeSeconds);
    co_await sk::Wait(kNoAdHoldSeconds);
    co_await FadeAlpha(group, 1, 0, kNoAdFadeSeconds);
    if (sk::Node* n = notice.get()) n->SetActive(false);
}

// unFocosTime starts at the earliest time, so gaining focus with no loss before it counts as a
// long absence. Being away exactly 10 s does not qualify; 10.001 s does. ShowInterstitial still
// applies its own cool-down and on-screen checks.
void AdsManager::OnApplicationFocus(bool focused) {
    if (!focused) {
        unFocosTime = sk::GetClock().NowUnixMs();
        return;
    }
    if (CompleteCount() > 2 && SecondsSince(unFocosTime) > kAwaySeconds) ShowInterstitial();
}

void AdsManager::OnAdRevenuePaid(const std::string& adUnitId, const sk::sdk::AdInfo& adInfo) {
    AdsReports::Current().OnAdRevenuePaid(adUnitId, adInfo);
}

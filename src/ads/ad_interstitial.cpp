/*
 * Ties one full-screen ad unit to the SDK's interstitial events and hands control back to the game
 * afterwards. Start subscribes; from then on the events drive the cycle: a failed load goes to a
 * retry, and a hidden ad or failed display runs the stored continuation and loads the next ad.
 * Show(close) stores the continuation and arms a timer that Update counts down, so events and
 * timer compete to reach TriggerCallback, and the later one finds nothing stored. The first Load()
 * has to come from outside.
 */
#include "ads/ad_interstitial.h"

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"

using sk::sdk::AdError;
using sk::sdk::AdFormat;
using sk::sdk::AdInfo;

void AdInterstitial::Awake() {
    if (const sk::Settings* s = sk::Svc().settings) adUnitId = s->interstitialAdUnitId;
}

void AdInterstitial::Start() {
    Name = "AdInterstitial";
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    sk::sdk::AdUnitEvents& e = sdk->Ads().Events(AdFormat::Interstitial);
    // The handlers test self.get() each time, since an SDK event can arrive after the unit is
    // gone.
    sk::Ref<AdInterstitial> self = this;
    subscriptions.Listen(e.Loaded, [self](const std::string&, const AdInfo&) {
        if (AdInterstitial* u = self.get()) {
            u->OnLoadSuccess();
            u->retryAttempt = 0;
        }
    });
    subscriptions.Listen(e.LoadFailed, [self](const std::string&, const AdError& error) {
        if (AdInterstitial* u = self.get()) {
            u->OnLoadFailed(error.message);
            u->RetryLoad();
        }
    });
    subscriptions.Listen(e.Displayed, [self](const std::string&, const AdInfo&) {
        if (AdInterstitial* u = self.get()) u->OnOpen();
    });
    subscriptions.Listen(e.Clicked, [](const std::string&, const AdInfo&) {});
    subscriptions.Listen(e.Hidden, [self](const std::string&, const AdInfo&) {
        if (AdInterstitial* u = self.get()) {
            u->OnClose();
            u->TriggerCallback();
            u->Load();
        }
    });
    subscriptions.Listen(e.DisplayFailed, [self](const std::string&, const AdError&, const AdInfo&) {
        if (AdInterstitial* u = self.get()) {
            u->TriggerCallback();
            u->Load();
        }
    });
    subscriptions.Listen(e.RevenuePaid, [](const std::string& id, const AdInfo& info) {
        if (AdsManager* m = AdsManager::Instance()) m->OnAdRevenuePaid(id, info);
    });
}

void AdInterstitial::Load() {
    sk::LogInfo("AdInterstitial Load()");
    sk::sdk::ISdk* sdk = Sdk();
    // Returns with IsFirstLoad untouched, so the first call that does find an SDK still sends the
    // pre-bid.
    if (!sdk) return;
    if (!IsFirstLoad) {
        sdk->Ads().Load(AdFormat::Interstitial, adUnitId);
        return;
    }
    // Cleared before the bid goes out: another Load() during the wait goes straight to the SDK
    // instead of sending a second bid.
    IsFirstLoad = false;
    const sk::Settings* s = sk::Svc().settings;
    const auto request = sk::sdk::BidRequest::Interstitial(s ? s->biddingInterstitialSlotId : std::string());
    // The SDK load waits for the pre-bid's answer, won or not.
    sk::Ref<AdInterstitial> self = this;
    sdk->Bidding().LoadBid(
        request,
        [self, sdk](const sk::sdk::BidResponse& response) {
            if (AdInterstitial* u = self.get()) {
                // Must precede Load, so that the answer is in place when the request starts.
                sdk->Ads().SetLocalExtraParameter(AdFormat::Interstitial, u->adUnitId, "amazon_ad_response", response);
                sdk->Ads().Load(AdFormat::Interstitial, u->adUnitId);
            }
        },
        [self, sdk](const sk::sdk::BidError& error) {
            if (AdInterstitial* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Interstitial, u->adUnitId, "amazon_ad_error", error);
                sdk->Ads().Load(AdFormat::Interstitial, u->adUnitId);
            }
        });
}

bool AdInterstitial::IsReady() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    return sdk && sdk->Ads().IsInitialized() && sdk->Ads().IsReady(AdFormat::Interstitial, adUnitId);
}

void AdInterstitial::Show() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    if (sdk && sdk->Ads().IsReady(AdFormat::Interstitial, adUnitId)) sdk->Ads().Show(AdFormat::Interstitial, adUnitId);
}

void AdInterstitial::Show(std::function<void()> close) {
    callbackTime = 1;
    callFuncClose = std::move(close);
    Show();
}

void AdInterstitial::TriggerCallback() {
    // Cleared before it runs, so a continuation that shows another ad keeps its own.
    std::function<void()> close = std::move(callFuncClose);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    callFuncClose = nullptr;
    if (close) close();
}

// Counts frame time: armed at 1, frames of 0.4 s leave 0.6, 0.2 and -0.2, so the third one fires.
// The value then stays at or below 0, which keeps the timer idle until it is armed again.
void AdInterstitial::Update(float dt) {
    if (callbackTime <= 0) return;
    callbackTime -= dt;
    if (callbackTime <= 0) TriggerCallback();
}

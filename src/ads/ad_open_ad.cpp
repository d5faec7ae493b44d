/*
 * Requests app-open ads and runs the caller's continuation once the ad is over. Awake subscribes
 * to the SDK's events; the hidden and display-failed handlers run the continuation through
 * RunClose and then load the next ad, while a failed load goes to RetryLoad. There is no timer
 * here, so those two events are what gets a stored continuation run.
 */
#include "ads/ad_open_ad.h"

#include "ads/ads_manager.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"

using sk::sdk::AdError;
using sk::sdk::AdFormat;
using sk::sdk::AdInfo;

void AdOpenAd::Awake() {
    Name = "AdOpenAd";
    if (const sk::Settings* s = sk::Svc().settings) AppOpenAdUnitId = s->appOpenAdUnitId;
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    sk::sdk::AdUnitEvents& e = sdk->Ads().Events(AdFormat::AppOpen);
    sk::Ref<AdOpenAd> self = this;
    subscriptions.Listen(e.Loaded, [self](const std::string&, const AdInfo&) {
        if (AdOpenAd* u = self.get()) {
            u->OnLoadSuccess();
            u->retryAttempt = 0;
        }
    });
    subscriptions.Listen(e.LoadFailed, [self](const std::string&, const AdError& error) {
        if (AdOpenAd* u = self.get()) {
            u->OnLoadFailed(error.message);
            u->RetryLoad();
        }
    });
    subscriptions.Listen(e.Displayed, [self](const std::string&, const AdInfo&) {
        if (AdOpenAd* u = self.get()) u->OnOpen();
    });
    subscriptions.Listen(e.Clicked, [](const std::string&, const AdInfo&) {});
    subscriptions.Listen(e.RevenuePaid, [](const std::string& id, const AdInfo& info) {
        if (AdsManager* m = AdsManager::Instance()) m->OnAdRevenuePaid(id, info);
    });
    subscriptions.Listen(e.Hidden, [self](const std::string&, const AdInfo&) {
        if (AdOpenAd* u = self.get()) {
            u->OnClose();
            u->RunClose();
            // The continuation may have destroyed the unit, so self is asked again before u is
            // used.
            if ((u = self.get())) u->Load();
        }
    });
    subscriptions.Listen(e.DisplayFailed, [self](const std::string&, const AdError&, const AdInfo&) {
        if (AdOpenAd* u = self.get()) {
            u->RunClose();
            if ((u = self.get())) u->Load();
        }
    });
}

// Empties the slot before the call, so a continuation that itself calls Show(close) does not lose
// the one it stores.
void AdOpenAd::RunClose() {
    std::function<void()> close = std::move(callFuncClose);
    callFuncClose = nullptr;
    if (close) close();
}

void AdOpenAd::Load() {
    if (sk::sdk::ISdk* sdk = Sdk()) sdk->Ads().Load(AdFormat::AppOpen, AppOpenAdUnitId);
}

bool AdOpenAd::IsReady() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    return sdk && sdk->Ads().IsReady(AdFormat::AppOpen, AppOpenAdUnitId);
}

void AdOpenAd::Show() {
    if (IsReady())
        sk::Svc().sdk->Ads().Show(AdFormat::AppOpen, AppOpenAdUnitId);
    else
        Load();
}

// A continuation still waiting from an earlier call is replaced without being run.
void AdOpenAd::Show(std::function<void()> close) {
    callFuncClose = std::move(close);
    Show();
}

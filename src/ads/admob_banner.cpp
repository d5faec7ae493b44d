#include "ads/admob_banner.h"

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/routine/scheduler.h"
#include "platform/services/settings.h"
#include "platform/sim/simulation.h"

using sk::sim::AdError;
using sk::sim::AdFormat;
using sk::sim::AdInfo;

void AdmobBanner::Awake() {
    if (const sk::Settings* s = sk::Svc().settings) bannerAdUnitId = s->bannerAdUnitId;
}

void AdmobBanner::Show() {
    sk::LogInfo(TAG + "Banner Show()");
    isShowing = true;
    if (!hasShowed) {
        hasShowed = true;
        CreateBannerAd();
    }
    sk::sim::Simulation* sdk = Sdk();
    if (!sdk) return;
    if (IsFirstLoad) {
        sdk->Ads().ShowBanner(bannerAdUnitId);
        return;
    }
    IsFirstLoad = true;
    const sk::Settings* s = sk::Svc().settings;
    const std::string slot = s ? s->biddingBannerSlotId : std::string();
    const bool tablet = sdk->Ads().IsTablet();
    const auto request = sk::sim::BidRequest::Banner(slot, tablet ? 728 : 320, tablet ? 90 : 50);
    sk::Ref<AdmobBanner> self = this;
    sk::LogInfo(TAG + "Banner pre-bid " + std::to_string(request.width) + "x" + std::to_string(request.height));
    sdk->Bidding().LoadBid(
        request,
        [self, sdk](const sk::sim::BidResponse& response) {
            if (AdmobBanner* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Banner, u->bannerAdUnitId, "amazon_ad_response", response);
                u->CreateBannerAd();
            }
        },
        [self, sdk](const sk::sim::BidError& error) {
            if (AdmobBanner* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Banner, u->bannerAdUnitId, "amazon_ad_error", error);
                u->CreateBannerAd();
            }
        });
}

void AdmobBanner::Hide() {
    isShowing = false;
    if (sk::sim::Simulation* sdk = Sdk()) sdk->Ads().HideBanner(bannerAdUnitId);
}

void AdmobBanner::CreateBannerAd() {
    sk::sim::Simulation* sdk = Sdk();
    if (!sdk) return;
    sk::sim::AdMediation& ads = sdk->Ads();
    ads.CreateBanner(bannerAdUnitId, sk::sim::BannerPosition::BottomCenter);
    ads.SetBannerPlacement(bannerAdUnitId, "banner");
    ads.SetBannerBackgroundColor(bannerAdUnitId, sk::sim::AdColor{0, 0, 0, 0});
    if (!subscriptions.empty()) return;
    sk::sim::AdUnitEvents& e = ads.Events(AdFormat::Banner);
    sk::Ref<AdmobBanner> self = this;
    subscriptions.Listen(e.Loaded, [self](const std::string&, const AdInfo& info) {
        AdmobBanner* u = self.get();
        if (!u) return;
        sk::LogInfo("OnBannerAdLoadedEvent===: " + info.networkName);
        u->OnLoadSuccess();
        const bool first = u->successCount++ == 0;
        if (first && u->isShowing) sk::DelayedCall(u, 1.0f, [u] { u->Load(); });
    });
    subscriptions.Listen(e.LoadFailed, [self](const std::string&, const AdError& error) {
        if (AdmobBanner* u = self.get()) u->OnLoadFailed(error.message);
    });
    subscriptions.Listen(e.Clicked, [](const std::string&, const AdInfo&) {});
    subscriptions.Listen(e.RevenuePaid, [](const std::string& id, const AdInfo& info) {
        if (AdsManager* m = AdsManager::instance.get()) m->OnAdRevenuePaid(id, info);
    });
}

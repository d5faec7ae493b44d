/*
 * Creates, shows and hides the banner, and passes its paid impressions to the ads manager. Show()
 * doubles as Load(), and two flags pick its path: the first call creates the banner and requests a
 * bid, whose answer creates it again, and later calls just display it. The first successful load
 * closes the loop by calling Load() a second later, which then takes the display path.
 */
#include "ads/admob_banner.h"

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/routine/scheduler.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"

using sk::sdk::AdError;
using sk::sdk::AdFormat;
using sk::sdk::AdInfo;

void AdmobBanner::Awake() {
    if (const sk::Settings* s = sk::Svc().settings) bannerAdUnitId = s->bannerAdUnitId;
}

void AdmobBanner::Show() {
    sk::LogInfo(TAG + "Banner Show()");
    // Set before anything is created, because the Loaded handler schedules the display only while
    // this is true.
    isShowing = true;
    if (!hasShowed) {
        hasShowed = true;
        CreateBannerAd();
    }
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    if (IsFirstLoad) {
        sdk->Ads().ShowBanner(bannerAdUnitId);
        return;
    }
    // Turned only past the SDK check, so a Show() that finds no SDK leaves the pre-bid to a later
    // one. From here on calls take the branch above, even while the bid is still out.
    IsFirstLoad = true;
    const sk::Settings* s = sk::Svc().settings;
    const std::string slot = s ? s->biddingBannerSlotId : std::string();
    const bool tablet = sdk->Ads().IsTablet();
    const auto request = sk::sdk::BidRequest::Banner(slot, tablet ? 728 : 320, tablet ? 90 : 50);
    sk::Ref<AdmobBanner> self = this;
    sk::LogInfo(TAG + "Banner pre-bid " + std::to_string(request.width) + "x" + std::to_string(request.height));
    sdk->Bidding().LoadBid(
        request,
        [self, sdk](const sk::sdk::BidResponse& response) {
            if (AdmobBanner* u = self.get()) {
                // Comes before the banner is created again, so the answer is in place by then.
                sdk->Ads().SetLocalExtraParameter(AdFormat::Banner, u->bannerAdUnitId, "amazon_ad_response", response);
                u->CreateBannerAd();
            }
        },
        [self, sdk](const sk::sdk::BidError& error) {
            if (AdmobBanner* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Banner, u->bannerAdUnitId, "amazon_ad_error", error);
                u->CreateBannerAd();
            }
        });
}

void AdmobBanner::Hide() {
    isShowing = false;
    if (sk::sdk::ISdk* sdk = Sdk()) sdk->Ads().HideBanner(bannerAdUnitId);
}

void AdmobBanner::CreateBannerAd() {
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    sk::sdk::IAdMediation& ads = sdk->Ads();
    ads.CreateBanner(bannerAdUnitId, sk::sdk::BannerPosition::BottomCenter);
    ads.SetBannerPlacement(bannerAdUnitId, "banner");
    ads.SetBannerBackgroundColor(bannerAdUnitId, sk::sdk::AdColor{0, 0, 0, 0});
    if (!subscriptions.empty()) return;
    sk::sdk::AdUnitEvents& e = ads.Events(AdFormat::Banner);
    sk::Ref<AdmobBanner> self = this;
    subscriptions.Listen(e.Loaded, [self](const std::string&, const AdInfo& info) {
        AdmobBanner* u = self.get();
        if (!u) return;
        sk::LogInfo("OnBannerAdLoadedEvent===: " + info.networkName);
        u->OnLoadSuccess();
        // The count rises on each load, but only the step from 0 to 1 is the first; a load that
        // finds 1 or more schedules nothing.
        const bool first = u->successCount++ == 0;
        if (first && u->isShowing) sk::DelayedCall(u, 1.0f, [u] { u->Load(); });
    });
    // No RetryLoad() here, unlike in the full-screen units.
    subscriptions.Listen(e.LoadFailed, [self](const std::string&, const AdError& error) {
        if (AdmobBanner* u = self.get()) u->OnLoadFailed(error.message);
    });
    subscriptions.Listen(e.Clicked, [](const std::string&, const AdInfo&) {});
    subscriptions.Listen(e.RevenuePaid, [](const std::string& id, const AdInfo& info) {
        if (AdsManager* m = AdsManager::Instance()) m->OnAdRevenuePaid(id, info);
    });
}

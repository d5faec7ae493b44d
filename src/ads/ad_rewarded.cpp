/*
 * Loads and shows rewarded videos and calls the game back through two stored functions. Start
 * subscribes to the SDK's events: the reward event runs callFuncReward, while a hidden ad or a
 * failed display runs callFuncClose and then loads the next one. The two paths are independent, so
 * the close callback alone does not tell whether a reward was earned. The first Load() goes
 * through a bid request, whose callbacks start the SDK load; later ones go direct.
 */
#include "ads/ad_rewarded.h"

#include "ads/ads_manager.h"
#include "platform/services/sdk.h"
#include "platform/services/settings.h"

using sk::sdk::AdError;
using sk::sdk::AdFormat;
using sk::sdk::AdInfo;

namespace {
// Runs a stored callback through a copy: it may replace the stored one while it runs.
void Run(const std::function<void()>& f) {
    // The copy also survives if the callback destroys the unit that holds f. An empty function
    // tests false and is skipped.
    if (std::function<void()> copy = f) copy();
}
}  // namespace

void AdRewarded::Awake() {
    if (const sk::Settings* s = sk::Svc().settings) adUnitId = s->rewardedAdUnitId;
}

void AdRewarded::Start() {
    Name = "AdRewarded";
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    sk::sdk::AdUnitEvents& e = sdk->Ads().Events(AdFormat::Rewarded);
    sk::Ref<AdRewarded> self = this;
    subscriptions.Listen(e.Loaded, [self](const std::string&, const AdInfo&) {
        if (AdRewarded* u = self.get()) {
            u->OnLoadSuccess();
            u->retryAttempt = 0;
        }
    });
    subscriptions.Listen(e.LoadFailed, [self](const std::string&, const AdError& error) {
        if (AdRewarded* u = self.get()) {
            u->OnLoadFailed(error.message);
            u->RetryLoad();
        }
    });
    subscriptions.Listen(e.Displayed, [self](const std::string&, const AdInfo&) {
        if (AdRewarded* u = self.get()) u->OnOpen();
    });
    subscriptions.Listen(e.Clicked, [](const std::string&, const AdInfo&) {});
    subscriptions.Listen(e.RevenuePaid, [](const std::string& id, const AdInfo& info) {
        if (AdsManager* m = AdsManager::Instance()) m->OnAdRevenuePaid(id, info);
    });
    subscriptions.Listen(e.Hidden, [self](const std::string&, const AdInfo&) {
        if (AdRewarded* u = self.get()) {
            u->OnClose();
            Run(u->callFuncClose);
            // Asks self again, because the callback just run may have destroyed the unit.
            if ((u = self.get())) u->Load();
        }
    });
    subscriptions.Listen(e.DisplayFailed, [self](const std::string&, const AdError&, const AdInfo&) {
        if (AdRewarded* u = self.get()) {
            Run(u->callFuncClose);
            if ((u = self.get())) u->Load();
        }
    });
    subscriptions.Listen(e.RewardReceived, [self](const std::string&, const sk::sdk::AdReward&, const AdInfo&) {
        if (AdRewarded* u = self.get()) Run(u->callFuncReward);
    });
}

void AdRewarded::Load() {
    sk::sdk::ISdk* sdk = Sdk();
    if (!sdk) return;
    if (!IsFirstLoad) {
        sdk->Ads().Load(AdFormat::Rewarded, adUnitId);
        return;
    }
    // Sits after the SDK check, so a call without an SDK does not use up the pre-bid, and before
    // LoadBid, so a call during the wait does not send a second one.
    IsFirstLoad = false;
    const sk::Settings* s = sk::Svc().settings;
    const auto request = sk::sdk::BidRequest::Video(s ? s->biddingRewardedSlotId : std::string(), 320, 480);
    sk::Ref<AdRewarded> self = this;
    // Both callbacks end in an SDK load, so a lost bid does not cost the first ad request. They
    // hold sdk as a plain pointer, which must stay valid until the answer comes.
    sdk->Bidding().LoadBid(
        request,
        [self, sdk](const sk::sdk::BidResponse& response) {
            if (AdRewarded* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Rewarded, u->adUnitId, "amazon_ad_response", response);
                sdk->Ads().Load(AdFormat::Rewarded, u->adUnitId);
            }
        },
        [self, sdk](const sk::sdk::BidError& error) {
            if (AdRewarded* u = self.get()) {
                sdk->Ads().SetLocalExtraParameter(AdFormat::Rewarded, u->adUnitId, "amazon_ad_error", error);
                sdk->Ads().Load(AdFormat::Rewarded, u->adUnitId);
            }
        });
}

bool AdRewarded::IsReady() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    return sdk && sdk->Ads().IsReady(AdFormat::Rewarded, adUnitId);
}

void AdRewarded::Show() {
    if (IsReady()) sk::Svc().sdk->Ads().Show(AdFormat::Rewarded, adUnitId);
}

// Both slots are replaced together and before Show(), so this video's events cannot run a callback
// left from an earlier one.
void AdRewarded::Show(std::function<void()> close, std::function<void()> reward) {
    callFuncClose = std::move(close);
    callFuncReward = std::move(reward);
    Show();
}

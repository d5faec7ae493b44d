/*
 * Lets scene files create ads components by name; only the manager's factory reads fields from the
 * JSON here.
 */
#include "ads/register_ads.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "ads/ad_interstitial.h"
#include "ads/ad_open_ad.h"
#include "ads/ad_rewarded.h"
#include "ads/admob_banner.h"
#include "ads/ads_manager.h"
#include "platform/scene/prefab.h"

void RegisterAdsComponents() {
    static std::once_flag once;
    // Later calls, from whatever thread, do nothing, so no name is registered twice.
    std::call_once(once, [] {
        sk::RegisterComponentType<AdsManager>("AdsManager", [](const nlohmann::json& j, sk::PrefabContext&) {
            auto m = std::make_unique<AdsManager>();
            // An absent key gives the default, but one of the wrong type throws.
            m->noAdMessagePath = j.value("noAdMessage", "");
            m->noDestroy = j.value("noDestroy", false);
            return m;
        });
        sk::RegisterPlainComponentType<AdmobBanner>("AdmobBanner");
        sk::RegisterPlainComponentType<AdInterstitial>("AdInterstitial");
        sk::RegisterPlainComponentType<AdRewarded>("AdRewarded");
        sk::RegisterPlainComponentType<AdOpenAd>("AdOpenAd");
    });
}

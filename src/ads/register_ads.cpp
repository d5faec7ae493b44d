#include "ads/register_ads.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "ads/ad_interstitial.h"
#include "ads/ad_open_ad.h"
#include "ads/ad_rewarded.h"
#include "ads/admob_banner.h"
#include "ads/ads_manager.h"
#include "platform/scene/prefab.h"

namespace {
template <class T>
void Plain(const char* name) {
    sk::RegisterComponentType<T>(name, [](const nlohmann::json&, sk::PrefabContext&) { return std::make_unique<T>(); });
}
}  // namespace

void RegisterAdsComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        sk::RegisterComponentType<AdsManager>("AdsManager", [](const nlohmann::json& j, sk::PrefabContext&) {
            auto m = std::make_unique<AdsManager>();
            m->noAdMessagePath = j.value("noAdMessage", "");
            m->noDestroy = j.value("noDestroy", false);
            return m;
        });
        Plain<AdmobBanner>("AdmobBanner");
        Plain<AdInterstitial>("AdInterstitial");
        Plain<AdRewarded>("AdRewarded");
        Plain<AdOpenAd>("AdOpenAd");
    });
}

#pragma once
// The banner at the bottom centre. The first Show() creates the banner at once, sends a
// header-bidding pre-bid (728 x 90 on a tablet, 320 x 50 otherwise) and creates it again
// with the bid's answer; the banner becomes visible 1 s after its first successful load.
// Every later Show() displays it directly. It subscribes to its SDK events once, however
// often it is created, so each paid impression is forwarded once.
#include <string>

#include "ads/ad_base.h"

class AdmobBanner : public sk::ComponentT<AdmobBanner, AdBase> {
public:
    std::string TAG = "AdmobBanner:===";
    bool hasShowed = false;    // created once
    int successCount = 0;      // successful loads so far
    bool IsFirstLoad = false;  // set once the first Show() has sent the pre-bid
    std::string bannerAdUnitId;  // from the settings when the unit wakes

    [[nodiscard]] bool IsReady() override { return true; }
    void Load() override { Show(); }
    void Show() override;
    void Hide();
    void CreateBannerAd();

protected:
    void Awake() override;
    void Start() override { Name = "AdmobBanner"; }
};

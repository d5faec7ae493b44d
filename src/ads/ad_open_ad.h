#pragma once
// The app-open unit: stands in for the interstitial when none is loaded. No pre-bid.
// It marks itself showing on its displayed event, so the ads manager never stacks an
// interstitial on an app-open ad that is on screen.
#include <functional>
#include <string>

#include "ads/ad_base.h"

class AdOpenAd : public sk::ComponentT<AdOpenAd, AdBase> {
public:
    std::string AppOpenAdUnitId;  // from the settings when the unit wakes
    std::function<void()> callFuncClose;  // run once (then cleared) when the ad is over

    void Load() override;
    [[nodiscard]] bool IsReady() override;
    // Shows a loaded ad; without one it starts a load instead.
    void Show() override;
    void Show(std::function<void()> close);

protected:
    void Awake() override;

private:
    void RunClose();
};

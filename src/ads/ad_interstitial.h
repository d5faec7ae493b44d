#pragma once
// The interstitial unit. Its very first Load() waits for a header-bidding pre-bid; every
// later load asks the SDK directly. After a show request the caller's continuation runs
// once, on whichever comes first: the hidden event, the display-failed event, or 1 s of
// frame time (callbackTime).
#include <functional>
#include <string>

#include "ads/ad_base.h"

class AdInterstitial : public sk::ComponentT<AdInterstitial, AdBase> {
public:
    std::string adUnitId;          // from the settings when the unit wakes
    bool IsFirstLoad = true;
    std::function<void()> callFuncClose;
    float callbackTime = 0;        // seconds left on the fallback timer; <= 0: idle

    void Load() override;
    [[nodiscard]] bool IsReady() override;
    void Show() override;
    void Show(std::function<void()> close);
    // Runs callFuncClose if set, then clears it.
    void TriggerCallback();

protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
};

#pragma once
// The rewarded-video unit. Its very first Load() waits for a header-bidding pre-bid
// (a 320 x 480 video slot). The two callbacks stay stored until the next
// Show(close, reward) replaces them; the reward runs only on the SDK's reward event.
#include <functional>
#include <string>

#include "ads/ad_base.h"

class AdRewarded : public sk::ComponentT<AdRewarded, AdBase> {
public:
    std::string adUnitId;  // from the settings when the unit wakes
    bool IsFirstLoad = true;
    std::function<void()> callFuncClose;
    std::function<void()> callFuncReward;

    void Load() override;
    [[nodiscard]] bool IsReady() override;
    void Show() override;
    void Show(std::function<void()> close, std::function<void()> reward);

protected:
    void Awake() override;
    void Start() override;
};

#pragma once
// The stage reward dialog opened after every group but the last: 10 coins for free or 100
// for a rewarded video (100 for free on stage 1 of level 1). Claiming pays once, refills the
// hearts, counts the coins up and, when the count-up ends, starts the next stage on the HUD.
// Fields bound at Awake under "Content": btnReward, btnNormal, btnNormalx100 (each with a
// CanvasGroup), lbClear, imageSomeCoins; coinParticles are the ParticleSystems under
// "Content/CoinParticles".
#include <vector>

#include "core/stage_reward.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"
#include "ui/dialog.h"

namespace sk {
class ParticleSystem;
}

class SmallBox : public sk::ComponentT<SmallBox, Dialog>, public StageReward {
public:
    static constexpr int kFreeCoins = 10;
    static constexpr int kVideoCoins = 100;
    static constexpr int kFirstStageCoins = 100;  // the free claim of stage 1 of level 1
    static constexpr float kHideDelay = 0.5f;     // s from a claim to the dialog closing

    sk::Ref<sk::Button> btnReward;
    sk::Ref<sk::Button> btnNormal;
    sk::Ref<sk::Button> btnNormalx100;
    sk::Ref<sk::Text> lbClear;
    sk::Ref<sk::Node> imageSomeCoins;
    std::vector<sk::Ref<sk::ParticleSystem>> coinParticles;
    int stage = 0;
    bool is1_1 = false;
    // A claim has been paid (or granted) since the dialog opened: further presses are ignored.
    bool claimed = false;

    void SetState(int _stage) override;
    using Dialog::Show;
    void Show() override;
    void HideCoin() override;
    void ShowCoin() override;
    void OnRewardPressed();
    void OnNormalPressed();
    // The free claim, under the name the level flow and its tests use.
    void OnFreePressed() { OnNormalPressed(); }
    void AddCoin(int coinNum);
    void Bind();

protected:
    void Awake() override { Bind(); }
    void OnDisable() override;

private:
    void Claim(int coinNum);
    bool bound_ = false;
    sk::RoutineHandle hide_;
    unsigned opened_ = 0;  // ends a video reward that arrives after the dialog reopened
};

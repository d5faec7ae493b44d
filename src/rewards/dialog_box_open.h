#pragma once
// The reward dialog of an opened box: a pointer sweeps at 800 units/s over seven multiplier
// zones (x2 x3 x8 x10 x8 x3 x2). The free button pays the base reward; the video button
// stops the pointer and, after a rewarded video, pays base x multiplier. A video closed
// without its reward, or no video ready, sets the pointer sweeping again with both buttons
// working. The dialog then fades out and resets the win dialog's star box. Only Show opens
// it; no flow of the game calls it. Fields bound at Awake under "Content": the marks (children
// of "Scale/Marks", left to right), "Scale/point", lbClaim, "btnReward/lbButtonCoin",
// "BaseCoin/lbBaseCoin", flyStart; the CanvasGroup on the dialog's own object.
#include <array>
#include <string>
#include <vector>

#include "platform/registry/single_instance.h"
#include "platform/scene/graphics.h"
#include "ui/dialog.h"

class DialogBoxOpen : public sk::ComponentT<DialogBoxOpen, Dialog>, public sk::SingleInstance<DialogBoxOpen> {
public:
    // The dialog of the main scene (found under the UI manager's canvas when it never woke).
    [[nodiscard]] static DialogBoxOpen* Instance();

    std::vector<sk::Ref<sk::Node>> positionTransforms;
    sk::Ref<sk::Node> point;
    sk::Ref<sk::Text> lbClaim;
    sk::Ref<sk::Text> lbButtonCoin;
    sk::Ref<sk::Text> lbBaseCoin;
    sk::Ref<sk::CanvasGroup> canvasGroup;
    float moveSpeed = 800;  // world units per second
    int moveDir = 1;
    std::array<int, 7> claims{2, 3, 8, 10, 8, 3, 2};
    bool isStop = false;
    int claim = 0;
    int baseRewardCoin = 30;
    std::string missionName;
    sk::Ref<sk::Node> flyStart;

    void Show(int _baseRewardCoin, const std::string& _missionName);
    using Dialog::Show;
    [[nodiscard]] int GetClaim() const;
    void OnRewardPressed();
    void OnNormalRewardPressed();
    void SendReward();
    void AsyncShowCoinFly(int oldCoin, int newCoin, float delay);
    void Hide(float delay);
    void Bind();

    DialogBoxOpen() = default;
    DialogBoxOpen(const DialogBoxOpen& o);
    ~DialogBoxOpen() override;

protected:
    void Awake() override { Bind(); }
    void OnEnable() override { isStop = false; }
    void Update(float dt) override;

private:
    void ResumeSweep();
    bool bound_ = false;
    bool rewardPending_ = false;  // a video was asked for and has not answered yet
};

#pragma once
// The stage reward dialog as the level controller sees it: set to the finished stage and
// opened, its coin row hidden while the gift flies in and shown as it opens. The rewards'
// dialog (SmallBox) implements it; the level reaches it through UIManager::StageRewardDialog.
class StageReward {
public:
    virtual void SetState(int stage) = 0;
    virtual void Show() = 0;
    virtual void HideCoin() = 0;
    virtual void ShowCoin() = 0;

protected:
    ~StageReward() = default;
};

#pragma once
// The stage reward dialog opened after every group but the last: claiming pays coins,
// refills the hearts and starts the next stage.
#include "shell/dialog.h"

class SmallBox : public sk::ComponentT<SmallBox, Dialog> {
public:
    static constexpr int kFreeCoins = 10;

    int stage = 0;
    sk::Ref<sk::Node> imageSomeCoins;

    void SetState(int _stage);
    using Dialog::Show;
    void Show() override;
    void HideCoin();
    void ShowCoin();
    void OnFreePressed();

protected:
    void Awake() override;
};

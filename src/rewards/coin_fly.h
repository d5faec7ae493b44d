#pragma once
// The coin count-up shown after a payment that is already stored: fifteen coins burst from
// where the reward was shown and fly one after another into the counter's coin icon, each
// arrival raising the counter. Nothing in it can be pressed; it closes 0.5 s after the last
// arrival (about 1.75 s after opening), refreshes the coin displays and runs the completion.
// Fields bound at Awake: "Content/CoinBar/target" (coin icon, parent of the arrival bursts),
// "Content/CoinBar/lbCoin", and the coin sprites, the children of "Coins".
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/registry/single_instance.h"
#include "platform/tween/tween_manager.h"
#include "ui/dialog.h"

class CoinFly : public sk::ComponentT<CoinFly, Dialog>, public sk::SingleInstance<CoinFly> {
public:
    // The dialog of the main scene (found under the UI manager's canvas when it never woke).
    [[nodiscard]] static CoinFly* Instance();

    static constexpr int kCoinCount = 15;
    static constexpr float kCloseDelay = 0.5f;  // s after the last arrival

    sk::Ref<sk::Node> target;
    sk::Ref<sk::Text> lbCoin;
    int startCoin = 0;
    int endCoin = 0;
    std::vector<sk::Ref<sk::Node>> stars;
    int arriveIndex = 0;
    std::function<void()> callFunc;

    // start and end are the balances before and after the payment; center the world point
    // the coins burst from; callFunc (may be empty) runs once when the dialog closes.
    void Show(int start, int end, sk::Vec3 center, std::function<void()> _callFunc);
    using Dialog::Show;
    // A button may be bound here; the dialog cannot be closed early.
    void OnButtonPressed() {}
    void Bind();

    CoinFly() = default;
    CoinFly(const CoinFly& o);
    ~CoinFly() override;

protected:
    void Awake() override;

private:
    void Fly(int i);
    void Arrive(sk::Node* coin);
    void Close();

    bool bound_ = false;
    unsigned showing_ = 0;  // ends arrivals and closings of an earlier showing
    std::vector<sk::TweenHandle> flights_;
};

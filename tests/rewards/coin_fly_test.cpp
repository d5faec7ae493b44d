// Coin count-up: the counter per arrival, closing, the coin displays and the completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_manager.h"
#include "platform/scene/component.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_win.h"
#include "rewards_fixture.h"

using coretest::Game;
using namespace rewardtest;

namespace {
// A coin sprite is deactivated at its arrival just before the counter is raised, so the
// counter read then is the value after the previous arrival.
class CounterAtArrival : public sk::ComponentT<CounterAtArrival> {
public:
    std::vector<std::string>* seen = nullptr;
    sk::Text* label = nullptr;

protected:
    void OnDisable() override {
        if (seen && label) seen->push_back(label->text);
    }
};

// Counter values after arrivals 1 to 15.
std::vector<std::string> CountUp(Game& g, int start, int end) {
    CoinFly& fly = Fly();
    std::vector<std::string> seen;
    for (auto& coin : fly.stars) {
        auto* probe = coin->AddComponent<CounterAtArrival>();
        probe->seen = &seen;
        probe->label = fly.lbCoin.get();
    }
    fly.Show(start, end, {540, 960, 0}, nullptr);
    g.Step(14);  // the last coins arrive 1.25 s after the opening
    seen.erase(seen.begin());  // the value before the first arrival
    seen.push_back(fly.lbCoin->text);
    return seen;
}
}  // namespace

TEST(CoinFly, CounterRisesByTruncatedShares) {
    Game g(true, FillFromBuiltContent);
    ASSERT_EQ(Fly().stars.size(), 15u);
    const std::vector<std::string> seen = CountUp(g, 100, 107);
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen[0], "100");
    EXPECT_EQ(seen[1], "100");
    EXPECT_EQ(seen[2], "101");  // trunc(3 / 15 x 7)
    EXPECT_EQ(seen[14], "107");
    EXPECT_EQ(g.haptics.lightPulses, 15);
}

TEST(CoinFly, EqualBalancesKeepTheLabel) {
    Game g(true, FillFromBuiltContent);
    for (const std::string& s : CountUp(g, 250, 250)) EXPECT_EQ(s, "250");
}

TEST(CoinFly, ClosesAfterTheLastArrivalRefreshingCoinDisplaysWithOrWithoutCompletion) {
    for (const bool withCompletion : {false, true}) {
        Game g(true, FillFromBuiltContent);
        DialogWin& win = Win();
        win.Bind();
        win.lbCoin->text = "stale";
        DataManager::SetCoin(130);
        int done = 0;
        CoinFly& fly = Fly();
        fly.Show(100, 130, {540, 960, 0}, withCompletion ? std::function<void()>([&] { ++done; }) : nullptr);
        ASSERT_TRUE(fly.node()->activeSelf());
        g.Step(17);  // 1.7 s: the last arrival was 1.25 s in
        EXPECT_TRUE(fly.node()->activeSelf());
        g.Step(1);  // 0.5 s after the last arrival
        EXPECT_FALSE(fly.node()->activeSelf());
        EXPECT_EQ(win.lbCoin->text, "130");
        EXPECT_EQ(done, withCompletion ? 1 : 0);
        g.Step(30);
        EXPECT_EQ(done, withCompletion ? 1 : 0);
    }
}

TEST(CoinFly, FlightEndsWhereTheIconIsWhenTheCoinSetsOff) {
    Game g(true, FillFromBuiltContent);
    CoinFly& fly = Fly();
    fly.Show(0, 15, {540, 960, 0}, nullptr);
    g.Step(3);  // the pop-in has ended; no coin has set off for the icon yet (0.35 s)
    sk::Node* icon = fly.target.get();
    icon->SetPosition({200, 300, 0});
    g.Step(6);  // coins 0, 5 and 10 land at 0.85 s
    sk::Node* first = fly.stars[0].get();
    EXPECT_FALSE(first->activeSelf());
    EXPECT_NEAR(first->position().x, 200, 0.5);
    EXPECT_NEAR(first->position().y, 300, 0.5);
}

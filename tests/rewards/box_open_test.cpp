// Box-opening reward: zones under the pointer, the sweep's turns, what each button pays.
#include <gtest/gtest.h>

#include "ads/advertising.h"
#include "data/data_manager.h"
#include "platform/scene/animator.h"
#include "rewards/box_progress.h"
#include "rewards/coin_fly.h"
#include "rewards/small_box.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards_fixture.h"

using coretest::Game;
using namespace rewardtest;

namespace {
float MarkX(DialogBoxOpen& d, size_t i) { return d.positionTransforms[i]->position().x; }
// Moves the pointer along the bar only: its height is kept, and x is a world coordinate like the
// one MarkX returns.
void PointAt(DialogBoxOpen& d, float x) {
    const sk::Vec3 p = d.point->position();
    d.point->SetPosition({x, p.y, 0});
}
// Opened with the pointer held still in the middle of `zone`.
DialogBoxOpen& OpenStill(Game& g, int zone, int base = 30) {
    DialogBoxOpen& d = BoxOpen();
    d.Show(base, "box");
    g.Step(6);  // past the 0.5 s pop-in, so world positions hold
    // Stops the sweep so that the pointer stays where it is put; the frame after placing it lets
    // the dialog react to the new position.
    d.moveSpeed = 0;
    const size_t z = static_cast<size_t>(zone);
    // Zone z lies between marks z and z + 1, so valid zones run from 0 to one less than the last
    // mark's index.
    PointAt(d, (MarkX(d, z) + MarkX(d, z + 1)) / 2);
    g.Step(1);
    return d;
}
}  // namespace

TEST(DialogBoxOpen, PointerOnAMarkBelongsToTheZoneOnItsRight) {
    Game g(true, FillFromBuiltContent);
    DialogBoxOpen& d = BoxOpen();
    d.Show(30, "box");
    g.Step(6);
    // Keeps the sweep out of the way while the pointer is set by hand; GetClaim works from the
    // position alone, with no frame in between.
    d.isStop = true;
    ASSERT_GE(d.positionTransforms.size(), 8u);
    // Eight marks bound seven zones, paying 2, 3, 8, 10, 8, 3 and 2 times the base. The last mark
    // has no zone to its right, so it repeats the 2.
    const int expected[8] = {2, 3, 8, 10, 8, 3, 2, 2};  // the last mark closes the last zone
    for (size_t i = 0; i < 8; ++i) {
        PointAt(d, MarkX(d, i));
        EXPECT_EQ(d.GetClaim(), expected[i]) << "mark " << i;
    }
    PointAt(d, MarkX(d, 3) + 1);
    EXPECT_EQ(d.GetClaim(), 10);
    PointAt(d, MarkX(d, 4) - 1);
    EXPECT_EQ(d.GetClaim(), 10);
}

TEST(DialogBoxOpen, SweepTurnsAtTheEndsWithoutMoving) {
    Game g(true, FillFromBuiltContent);
    DialogBoxOpen& d = BoxOpen();
    d.Show(30, "box");
    g.Step(6);
    const float last = MarkX(d, d.positionTransforms.size() - 1);
    d.moveDir = 1;
    PointAt(d, last - 10);
    g.Step(1);  // 80 units would carry it past the last mark
    // The frame that would overshoot is spent on turning: the position is kept and the direction
    // flips. The next frame moves a full 80, from last - 10 to last - 90.
    EXPECT_FLOAT_EQ(d.point->position().x, last - 10);
    EXPECT_EQ(d.moveDir, -1);
    g.Step(1);
    EXPECT_FLOAT_EQ(d.point->position().x, last - 90);
    const float first = MarkX(d, 0);
    // The direction is still -1 here, so a step of 80 from 5 units inside would pass the first
    // mark and must turn the pointer instead.
    PointAt(d, first + 5);
    g.Step(1);
    EXPECT_FLOAT_EQ(d.point->position().x, first + 5);
    EXPECT_EQ(d.moveDir, 1);
}

TEST(DialogBoxOpen, VideoPaysBaseTimesTheZoneThenResetsTheStarBox) {
    struct Case {
        int zone;
        const char* shown;
        int paid;
    };
    // With a base of 30, the middle zone pays 30 x 10 = 300 and both end zones 30 x 2 = 60.
    for (const Case c : {Case{3, "+300", 300}, Case{0, "+60", 60}, Case{6, "+60", 60}}) {
        SCOPED_TRACE(c.zone);
        Game g(true, FillFromBuiltContent);
        UseTestStrings();
        g.prefs.SetInt("coin", 5);
        DialogBoxOpen& d = OpenStill(g, c.zone);
        EXPECT_EQ(d.lbButtonCoin->text, c.shown);
        EXPECT_EQ(d.lbBaseCoin->text, "30");
        // Gives the pointer its speed back; otherwise the check that it freezes after the click
        // would pass with a pointer that couldn't move anyway.
        d.moveSpeed = 800;
        ASSERT_NE(d.node()->Find("Content/btnReward"), nullptr);
        d.node()->Find("Content/btnReward")->GetComponent<sk::Button>()->Click();
        ASSERT_EQ(g.rewarded.size(), 1u);
        const float frozen = d.point->position().x;
        g.Step(5);
        EXPECT_FLOAT_EQ(d.point->position().x, frozen);
        // Plays the video's two callbacks in order: the second of the pair grants the reward, the
        // first reports the closing. Closing after a grant must not pay again or restart the
        // sweep.
        g.rewarded[0].second();
        g.rewarded[0].first();
        EXPECT_EQ(DataManager::GetCoin(), 5 + c.paid);
        d.node()->Find("Content/btnNormal")->GetComponent<sk::Button>()->Click();  // spent
        EXPECT_EQ(DataManager::GetCoin(), 5 + c.paid);
        // After 3.2 s the dialog must still be open.
        g.Step(32);
        EXPECT_TRUE(d.node()->activeSelf());
        g.Step(2);  // 3.3 s: faded out, the star box reset
        EXPECT_FALSE(d.node()->activeSelf());
        EXPECT_EQ(Win().animator->currentState(), "resetBox");
        EXPECT_EQ(Win().boxProgress->lbProgress->text, "0/5");
    }
}

TEST(DialogBoxOpen, FreeClaimPaysTheBaseOnceWhateverThePointerShows) {
    Game g(true, FillFromBuiltContent);
    g.prefs.SetInt("coin", 5);
    DialogBoxOpen& d = OpenStill(g, 3);
    d.node()->Find("Content/btnNormal")->GetComponent<sk::Button>()->Click();
    d.node()->Find("Content/btnNormal")->GetComponent<sk::Button>()->Click();
    d.node()->Find("Content/btnReward")->GetComponent<sk::Button>()->Click();
    // 5 + 30 = 35, although the pointer rests on the tenfold zone. The first click uses up the
    // offer: the second one pays nothing and the video button requests no video.
    EXPECT_EQ(DataManager::GetCoin(), 35);
    EXPECT_TRUE(g.rewarded.empty());
    g.Step(17);
    EXPECT_TRUE(d.node()->activeSelf());
    g.Step(2);  // 1.8 s
    EXPECT_FALSE(d.node()->activeSelf());
    EXPECT_EQ(g.EffectCount("clipOpenGiftBox"), 1);
}

TEST(DialogBoxOpen, NoRewardLetsThePointerSweepAgainWithBothButtons) {
    for (const bool noVideoAtAll : {false, true}) {
        SCOPED_TRACE(noVideoAtAll);
        Game g(true, FillFromBuiltContent);
        g.prefs.SetInt("coin", 5);
        DialogBoxOpen& d = OpenStill(g, 2);
        d.moveSpeed = 800;
        // Takes the ad service away before the click, so no callback will come and the dialog must
        // recover by itself. It is put back below before the test goes on.
        if (noVideoAtAll) Advertising::StandIn(nullptr);  // the ads manager has none loaded
        d.node()->Find("Content/btnReward")->GetComponent<sk::Button>()->Click();
        if (!noVideoAtAll) {
            ASSERT_EQ(g.rewarded.size(), 1u);
            EXPECT_TRUE(d.isStop);
            g.rewarded[0].first();  // closed early
        }
        Advertising::StandIn(&g.ads);
        EXPECT_FALSE(d.isStop);
        const float x = d.point->position().x;
        g.Step(1);
        EXPECT_NE(d.point->position().x, x);
        EXPECT_EQ(DataManager::GetCoin(), 5);
        d.node()->Find("Content/btnNormal")->GetComponent<sk::Button>()->Click();
        // The earlier failed attempt must not have used up the offer: the free button still pays
        // the base, 5 + 30.
        EXPECT_EQ(DataManager::GetCoin(), 35);
    }
}

TEST(RewardDialogs, EveryFieldBindsInTheShippedScreens) {
    Game g(true, FillFromBuiltContent);
    Box().Bind();
    Win().Bind();
    Fly().Bind();
    BoxOpen().Bind();
    // A field that finds no counterpart in the screen is reported as a log line containing "bind
    // ", so one such line names the broken field.
    for (const std::string& line : g.log) EXPECT_EQ(line.find("bind "), std::string::npos) << line;
    // Lists could bind with too few entries without such a line, so their lengths are checked as
    // well; other tests index these entries directly.
    EXPECT_EQ(Fly().stars.size(), 15u);
    EXPECT_EQ(BoxOpen().positionTransforms.size(), 8u);
}

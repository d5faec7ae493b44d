// Stage reward dialog: which buttons show and when, what a claim pays, that it pays once.
#include <gtest/gtest.h>

#include <optional>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "data/data_manager.h"
#include "rewards/small_box.h"
#include "rewards_fixture.h"

using coretest::Game;
using namespace rewardtest;

namespace {
// Takes the node's position and drops z, so that places can be compared between games and handed
// to InverseTransformPoint.
sk::Vec2 Centre(const sk::Ref<sk::Button>& b) {
    const sk::Vec3 p = b->node()->position();
    return {p.x, p.y};
}
}  // namespace

// Level 1 stage 1 offers only the 100-coin button. Every other case offers the video button first
// and the free button half a second later. Times are in steps of 0.1 s, counted from OpenBox.
TEST(SmallBox, ButtonsRevealPerLevelAndStage) {
    struct Case {
        int level, stage;
        bool firstStage;
    };
    // The free choice sits at one place whichever buttons show, so a player who taps where the
    // free claim was never lands on the video button.
    std::optional<sk::Vec2> freePlace;
    // Each case boots its own game, so only freePlace carries over from one to the next.
    for (const Case c : {Case{1, 1, true}, Case{1, 2, false}, Case{2, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " stage " << c.stage);
        Game g(true, FillFromBuiltContent);
        ASSERT_TRUE(g.Load(c.level));
        OpenBox(c.stage);
        SmallBox& box = Box();
        EXPECT_EQ(box.is1_1, c.firstStage);
        EXPECT_EQ(Active(box.btnNormalx100), c.firstStage);
        EXPECT_EQ(Active(box.btnReward), !c.firstStage);
        EXPECT_EQ(Active(box.btnNormal), !c.firstStage);
        const sk::Ref<sk::Button>& first = c.firstStage ? box.btnNormalx100 : box.btnReward;
        g.Step(5);  // 0.5 s: the first button starts to fade in
        EXPECT_EQ(Alpha(first), 0);
        // 0.7 s: partway through the fade, which runs from 0.5 s to at most 1.0 s.
        g.Step(2);
        EXPECT_GT(Alpha(first), 0);
        EXPECT_LT(Alpha(first), 1);
        g.Step(3);  // 1.0 s
        EXPECT_FLOAT_EQ(Alpha(first), 1);
        const sk::Vec2 place = Centre(c.firstStage ? box.btnNormalx100 : box.btnNormal);
        // The first case sets the reference; the later ones must match it within half a unit.
        if (!freePlace) freePlace = place;
        EXPECT_NEAR(place.x, freePlace->x, 0.5f);
        EXPECT_NEAR(place.y, freePlace->y, 0.5f);
        if (!c.firstStage) {
            const sk::Rect video = box.btnReward->node()->rect();
            // The rect is in the button's own space, so the remembered place is converted before
            // the test for containment.
            const sk::Vec2 local = box.btnReward->node()->InverseTransformPoint(*freePlace);
            EXPECT_FALSE(video.Contains(local)) << "the free claim's place is on the video button";
        }

        if (!c.firstStage) {
            EXPECT_EQ(Alpha(box.btnNormal), 0);  // the free button follows the video button
            // 1.2 s is partway through the second fade, and 1.5 s below is its end.
            g.Step(2);
            EXPECT_GT(Alpha(box.btnNormal), 0);
            g.Step(3);
            EXPECT_FLOAT_EQ(Alpha(box.btnNormal), 1);
        }
    }
}

// The gift_box_content text of the test table holds "xxxx" twice, so replacing just the first one
// would leave "(xxxx)" at the end.
TEST(SmallBox, StageNumberFillsEveryPlaceholder) {
    Game g(true, FillFromBuiltContent);
    UseTestStrings();
    ASSERT_TRUE(g.Load(2));
    OpenBox(3);
    EXPECT_EQ(Box().lbClear->text, "Stage 3 cleared! (3)");
}

// The free claim pays 10 coins in level 2 (95 to 105) and 100 in the first stage of level 1 (0 to
// 100). Both cases end with enough coins for the magnifier to show its coin badge instead of the
// video one.
TEST(SmallBox, FreeClaimPaysOnceRefillsHeartsAndTheMagnifierFollowsOnClose) {
    struct Case {
        int level, coinsBefore, coinsAfter;
    };
    for (const Case c : {Case{2, 95, 105}, Case{1, 0, 100}}) {
        SCOPED_TRACE(c.level);
        Game g(true, FillFromBuiltContent);
        g.prefs.SetInt("coin", c.coinsBefore);
        ASSERT_TRUE(g.Load(c.level));
        GameMenu* menu = GameMenu::Instance();
        // The badge is brought in line with the starting coins, so a later change can only come
        // from the claim.
        menu->RefreshMag();
        // Below the maximum, so that the refill shows.
        g.gm().HP = 2;
        OpenBox(1);
        // 1.5 s, when both buttons have faded in.
        g.Step(15);
        SmallBox& box = Box();
        const sk::Ref<sk::Button>& free = box.is1_1 ? box.btnNormalx100 : box.btnNormal;
        // A second click on the free button and one on the video button must change nothing: the
        // first claim uses up the whole dialog.
        free->Click();
        free->Click();
        if (Active(box.btnReward)) box.btnReward->Click();
        EXPECT_EQ(DataManager::GetCoin(), c.coinsAfter);
        EXPECT_TRUE(g.rewarded.empty());  // the video button was spent too
        EXPECT_EQ(g.gm().HP, g.gm().MaxHP);
        if (c.coinsBefore == 95) {
            EXPECT_TRUE(menu->imageAD->activeSelf());  // still the video badge while open
        }
        g.Step(5);  // 0.5 s after the claim
        EXPECT_FALSE(box.node()->activeSelf());
        EXPECT_FALSE(menu->imageAD->activeSelf());
        EXPECT_TRUE(menu->imageCoin->activeSelf());
        // Three more seconds cover anything still running after the close, which must not pay a
        // second time.
        g.Step(30);
        EXPECT_EQ(DataManager::GetCoin(), c.coinsAfter);
    }
}

// Each entry in g.rewarded is a pair of callbacks for one requested video: first reports that it
// closed, second that the reward was earned.
TEST(SmallBox, VideoClosedEarlyPaysNothingAndKeepsBothButtons) {
    Game g(true, FillFromBuiltContent);
    g.prefs.SetInt("coin", 40);
    ASSERT_TRUE(g.Load(2));
    OpenBox(1);
    g.Step(15);
    SmallBox& box = Box();
    box.btnReward->Click();
    ASSERT_EQ(g.rewarded.size(), 1u);
    g.rewarded[0].first();  // closed without the reward
    g.Step(10);
    EXPECT_TRUE(box.node()->activeSelf());
    EXPECT_EQ(DataManager::GetCoin(), 40);

    // A second request shows that the early close left the video button usable.
    box.btnReward->Click();
    ASSERT_EQ(g.rewarded.size(), 2u);
    g.rewarded[1].second();
    g.rewarded[1].second();  // a reward reported twice still pays once
    g.rewarded[1].first();
    // Neither the late close report nor the free button adds anything: 40 coins plus 100 for the
    // video make 140.
    box.btnNormal->Click();
    EXPECT_EQ(DataManager::GetCoin(), 140);
    g.Step(5);
    EXPECT_FALSE(box.node()->activeSelf());
}

// Plays the first group for real instead of calling OpenBox, so the game logic opens the dialog
// and moves on after the claim.
TEST(SmallBox, NextStageStartsWhenTheCoinsHaveCountedUp) {
    Game g(true, FillFromBuiltContent);
    ASSERT_TRUE(g.Load(2));
    for (int i = 1; i <= 3; ++i) {
        g.Tap(g.ItemScreen(1, i));
        g.Step(5);
    }
    // Four seconds for the dialog to appear after the third item.
    g.Step(40);
    ASSERT_TRUE(Box().node()->activeSelf());
    Box().btnNormal->Click();
    // Three seconds for the coins to fly and count up; by then group 2 is current and touches are
    // accepted again.
    g.Step(30);
    EXPECT_EQ(DataManager::GetCoin(), 10);
    EXPECT_EQ(g.gm().currentGroup, 2);
    EXPECT_FALSE(g.gm().CanNotTouch());
}

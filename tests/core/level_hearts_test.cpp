// Hearts, losing and revival through the lose dialog.
#include <gtest/gtest.h>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "game_fixture/fixture.h"
#include "shell/main_menu.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
DialogLose* Lose() { return UIManager::Instance()->dialogLose.get(); }

// Taps a spot of the picture that holds no item, with a frame after each tap so that every miss is
// handled by itself.
void Miss(Game& g, int times) {
    for (int i = 0; i < times; ++i) {
        g.Tap({700, 850});
        g.Step();
    }
}
}  // namespace

TEST(Hearts, TheFifthMissLosesAndTheDialogShowsSixTenthsOfASecondLater) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    Miss(g, 4);
    EXPECT_EQ(g.gm().HP, 1);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
    // The last miss is sent as a separate press and release, so the delay can be counted from the
    // release. Five frames later (0.5 s) the dialog is still closed, and the sixth (0.6 s) opens
    // it.
    g.StepInput({{0, {700, 850}, {700, 850}, {}, sk::TouchPhase::Began}});
    g.StepInput({{0, {700, 850}, {700, 850}, {}, sk::TouchPhase::Ended}});
    EXPECT_EQ(g.gm().HP, 0);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_LOSE);
    g.Step(5);
    EXPECT_FALSE(Lose()->node()->activeSelf());
    g.Step(1);
    EXPECT_TRUE(Lose()->node()->activeSelf());
    // The free mark belongs to level 1, so level 2 does not show it.
    EXPECT_FALSE(Lose()->imageFree->activeSelf());
    // Lost: taps count for nothing.
    Miss(g, 1);
    // The sixth tap takes no heart and is not counted as a click either, so hearts stay at 0 and
    // clicks at 5.
    EXPECT_EQ(g.gm().HP, 0);
    EXPECT_EQ(g.gm().clickCount, 5);
}

TEST(Hearts, ContinuingOnLevelOneIsFreeAndARevivalGivesExactlyOneHeart) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    Miss(g, 5);
    // 0.8 s, past the dialog's 0.6 s delay.
    g.Step(8);
    ASSERT_TRUE(Lose()->node()->activeSelf());
    EXPECT_TRUE(Lose()->imageFree->activeSelf());
    Lose()->OnContinuePressed();
    EXPECT_TRUE(g.rewarded.empty());
    EXPECT_FALSE(Lose()->node()->activeSelf());
    EXPECT_EQ(g.gm().HP, 1);
    EXPECT_EQ(g.gm().reviveCount, 1);
    // A revival gives one heart, so a single miss loses again. The dialog then offers a second
    // revival, which raises the count to 2.
    Miss(g, 1);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_LOSE);
    g.Step(8);
    Lose()->OnContinuePressed();
    EXPECT_EQ(g.gm().reviveCount, 2);
}

TEST(Hearts, ContinuingElsewhereNeedsACompletedRewardedVideo) {
    Game g;
    ASSERT_TRUE(g.Load(3));
    Miss(g, 5);
    g.Step(8);
    Lose()->OnContinuePressed();
    ASSERT_EQ(g.rewarded.size(), 1u);
    // Each request is a pair of callbacks: first for a video closed without the reward, second for
    // one that earned it. Only the second revives. Asking again adds a new entry, hence index 1
    // further down.
    g.rewarded[0].first();  // closed without the reward
    EXPECT_TRUE(Lose()->node()->activeSelf());
    EXPECT_EQ(g.gm().gameState, GameState::GAME_LOSE);
    Lose()->OnContinuePressed();
    ASSERT_EQ(g.rewarded.size(), 2u);
    g.rewarded[1].second();
    EXPECT_FALSE(Lose()->node()->activeSelf());
    EXPECT_EQ(g.gm().HP, 1);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
}

TEST(Hearts, LeavingBeforeTheDialogOpensKeepsItClosed) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    Miss(g, 5);
    // The fifth miss has started the delay but not yet opened the dialog. The ten frames after
    // going home run past that moment, so a leftover timer would show itself.
    UIManager::Instance()->BackHome();
    g.Step(10);
    EXPECT_FALSE(Lose()->node()->activeSelf());
}

TEST(Hearts, CloseGoesHomeAndClearsTheLevel) {
    Game g;
    g.prefs.SetInt("gameGroup", 2);
    ASSERT_TRUE(g.Load(2));
    Miss(g, 5);
    g.Step(8);
    Lose()->OnClosePressed();
    EXPECT_EQ(g.gm().currentLevel, -1);
    // The default given here is 1, so the check holds whether the key was erased or set back to 1.
    EXPECT_EQ(g.prefs.GetInt("gameGroup", 1), 1);
    EXPECT_TRUE(UIManager::Instance()->mainMenu->activeSelf());
}

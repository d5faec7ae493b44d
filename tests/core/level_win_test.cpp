// The win: unlocking, the win sequence's timing, fireworks, interstitial pacing, rating.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "platform/assets/asset_loader.h"
#include "rewards/dialog_win.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
// Counts just the active effects, so a rocket that has been returned drops out of the number.
int Rockets(Game& g) {
    int n = 0;
    for (const auto& c : g.SceneNode("Canvas/TutorialRoot")->children())
        if (c->name == "Effect" && c->activeSelf()) ++n;
    return n;
}

// Plays the last group of `level` and returns once Win has run (the frame of the win).
void WinLevel(Game& g, int level) {
    // The stored group is read when the level loads, so it must be set before Load; three finds
    // are then enough to win.
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(level));
    g.Tap(g.ItemScreen(3, 1));
    g.Tap(g.ItemScreen(3, 2));
    g.Step(2);
    g.Tap(g.ItemScreen(3, 3));
    // Steps singly and stops at the win, because the callers count their times from that very
    // frame. A failed assertion here leaves this helper alone, not the calling test.
    for (int i = 0; i < 5 && g.gm().gameState != GameState::GAME_WIN; ++i) g.Step();
    ASSERT_EQ(g.gm().gameState, GameState::GAME_WIN);
}
}  // namespace

TEST(Win, SequenceTimingFireworksInterstitialAndRating) {
    struct Case {
        int completedBefore;
        bool interstitial;
        bool rating;
    };
    // The three cases are the first, second and third win: the second brings the rating dialog,
    // the third the interstitial.
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.completedBefore);
        Game g(true, [&](Game& game) {
            game.prefs.SetInt("completeCount", c.completedBefore);
            bool done = false;
            // The prefab is loaded beforehand so that loading time cannot shift the moment the
            // rating dialog appears.
            game.loader->PreloadResources({"Prefabs/DialogRate"}, [&](bool) { done = true; });
            EXPECT_TRUE(game.PumpUntil([&] { return done; }));
        });
        WinLevel(g, 2);
        // Interstitials asked for before the win are subtracted, so just those of the sequence
        // count.
        const int interstitialsAtWin = g.interstitials;
        EXPECT_EQ(DataManager::GetCompleteCount(), c.completedBefore + 1);
        // A step is 0.1 s, so this is 2.6 s after the win, one frame before the first rocket.
        g.Step(26);
        EXPECT_EQ(Rockets(g), 0);
        g.Step(1);  // 2.7 s: the first rocket
        EXPECT_EQ(Rockets(g), 1);
        g.Step(10);  // 3.7 s: the sixth, none returned yet
        EXPECT_EQ(Rockets(g), 6);
        g.Step(10);  // 4.7 s: the interstitial is asked for from the third win on
        EXPECT_EQ(g.interstitials - interstitialsAtWin, c.interstitial ? 1 : 0);
        DialogWin* win = UIManager::Instance()->dialogWin.get();
        g.Step(9);
        EXPECT_FALSE(win->node()->activeSelf());
        g.Step(1);  // 5.7 s: the win dialog with the picture's copy
        ASSERT_TRUE(win->node()->activeSelf());
        ASSERT_NE(win->screenShot.get(), nullptr);
        EXPECT_EQ(win->screenShot->name, "screenShot");
        // The copy stands in for the level, which is hidden by now.
        EXPECT_FALSE(g.gm().levelClone->activeSelf());
        g.Step(29);
        EXPECT_EQ(g.SceneNode("Canvas/DialogRate"), nullptr);
        g.Step(1);  // 3 s after the win dialog
        EXPECT_EQ(g.SceneNode("Canvas/DialogRate") != nullptr, c.rating);
        EXPECT_EQ(Rockets(g), 0);
    }
}

TEST(Win, TheUnlockedLevelNeverDecreases) {
    struct Case {
        int level, unlockedBefore, unlockedAfter;
    };
    // Winning level n unlocks n + 1 unless more is unlocked already: level 1 leaves 5 alone, and
    // level 2 lifts 1 straight to 3.
    for (const Case c : {Case{1, 5, 5}, Case{4, 4, 5}, Case{2, 1, 3}}) {
        Game g;
        g.prefs.SetInt("theme_0_unlockec_level", c.unlockedBefore);
        WinLevel(g, c.level);
        EXPECT_EQ(DataManager::GetUnlockedLevel(0), c.unlockedAfter) << c.level;
        // WinLevel stored group 3, so reading 1 shows that the win reset it for the next level.
        EXPECT_EQ(DataManager::GetGameGroup(), 1);
    }
}

TEST(Win, LeavingDuringTheSequenceShowsNoWinDialog) {
    Game g;
    WinLevel(g, 2);
    // Home is pressed 2 s into the sequence; 60 more steps go well past 5.7 s, when the dialog
    // would have opened.
    g.Step(20);
    UIManager::Instance()->BackHome();
    g.Step(60);
    EXPECT_FALSE(UIManager::Instance()->dialogWin->node()->activeSelf());
    EXPECT_EQ(g.SceneNode("Canvas/screenShot"), nullptr);
}

TEST(Win, TheWinDialogPlaysOnToTheNextLevel) {
    Game g;
    WinLevel(g, 2);
    // Six seconds, just past the dialog's opening at 5.7 s.
    g.Step(60);
    UIManager::Instance()->dialogWin->OnPlayPressed();
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
    EXPECT_EQ(g.gm().currentLevel, 3);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
}

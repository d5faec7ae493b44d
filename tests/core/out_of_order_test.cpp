// Playing out of order: pressing early, leaving in the middle of a sequence, losing inside an
// animation's window. Each case here was a way to break a level, a reward or the star ledger.
#include <gtest/gtest.h>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "core/hud/game_menu.h"
#include "platform/scene/graphics.h"
#include "rewards/box_progress.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/main_menu.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
constexpr sk::Vec2 kEmpty{700, 850};  // on the picture, on no item

UIManager& Ui() { return *UIManager::Instance(); }

// A tap at the centre of a button, as a finger would press it.
void Press(Game& g, sk::Node* button) {
    ASSERT_NE(button, nullptr);
    g.Tap(button->TransformPoint(button->rect().center()));
}

void FindGroup(Game& g, int group) {
    for (int i = 1; i <= 3; ++i) {
        g.Tap(g.ItemScreen(group, i));
        g.Step(2);
    }
}

// Plays `level` from its last group up to the frame of the win.
void WinFromLastGroup(Game& g, int level) {
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(level));
    FindGroup(g, 3);
    for (int i = 0; i < 10 && g.gm().gameState != GameState::GAME_WIN; ++i) g.Step();
    ASSERT_EQ(g.gm().gameState, GameState::GAME_WIN);
}

bool Open(const sk::Component* c) { return c && c->node()->activeInHierarchy(); }
}  // namespace

// Losing inside the 1.7 s stage-icon sequence at the start of a level: the sequence must not
// put the lost level back into play, so a paid revival still revives.
TEST(OutOfOrder, ALossWhileTheStageIconsFlyCanStillBeRevived) {
    Game g;
    ASSERT_TRUE(g.Load(2, 0));
    for (int i = 0; i < 7 && g.gm().HP > 0; ++i) g.Tap(kEmpty);  // five misses in 1.0 to 1.4 s
    ASSERT_EQ(g.gm().gameState, GameState::GAME_LOSE) << "hearts " << g.gm().HP << ", clicks " << g.gm().clickCount;
    g.Step(10);  // the sequence ends at 1.7 s; the lose dialog is up
    EXPECT_EQ(g.gm().gameState, GameState::GAME_LOSE);
    ASSERT_TRUE(Open(Ui().dialogLose.get()));
    Ui().dialogLose->OnContinuePressed();
    ASSERT_EQ(g.rewarded.size(), 1u);
    g.rewarded[0].second();  // the video was watched to its end
    EXPECT_FALSE(Open(Ui().dialogLose.get()));
    EXPECT_EQ(g.gm().HP, 1);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
}

// Play on the win dialog is invisible until the star has landed; pressing where it is, at
// any moment, must never start the next level with a hidden HUD or without the star.
TEST(OutOfOrder, PlayPressedAtAnyMomentOfTheWinDialogLeavesTheNextLevelWhole) {
    for (int early : {1, 10, 25, 60}) {
        SCOPED_TRACE(early);
        Game g;
        WinFromLastGroup(g, 2);
        DialogWin* win = Ui().dialogWin.get();
        for (int i = 0; i < 80 && !Open(win); ++i) g.Step();
        ASSERT_TRUE(Open(win));
        g.Step(early);
        Press(g, win->btnPlay->node());
        // A press that was refused is made again once the button shows.
        for (int i = 0; i < 80 && g.gm().currentLevel == 2; ++i) {
            g.Step(5);
            if (Open(win) && win->btnPlay->node()->activeInHierarchy() && win->btnPlay->node()->GetComponent<sk::CanvasGroup>()->alpha >= 1)
                Press(g, win->btnPlay->node());
        }
        g.Step(12);  // the load's 1 s wait
        ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
        g.Step(30);
        EXPECT_EQ(g.gm().currentLevel, 3);
        EXPECT_FLOAT_EQ(GameMenu::Instance()->canvasGroup->alpha, 1);
        EXPECT_FLOAT_EQ(g.gm().levelRootCanvasGroup->alpha, 1);
        EXPECT_EQ(DataManager::GetStar(), 1);
    }
}

// The star belongs to the win: it is stored when the level is won, whatever the player does
// (or the process suffers) before the win dialog's star lands.
TEST(OutOfOrder, AWonLevelsStarIsStoredWithTheWin) {
    enum class Leave { Nothing, HomeInTheHud, HomeOnTheDialog };
    for (Leave leave : {Leave::Nothing, Leave::HomeInTheHud, Leave::HomeOnTheDialog}) {
        SCOPED_TRACE(static_cast<int>(leave));
        Game g;
        WinFromLastGroup(g, 2);
        // Stored in the frame of the win, with the count of won levels.
        EXPECT_EQ(DataManager::GetStar(), 1);
        EXPECT_EQ(DataManager::GetCompleteCount(), 1);
        if (leave == Leave::HomeInTheHud) {
            g.Step(20);
            Ui().BackHome();
        } else if (leave == Leave::HomeOnTheDialog) {
            for (int i = 0; i < 80 && !Open(Ui().dialogWin.get()); ++i) g.Step();
            g.Step(2);
            Ui().dialogWin->OnHomePressed();
        }
        g.Step(100);
        EXPECT_EQ(DataManager::GetStar(), 1);
        EXPECT_EQ(DataManager::GetBoxOpenCount(), 0);
    }
}

// The win dialog shows the box as it was before the win and animates the stored star into it;
// a box filled by this win still opens.
TEST(OutOfOrder, TheWinDialogAnimatesTheStoredStar) {
    Game g(true, [](Game& game) {
        game.prefs.SetInt("star", 2);
        game.prefs.SetInt("completeCount", 2);
    });
    WinFromLastGroup(g, 3);
    EXPECT_EQ(DataManager::GetStar(), 0);
    EXPECT_EQ(DataManager::GetBoxOpenCount(), 1);
    DialogWin* win = Ui().dialogWin.get();
    for (int i = 0; i < 80 && !Open(win); ++i) g.Step();
    ASSERT_TRUE(Open(win));
    sk::Text* label = win->boxProgress->lbProgress.get();
    EXPECT_EQ(label->text, "2/3");
    g.Step(40);  // landed
    EXPECT_EQ(label->text, "3/3");
    EXPECT_FALSE(win->btnPlay->node()->activeSelf());  // the box reward comes first
    EXPECT_EQ(DataManager::GetStar(), 0);
    EXPECT_EQ(DataManager::GetBoxOpenCount(), 1);
}

// Leaving while the stage gift flies to the middle of the screen: no stage reward opens over
// the home screen, and nothing is paid.
TEST(OutOfOrder, LeavingWhileTheGiftFliesOpensNoStageReward) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    const int coins = DataManager::GetCoin();
    FindGroup(g, 1);
    for (int i = 0; i < 40 && !g.SceneNode("Canvas/GiftIconEnd"); ++i) g.Step();
    ASSERT_NE(g.SceneNode("Canvas/GiftIconEnd"), nullptr);  // the gift's copy is on its way
    ASSERT_FALSE(Open(Ui().smallBox.get()));
    Ui().BackHome();
    g.Step(30);
    EXPECT_FALSE(Open(Ui().smallBox.get()));
    EXPECT_TRUE(Open(MainMenu::Instance()));
    EXPECT_EQ(g.SceneNode("Canvas/GiftIconEnd"), nullptr);
    EXPECT_EQ(DataManager::GetCoin(), coins);
}

// A stage reward that pays and the group it finished are stored together: a restart after
// the claim (a kill during the count-up) resumes at the next group and cannot pay twice.
TEST(OutOfOrder, AClaimIsStoredWithTheGroupItFinished) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    FindGroup(g, 1);
    for (int i = 0; i < 40 && !Open(Ui().smallBox.get()); ++i) g.Step();
    ASSERT_TRUE(Open(Ui().smallBox.get()));
    g.Step(12);
    const int before = DataManager::GetCoin();
    Ui().smallBox->OnNormalPressed();
    // The very frame of the claim, long before the count-up ends.
    EXPECT_EQ(DataManager::GetCoin(), before + 10);
    EXPECT_EQ(DataManager::GetGameGroup(), 2);
}

// The magnifier charges once per hint, however often it is pressed while the target circle
// is still on its way.
TEST(OutOfOrder, TwoMagnifierPressesBeforeTheCircleLoadsChargeOnce) {
    Game g(true, [](Game& game) { game.prefs.SetInt("coin", 300); });
    ASSERT_TRUE(g.Load(2));
    GameMenu::Instance()->OnAdPressed();
    GameMenu::Instance()->OnAdPressed();
    EXPECT_EQ(DataManager::GetCoin(), 200);
    EXPECT_EQ(g.gm().magUseCount, 1);
    g.Step(20);
    GameMenu::Instance()->OnAdPressed();  // the circle shows: a press only glides to it
    EXPECT_EQ(DataManager::GetCoin(), 200);
    EXPECT_EQ(g.gm().magUseCount, 1);
}

// Losing the last heart in the half second a partly revealed last item takes to fill in must
// not leave a level whose every item is found but which never ends.
TEST(OutOfOrder, AMissWhileTheLastItemFillsInCannotMakeTheLevelUnwinnable) {
    Game g;
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(2));
    g.Tap(g.ItemScreen(3, 1));
    g.Step(2);
    g.Tap(g.ItemScreen(3, 2));
    g.Step(20);
    g.gm().HP = 1;
    g.FindItem(3, 3)->itemImage->fillAmount = 0.4f;
    g.Tap(g.ItemScreen(3, 3));
    g.Tap(kEmpty);
    g.Step(10);
    if (Open(Ui().dialogLose.get())) {
        Ui().dialogLose->OnContinuePressed();
        ASSERT_EQ(g.rewarded.size(), 1u);
        g.rewarded[0].second();
    }
    g.Step(20);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_WIN);
}

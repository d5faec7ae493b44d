// Groups and the in-level save: refill of the strip, stage completion, resume, home, retry.
#include <gtest/gtest.h>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "rewards/small_box.h"
#include "telemetry/ls_event_manager.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
SmallBox* Box() { return UIManager::Instance()->smallBox.get(); }

// Expects three items in the group. The five frames after each tap give that find half a second
// before the next one.
void FindAll(Game& g, int group) {
    for (int i = 1; i <= 3; ++i) {
        g.Tap(g.ItemScreen(group, i));
        g.Step(5);
    }
}
}  // namespace

TEST(Groups, LastTwoItemsLandingTogetherCompleteTheStageOnce) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    g.AddTelemetry();
    // The first item is collected on its own and given 3 s to finish, so only the last two can
    // arrive together.
    g.Tap(g.ItemScreen(1, 1));
    g.Step(30);
    // The stage icon's landing at level start has played its own star sound by now.
    const int starDownsBefore = g.EffectCount("clipStar_down");
    // Partly revealed items wait 0.5 s for their fill before they fly, so both finds are
    // complete by the time the first one's collection step runs.
    g.FindItem(1, 2)->itemImage->fillAmount = 0.5f;
    // Both items get the same fill, so they wait equally long, and the two taps below come with no
    // extra steps between them.
    g.FindItem(1, 3)->itemImage->fillAmount = 0.5f;
    g.Tap(g.ItemScreen(1, 2));
    g.Tap(g.ItemScreen(1, 3));
    g.Step(40);
    // Both landings see a complete group, yet the star sound, the gift's flight and the telemetry
    // post must each happen once.
    EXPECT_EQ(g.EffectCount("clipStar_down"), starDownsBefore + 1);
    EXPECT_EQ(g.EffectCount("clipBoxFly"), 1);
    EXPECT_EQ(g.Posts(LSEventManager::kBoutPath), 1);
    ASSERT_TRUE(Box()->node()->activeSelf());
    EXPECT_EQ(Box()->stage, 1);
    EXPECT_TRUE(g.gm().CanNotTouch());  // nothing of group 1 is left in the picture
}

TEST(Groups, TakingTheRewardRefillsHeartsAdvancesSavesAndFillsTheStrip) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    // Without a lost heart the refill to five would not show.
    g.Tap({700, 850});  // a miss: four hearts
    g.Step(2);
    FindAll(g, 1);
    g.Step(40);
    ASSERT_TRUE(Box()->node()->activeSelf());
    EXPECT_EQ(g.gm().GetProgressText(), "3/3");
    Box()->OnFreePressed();
    // Hearts and coins are checked before any frame is stepped, so the claim grants them at once.
    // The next group is checked only after 20 more frames.
    EXPECT_EQ(g.gm().HP, 5);
    // The first stage of level 1 offers only the free claim, worth 100 coins.
    EXPECT_EQ(DataManager::GetCoin(), 100);
    g.Step(20);
    EXPECT_EQ(g.gm().currentGroup, 2);
    // The save moves on together with the running game, so leaving now would resume at group 2.
    EXPECT_EQ(DataManager::GetGameGroup(), 2);
    GameMenu* menu = GameMenu::Instance();
    // Strip slots count from 0 and items from 1, so slot 0 shows item 1 of group 2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->uiItems[static_cast<size_t>(i)]->sprite(), g.FindItem(2, i + 1)->menuIcon.get());
    EXPECT_EQ(g.gm().GetProgressText(), "0/3");
    EXPECT_FALSE(g.gm().CanNotTouch());
}

TEST(Groups, TheLastGroupWinsWithoutAGiftOrReward) {
    Game g;
    // Resuming at the last of the three groups spares playing the first two.
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(1));
    FindAll(g, 3);
    g.Step(40);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_WIN);
    EXPECT_EQ(g.EffectCount("clipBoxFly"), 0);
    EXPECT_FALSE(Box()->node()->activeSelf());
    // With no save the group reads as 1, the same value a fresh level starts from.
    EXPECT_EQ(DataManager::GetGameGroup(), 1);  // a win clears the save
}

TEST(Save, ResumeStartsAtTheSavedGroupWithEarlierGroupsGoneAndFullHearts) {
    Game g;
    // The group, the revivals and the magnifier uses come back from the prefs. Hearts do not: the
    // level starts with five.
    g.prefs.SetInt("gameGroup", 2);
    g.prefs.SetInt("reviveCount", 3);
    g.prefs.SetInt("magUseCount", 2);
    ASSERT_TRUE(g.Load(1));
    GameManager& gm = g.gm();
    EXPECT_EQ(gm.currentGroup, 2);
    EXPECT_EQ(gm.reviveCount, 3);
    EXPECT_EQ(gm.magUseCount, 2);
    EXPECT_EQ(gm.HP, 5);
    for (int i = 1; i <= 3; ++i) {
        // Items of earlier groups count as collected and are hidden, so they cannot be tapped or
        // listed again.
        EXPECT_TRUE(g.FindItem(1, i)->isCollected);
        EXPECT_FALSE(g.FindItem(1, i)->node()->activeSelf());
    }
    EXPECT_EQ(GameMenu::Instance()->uiItems[0]->sprite(), g.FindItem(2, 1)->menuIcon.get());
    // The collected count covers the whole level, so the three items of group 1 are in it, while
    // the progress text covers only the current group and starts at 0/3.
    EXPECT_EQ(gm.GetCollectedCount(), 3);
    EXPECT_EQ(gm.GetProgressText(), "0/3");
}

TEST(Save, ASavedGroupTheLevelLacksStartsAtGroupOne) {
    Game g;
    // The level has three groups, so a saved 7 points to nothing. Kept as it is, it would leave no
    // item to find.
    g.prefs.SetInt("gameGroup", 7);
    ASSERT_TRUE(g.Load(1));
    EXPECT_EQ(g.gm().currentGroup, 1);
    EXPECT_FALSE(g.gm().CanNotTouch());
    EXPECT_EQ(g.gm().GetProgress(), 0.0f);
}

TEST(Save, HomeClearsTheSaveRetryKeepsIt) {
    Game g;
    g.prefs.SetInt("gameGroup", 2);
    ASSERT_TRUE(g.Load(2));
    // Five misses use up all five hearts.
    for (int i = 0; i < 5; ++i) {
        g.Tap({700, 850});
        g.Step(2);
    }
    ASSERT_EQ(g.gm().gameState, GameState::GAME_LOSE);
    // One second, past the 0.6 s the dialog waits after the loss.
    g.Step(10);
    DialogLose* lose = UIManager::Instance()->dialogLose.get();
    ASSERT_TRUE(lose->node()->activeSelf());
    lose->OnRetryPressed();
    // These frames come before the wait because a wait on isLoading alone would end at once if the
    // reload had not begun.
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
    g.Step(5);
    EXPECT_EQ(g.gm().currentLevel, 2);
    // Retry reloads the level from the save, so group 2 is kept while the hearts are full again.
    EXPECT_EQ(g.gm().currentGroup, 2);
    EXPECT_EQ(g.gm().HP, 5);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
    UIManager::Instance()->BackHome();
    // Going home resets the saved group and unloads the level: currentLevel becomes -1 and the
    // item list is emptied. Loading level 2 again therefore starts at group 1.
    EXPECT_EQ(DataManager::GetGameGroup(), 1);
    EXPECT_EQ(g.gm().currentLevel, -1);
    EXPECT_TRUE(g.gm().items.empty());
    ASSERT_TRUE(g.Load(2));
    EXPECT_EQ(g.gm().currentGroup, 1);
}

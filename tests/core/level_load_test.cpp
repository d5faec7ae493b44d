// Level set-up and loading through the headless game: fit, hearts, items, caches, failures.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/item.h"
#include "data/data_manager.h"
#include "fixture.h"
#include "hud/game_menu.h"
#include "hud/ui_item.h"
#include "i18n/translate.h"
#include "shell/ui_manager.h"

using coretest::Game;

TEST(LevelLoad, SetUpBuildsSortedItemsFitsPictureAndShowsTheHud) {
    Game g;
    ASSERT_TRUE(g.Load(6));
    GameManager& gm = g.gm();
    EXPECT_EQ(gm.currentLevel, 6);
    EXPECT_EQ(gm.currentRealLevel, 6);
    EXPECT_EQ(gm.HP, 5);
    EXPECT_FLOAT_EQ(gm.levelScale, 1.0f);
    ASSERT_EQ(gm.items.size(), 8u);
    // Element order was (2,1), (1,2), (1,1)...; the list is by group, then index.
    EXPECT_EQ(gm.items[0]->group * 10 + gm.items[0]->indexInGroup, 11);
    EXPECT_EQ(gm.items[1]->group * 10 + gm.items[1]->indexInGroup, 12);
    EXPECT_EQ(gm.items[2]->group * 10 + gm.items[2]->indexInGroup, 21);
    EXPECT_EQ(gm.ItemNumInGroup(1), 2);
    EXPECT_EQ(gm.GroupCount(), 3);
    EXPECT_EQ(gm.picktureName, "items");
    EXPECT_TRUE(g.Logged("itemNumInGroup: 2=>3"));
    // Icons only supply sprites; the strip shows the first three uncollected items.
    EXPECT_FALSE(g.SceneNode("Canvas/LevelRoot/LevelViewArea/level_cleanup_6/level_cleanup_6_bg/cleanup_6_1_1_ui")->activeSelf());
    GameMenu* menu = GameMenu::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->node()->activeInHierarchy());
    EXPECT_EQ(menu->uiItems[2]->sprite(), g.FindItem(2, 1)->menuIcon);
    EXPECT_EQ(menu->lbHP->text, "5");
    EXPECT_EQ(gm.GetProgressText(), "0/2");
}

// Level set-up and loading through the headless game: fit, hearts, items, caches, failures.
#include <gtest/gtest.h>

#include <fstream>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "core/translate.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "platform/scene/draw_list.h"
#include "support/uploading_sink.h"
#include "ui/ui_manager.h"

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
    // Group and index are packed into one number for comparison: 12 is group 1, index 2, and 21 is
    // group 2, index 1.
    EXPECT_EQ(gm.items[1]->group * 10 + gm.items[1]->indexInGroup, 12);
    EXPECT_EQ(gm.items[2]->group * 10 + gm.items[2]->indexInGroup, 21);
    EXPECT_EQ(gm.ItemNumInGroup(1), 2);
    EXPECT_EQ(gm.GroupCount(), 3);
    EXPECT_EQ(gm.picktureName, "items");
    // The log line reads group 2 => 3 items. With two in group 1, three are left for group 3 out
    // of the eight.
    EXPECT_TRUE(g.Logged("itemNumInGroup: 2=>3"));
    // Icons only supply sprites; the strip shows the first three uncollected items.
    EXPECT_FALSE(g.SceneNode("Canvas/LevelRoot/LevelViewArea/level_cleanup_6/level_cleanup_6_bg/cleanup_6_1_1_ui")->activeSelf());
    GameMenu* menu = GameMenu::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->node()->activeInHierarchy());
    // Group 1 has only two items, so the strip's third slot already shows the first item of group
    // 2. The progress text still counts group 1 alone, as 0/2.
    EXPECT_EQ(menu->uiItems[2]->sprite(), g.FindItem(2, 1)->menuIcon.get());
    EXPECT_EQ(menu->lbHP->text, "5");
    EXPECT_EQ(gm.GetProgressText(), "0/2");
}

namespace {
// The address serves both as the key for planted failures and as the path below the cache
// directory.
std::string LevelAddress(int psb) { return "Assets/Prefabs/Levels/CleanUp/level_cleanup_" + std::to_string(psb) + ".prefab"; }
}  // namespace

TEST(LevelLoad, FailuresShowTheNoticeLeaveNoLevelAndOnlyNotFoundIsReported) {
    struct Case {
        std::string error;
        bool reported;
    };
    // A 404 means the server answered but lacks the level, which is worth reporting. A refused
    // connection is the player's network and stays out of the log.
    for (const Case& c : {Case{"HTTP/1.1 404 Not Found", true}, Case{"no connection: refused", false}}) {
        Game g;
        g.AddTelemetry();
        g.http->failures[LevelAddress(3)] = c.error;
        // Load returns true here although the level fails, so it tells that loading has ended, not
        // that a level is up. The checks on currentLevel decide that.
        ASSERT_TRUE(g.Load(3));
        GameManager& gm = g.gm();
        // A failed load puts the level, theme and real level back to -1 and clears the loading
        // flag, so nothing later takes the level for loaded.
        EXPECT_EQ(gm.currentLevel, -1) << c.error;
        EXPECT_EQ(gm.currentTheme, -1);
        EXPECT_EQ(gm.currentRealLevel, -1);
        EXPECT_TRUE(gm.picktureName.empty());
        EXPECT_FALSE(gm.isLoading);
        Translate* overlay = UIManager::Instance()->translate.get();
        EXPECT_TRUE(overlay->node()->activeSelf());
        EXPECT_TRUE(overlay->noNetWork->activeSelf());
        EXPECT_EQ(g.Logged("load_level_failed_Cleanup_3"), c.reported) << c.error;
        EXPECT_FALSE(GameMenu::Instance()->node()->activeSelf());
        // The level can be asked for again once the notice is dismissed.
        overlay->OnOkPressed();
        // With the planted failure gone the same level loads normally, which shows that the failed
        // attempt left nothing behind to block it.
        g.http->failures.clear();
        ASSERT_TRUE(g.Load(3));
        EXPECT_EQ(gm.currentLevel, 3);
        EXPECT_FALSE(overlay->node()->activeSelf());
    }
}

TEST(LevelLoad, FromLevelFourThePreviousLevelsDownloadIsCleared) {
    Game g;
    // Downloads are cached under their own address, so the file's existence tells whether a level
    // is cached.
    auto cached = [&](int psb) { return std::filesystem::exists(g.dir / "data/cache" / LevelAddress(psb)); };
    ASSERT_TRUE(g.Load(1));
    ASSERT_TRUE(g.Load(2));
    // Loading level 2 also fetches level 3 in the background. Waiting for it here makes sure the
    // file is there before its later removal is checked.
    EXPECT_TRUE(g.PumpUntil([&] { return cached(3); }));  // warmed in the background
    ASSERT_TRUE(g.Load(3));
    // Loading level 3 is still below the limit, so the files of levels 1 and 2 stay.
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(cached(2));
    ASSERT_TRUE(g.Load(4));
    // Loading level 4 removes only the level just left, 3. Level 2 keeps its file.
    EXPECT_FALSE(cached(3));
    EXPECT_TRUE(cached(2));
    EXPECT_EQ(g.gm().currentLevel, 4);
}

TEST(LevelLoad, TheLastLevelStartsNoBackgroundLoad) {
    Game g;
    ASSERT_TRUE(g.Load(5));
    // Level 5 must first be seen to request level 6 in the background. Without that, finding no
    // request after level 6 would prove little.
    EXPECT_TRUE(g.PumpUntil([&] {
        for (const auto& a : g.http->requested)
            if (a == LevelAddress(6)) return true;
        return false;
    }));
    // Drops the requests made so far, so the loop at the end looks only at those made from here
    // on.
    g.http->requested.clear();
    ASSERT_TRUE(g.Load(6));
    // The predicate turns true on its 51st call. It only spends time, so that a stray background
    // request can appear.
    int pumps = 0;
    (void)g.PumpUntil([&] { return ++pumps > 50; });
    // Both searches must agree. Addresses without a level give npos twice and level 6 gives the
    // same position twice, but level 7 would give a position against npos and fail.
    for (const auto& a : g.http->requested)
        EXPECT_EQ(a.find("level_cleanup_"), a.find("level_cleanup_6")) << a;
}

TEST(LevelLoad, EverySetUpRestoresFiveHeartsAndALevelOutsideTheCatalogueIsRefused) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    g.Tap({700, 850});
    g.Tap({700, 850});
    // Two misses take the hearts from five to three, so the restart has something to restore.
    EXPECT_EQ(g.gm().HP, 3);
    g.gm().RestartLevel();
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
    EXPECT_EQ(g.gm().HP, 5);
    EXPECT_EQ(g.interstitials, 1);  // a restart asks for one, with no completion step
    // The catalogue has six levels, so 7 lies just above it and 0 just below. Both are refused
    // before loading starts, and level 1 stays in play.
    g.gm().LoadLevel(0, 7);
    g.gm().LoadLevel(0, 0);
    EXPECT_FALSE(g.gm().isLoading);
    EXPECT_EQ(g.gm().currentLevel, 1);
    EXPECT_TRUE(g.Logged("LoadLevel(0,7): no such level"));
}

TEST(LevelLoad, ABadlyNamedLevelIsDroppedLikeAFailedLoad) {
    Game g;
    coretest::LevelSpec bad = coretest::GridLevel(2);
    // Renames one item to the group and index of another, so two elements of the level share a
    // name.
    bad.items[4].group = 1;
    bad.items[4].index = 1;  // a second cleanup_2_1_1_prop
    coretest::WriteLevel(g.content, bad);
    ASSERT_TRUE(g.Load(2));
    // The files load without error and the fault shows only during set-up, yet the outcome matches
    // a failed download: no level, no items and the network notice.
    EXPECT_EQ(g.gm().currentLevel, -1);
    EXPECT_TRUE(g.Logged("is used twice"));
    EXPECT_TRUE(UIManager::Instance()->translate->noNetWork->activeSelf());
    EXPECT_TRUE(g.gm().items.empty());
}

TEST(Boot, WithoutTheRemoteCatalogueTheBuiltInCopyIsUsedAndTheBootSceneClosesOnce) {
    struct Case {
        bool tutorialFinished;
        int closeFrame;  // frames after the main scene's arrival
    };
    for (const Case c : {Case{true, 10}, Case{false, 11}}) {
        Game g(c.tutorialFinished, [](Game& game) {
            // Planted in the set-up callback because the catalogue is requested during boot,
            // before the constructor returns.
            game.http->failures["Assets/Resources_moved/ConfigNew_remote.prefab"] = "no connection: refused";
        });
        EXPECT_TRUE(g.Logged("LoadConfig:: ConfigNew load failed "));
        ASSERT_NE(ConfigManager::Instance()->configNew, nullptr);
        EXPECT_EQ(g.gm().LevelCount(), 6);
        EXPECT_EQ(ConfigManager::Instance()->loadedNum, 2);
        // The fixture has run one frame since the main scene arrived.
        g.Step(c.closeFrame - 2);
        EXPECT_NE(g.engine.scenes.GetScene("LoadScene"), nullptr) << c.tutorialFinished;
        g.Step(1);
        EXPECT_EQ(g.engine.scenes.GetScene("LoadScene"), nullptr) << c.tutorialFinished;
        EXPECT_NE(g.engine.scenes.GetScene("GameScene"), nullptr);
    }
}

TEST(Boot, ARemoteCatalogueWithoutLevelsGivesWayToTheBuiltInCopy) {
    Game g(true, [](Game& game) {
        // The file is valid and loads, but its list of levels is empty. It has to be treated like
        // a failed download, down to the same log line.
        std::ofstream(game.content / "Assets/Resources_moved/ConfigNew_remote.prefab")
            << R"({"format":1,"root":{"name":"ConfigNew","components":[{"type":"ConfigNew","configTypes":[]}]}})";
    });
    EXPECT_TRUE(g.Logged("LoadConfig:: ConfigNew load failed "));
    EXPECT_EQ(g.gm().LevelCount(), 6);
    ASSERT_TRUE(g.Load(2));
    EXPECT_EQ(g.gm().currentLevel, 2);
}

TEST(Boot, TheDebugSwitchDrawsTheLabel) {
    // Both settings are tried, so the label must also be absent when debug is off.
    for (bool debug : {false, true}) {
        Game g(true, [debug](Game& game) { game.settings.debug = debug; });
        sk::DrawList list;
        g.engine.BuildDrawList(list);
        bool found = false;
        // Compares the whole text including its leading spaces, since those are part of the drawn
        // label.
        for (const auto& t : list.texts)
            if (t.text == "      Debug!!!!!") {
                found = true;
                EXPECT_EQ(t.size, 30);
                EXPECT_EQ(t.color, (sk::Color{1, 0, 0, 1}));
            }
        EXPECT_EQ(found, debug);
    }
}

// A renderer that uploads the level's picture over several frames keeps the level unshown,
// and the loading overlay up, until the picture is on the GPU; the level appears in the first
// frame after.
TEST(LevelLoad, TheLevelShowsOnlyOnceItsPictureIsOnTheGpu) {
    Game g;
    sk::test::UploadingSink sink;
    // The sink reports this texture as still uploading for as long as its name is in the set.
    sink.uploading = {"picture"};
    // The sink is a global pointer to a local object, so it must be reset before the test returns.
    sk::SetTextureSink(&sink);
    GameManager& gm = g.gm();
    // Starts the load without waiting for its end, so the state in the middle can be checked.
    gm.LoadLevel(0, 1);
    g.Step(240);  // the overlay's second, then the load: far longer than the files take
    Translate* overlay = UIManager::Instance()->translate.get();
    EXPECT_TRUE(gm.isLoading);
    // The files have long arrived by now, but the picture stays unavailable and the completion
    // line unlogged, so no caller can act on a half-shown level.
    EXPECT_EQ(gm.Picture(), nullptr);
    EXPECT_FALSE(g.Logged("===ios:OnLoadLevelComplete()"));
    EXPECT_TRUE(overlay->node()->activeSelf());
    // Emptying the set ends the upload. One frame must then be enough to finish the load and show
    // the level with its nine items.
    sink.uploading.clear();
    g.Step();
    EXPECT_FALSE(gm.isLoading);
    EXPECT_NE(gm.Picture(), nullptr);
    EXPECT_EQ(gm.items.size(), 9u);
    g.Step(60);  // the overlay fades out
    EXPECT_FALSE(overlay->node()->activeSelf());
    // Removes the pointer while the sink still exists. The game was declared first and is
    // destroyed after the sink, so it could otherwise reach a dead object.
    sk::SetTextureSink(nullptr);
}

// Whole levels of the generated content played headless: won group by group through the
// stage rewards, and lost with the retry that follows. Skipped when the content has not
// been built into this build directory.
#include <gtest/gtest.h>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "platform/input/pointer.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "ui/ui_manager.h"

namespace {
const std::filesystem::path kGenerated = std::filesystem::path(SK_BINARY_DIR) / "content";

bool HaveGenerated() { return std::filesystem::exists(kGenerated / "Scenes/GameScene.scene"); }

void TapAt(GameManager& gm, sk::Vec2 at) {
    sk::PointerEventData e;
    e.position = at;
    e.pressPosition = at;
    gm.CheckItemClick(e);
}
}  // namespace

TEST(GeneratedLevels, LevelOneIsWonThroughItsStageRewards) {
    if (!HaveGenerated()) GTEST_SKIP() << "no generated content in " << kGenerated;
    coretest::Game g(true, {}, kGenerated);
    ASSERT_TRUE(g.Load(1));
    GameManager& gm = g.gm();
    ASSERT_GE(gm.GroupCount(), 3);
    int rewards = 0;
    bool boxWasOpen = false;
    for (int frame = 0; frame < 3000 && gm.gameState != GameState::GAME_WIN; ++frame) {
        // One claim per opening of the stage reward (later presses of the same box are ignored).
        SmallBox* box = UIManager::Instance()->smallBox.get();
        bool open = box->node()->activeSelf();
        if (open && !boxWasOpen) {
            box->OnFreePressed();
            ++rewards;
        }
        boxWasOpen = open;
        if (frame % 8 == 0)
            for (const auto& ref : gm.items)
                if (Item* it = ref.get(); it && !it->isCollected && gm.ItemCanPress(*it)) {
                    TapAt(gm, it->node()->position().xy());
                    EXPECT_TRUE(it->isCollected) << it->node()->name;
                    break;
                }
        g.Step();
    }
    ASSERT_EQ(gm.gameState, GameState::GAME_WIN);
    EXPECT_EQ(rewards, gm.GroupCount() - 1);
    EXPECT_EQ(gm.HP, 5);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 2);
    g.Step(60);
    EXPECT_TRUE(UIManager::Instance()->dialogWin->node()->activeSelf());
}

TEST(GeneratedLevels, LevelTwoIsLostAndRetriedWithFullHearts) {
    if (!HaveGenerated()) GTEST_SKIP() << "no generated content in " << kGenerated;
    coretest::Game g(true, {}, kGenerated);
    ASSERT_TRUE(g.Load(2));
    GameManager& gm = g.gm();
    // Just inside the picture's lower-left corner, where no item box reaches.
    sk::Node* picture = gm.Picture();
    const sk::Vec2 corner = picture->TransformPoint({picture->rect().xMin() + 4, picture->rect().yMin() + 4});
    for (int i = 0; i < 5; ++i) {
        TapAt(gm, corner);
        g.Step();
    }
    ASSERT_EQ(gm.gameState, GameState::GAME_LOSE);
    g.Step(6);
    DialogLose* lose = UIManager::Instance()->dialogLose.get();
    ASSERT_TRUE(lose->node()->activeSelf());
    lose->OnRetryPressed();
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return !gm.isLoading; }));
    EXPECT_EQ(gm.currentLevel, 2);
    EXPECT_EQ(gm.HP, 5);
    EXPECT_EQ(gm.gameState, GameState::GAME_PLAY);
}

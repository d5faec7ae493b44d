// The reward screens drawn from the built content: each opened dialog covers the level with
// its light panel; the pictures go to <build>/rewards_shots/ for a look.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/game_manager.h"
#include "data/data_manager.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "rewards_fixture.h"
#include "ui/ui_manager.h"

using coretest::Game;
using namespace rewardtest;
namespace fs = std::filesystem;

TEST(RewardScreens, EachDialogDrawsItsPanelOverTheLevel) {
    const fs::path built = fs::path(SK_BINARY_DIR) / "content";
    if (!fs::exists(built / "Scenes/GameScene.scene")) GTEST_SKIP() << "content not built";
    sk::sdl::TextRenderer text(built.string());
    sk::SetTextMetrics(&text);
    auto off = sk::sdl::OffscreenRenderer::Create(1080, 1920, &text);
    ASSERT_NE(off, nullptr);
    sk::SetTextureSink(&off->renderer());
    {
        Game g(true, {}, built);
        g.checkInvariants = false;  // the dialogs are opened by hand, one after the other, over one level
        UseTestStrings();
        g.prefs.SetInt("coin", 240);
        g.prefs.SetInt("star", 2);
        ASSERT_TRUE(g.Load(2, 30));
        const fs::path dir = fs::path(SK_BINARY_DIR) / "rewards_shots";
        fs::create_directories(dir);
        // probeY: a screen row on the dialog's panel, 0 for a screen without one.
        auto shoot = [&](const char* name, int probeY) {
            sk::DrawList list;
            g.engine.BuildDrawList(list);
            ASSERT_TRUE(off->RenderToPng(list, (dir / name).string()));
            // The middle of the view is panel, not the darkened level.
            const sk::Color c = off->PixelAt(150, probeY > 0 ? probeY : 0);
            if (probeY > 0) {
                EXPECT_GT(c.r + c.g + c.b, 1.2f) << name;  // brighter than the darkened level
            }
        };
        OpenBox(2);
        Box().ShowCoin();
        g.Step(16);
        shoot("SmallBox.png", 1000);
        Box().btnNormal->Click();
        g.Step(11);
        shoot("CoinFly.png", 0);
        g.Step(20);
        g.gm().currentLevel = 2;
        sk::Node* level = g.gm().levelClone.get();
        ASSERT_NE(level, nullptr);
        sk::Node* shot = g.SceneNode("Canvas")->AddChild(level->Clone());
        shot->SetPosition(level->position());
        level->SetActive(false);
        if (sk::CanvasGroup* levelRoot = g.gm().levelRootCanvasGroup.get()) levelRoot->alpha = 0;
        UIManager::Instance()->ShowDialogWin(shot);
        g.Step(32);
        shoot("DialogWin.png", 1500);
        g.Step(30);
        shoot("DialogWin_reward.png", 1500);
        BoxOpen().Show(30, "box");
        g.Step(9);
        shoot("DialogBoxOpen.png", 1000);
    }
    sk::SetTextureSink(nullptr);
    sk::SetTextMetrics(nullptr);
}

// The invariant checker names the rule a frame broke: each case breaks one rule inside a
// frame (through a frame hook) and the check after that frame must say which.
#include <gtest/gtest.h>

#include <functional>

#include "autoplay/invariants.h"
#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "core/hud/game_menu.h"
#include "platform/scene/graphics.h"
#include "ui/ui_manager.h"

using coretest::Game;

TEST(Invariants, EachBrokenRuleIsNamed) {
    struct Case {
        const char* rule;
        std::function<void(Game&)> breakIt;
    };
    const Case cases[] = {
        {"coins:", [](Game&) { DataManager::SetCoin(DataManager::GetCoin() + 10); }},
        {"stars:", [](Game&) { DataManager::SetStar(1); }},
        {"unlocked:", [](Game&) { (void)sk::Svc().prefs->SetInt("theme_0_unlockec_level", 1); }},
        {"hearts:", [](Game& g) { g.gm().HP = 6; }},
        {"screens: the lose dialog", [](Game&) { UIManager::Instance()->dialogLose->node()->SetActive(true); }},
        {"screens: a level is playing with the HUD at alpha", [](Game&) { GameMenu::Instance()->canvasGroup->alpha = 0; }},
        {"lost:", [](Game& g) { g.gm().gameState = GameState::GAME_LOSE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Game g;
        g.prefs.SetInt("theme_0_unlockec_level", 3);
        ASSERT_TRUE(g.Load(2));
        ASSERT_EQ(g.brokenInvariant, "");
        g.checkInvariants = false;  // this test reads the checker itself
        Invariants rules;
        bool armed = true;
        g.engine.AddFrameHook([&](float) {
            if (armed) c.breakIt(g);
            armed = false;
        });
        std::string broken;
        for (int i = 0; i < 20 && broken.empty(); ++i) {
            rules.Begin();
            g.Step();
            broken = rules.Check(0.1f);
        }
        EXPECT_EQ(broken.rfind(c.rule, 0), 0u) << broken;
    }
}

// Found by chaos (seed 4): a rewarded video started in the second after a loss holds the game,
// and with it the lose dialog's delay; that time is not time the level spent lost.
TEST(Invariants, TimeBehindAFullScreenAdIsNotTimeLost) {
    Game g;
    g.prefs.SetInt("theme_0_unlockec_level", 3);
    ASSERT_TRUE(g.Load(2));
    g.checkInvariants = false;  // this test reads the checker itself
    Invariants rules;
    g.gm().gameState = GameState::GAME_LOSE;
    g.engine.SetSuspended(true);
    for (int i = 0; i < 60; ++i) {
        rules.Begin();
        g.Step();
        ASSERT_EQ(rules.Check(0.1f), "") << "frame " << i;
    }
    g.engine.SetSuspended(false);
    std::string broken;
    for (int i = 0; i < 30 && broken.empty(); ++i) {
        rules.Begin();
        g.Step();
        broken = rules.Check(0.1f);
    }
    EXPECT_EQ(broken.rfind("lost:", 0), 0u) << "once the game runs, a lost level without its dialog is caught";
}

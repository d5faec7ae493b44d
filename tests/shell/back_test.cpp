// Back (Escape on the desktop, the back key on a phone) on every screen and dialog, dialogs
// opened from dialogs, and the home screen once every level is won.
#include <gtest/gtest.h>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "core/hud/game_menu.h"
#include "i18n/localization.h"
#include "platform/input/event_system.h"
#include "rewards/dialog_win.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
// The key is down for a single 0.1 s frame. The plain step after it releases the key and lets the
// dialogs settle, so two calls in a row count as two presses.
void Back(Game& g) {
    sk::InputFrame f;
    f.backKey = true;
    g.engine.Step(0.1f, f);
    g.Step();
}

// A missing node counts as not shown, and so does an active node under an inactive parent.
bool Shown(Game& g, const char* path) {
    sk::Node* n = g.SceneNode(path);
    return n && n->activeInHierarchy();
}

// The topmost target at the centre of a node is that node or one of its children.
bool OnTop(Game& g, sk::Node* n) {
    // The centre is taken in the node's own space and then transformed, so it holds for any pivot
    // or scale.
    const sk::Vec2 p = n->TransformPoint(n->rect().center());
    sk::Node* hit = sk::EventSystem::RaycastTop(g.engine.scenes, p);
    return hit && (hit == n || hit->IsChildOf(n));
}

// The settings screen stays active when it has slid away, so being active is not enough: its x
// must also be back near 0.
bool SettingsShown(Game& g) {
    sk::Node* s = g.SceneNode("Canvas/Settings");
    return s && s->activeInHierarchy() && s->anchoredPosition.x < 1;
}
}  // namespace

// The hit test goes through the event system, so it fails if the pause dialog would take the tap
// meant for the leave button.
TEST(Back, ADialogOpenedFromThePauseDialogIsDrawnAboveIt) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    GameMenu::Instance()->OnPausePressed();
    g.Step(3);
    UIManager::Instance()->pause->btnHome->Click();
    g.Step(3);
    ASSERT_TRUE(Shown(g, "Canvas/Exit"));
    EXPECT_TRUE(OnTop(g, g.SceneNode("Canvas/Exit/Content/btnExit")));
}

// Builds up layers and takes them off one press at a time: the leave question over the pause, then
// the settings over the pause, then the pause itself. No press may close two layers or leave the
// level.
TEST(Back, InALevelBackAsksToLeaveAndClosesTheTopDialogFirst) {
    Game g;
    ASSERT_TRUE(g.Load(2));
    // With nothing open, back asks through DialogExit; the home button of the pause dialog uses
    // another node, Exit.
    Back(g);
    EXPECT_TRUE(Shown(g, "Canvas/DialogExit"));
    Back(g);
    EXPECT_FALSE(Shown(g, "Canvas/DialogExit"));
    EXPECT_EQ(g.gm().currentLevel, 2);

    GameMenu::Instance()->OnPausePressed();
    g.Step(3);
    UIManager::Instance()->pause->btnHome->Click();
    g.Step(3);
    Back(g);  // the leave question goes, the pause stays
    EXPECT_FALSE(Shown(g, "Canvas/Exit"));
    EXPECT_TRUE(Shown(g, "Canvas/Pause"));
    UIManager::Instance()->pause->btnSettings->Click();
    // Half a second for the screen to slide in; the same wait after Back lets it slide out.
    g.Step(5);
    ASSERT_TRUE(SettingsShown(g));
    Back(g);
    g.Step(5);
    EXPECT_FALSE(SettingsShown(g));
    EXPECT_TRUE(Shown(g, "Canvas/Pause"));
    Back(g);
    EXPECT_FALSE(Shown(g, "Canvas/Pause"));
    EXPECT_EQ(g.gm().currentLevel, 2);
    // Closing the pause must also hand the game back to play.
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
}

// Each row tells how its dialog is opened, and each runs in a fresh game, so nothing left open by
// one row can take the next one's back press.
TEST(Back, EveryDialogClosesOnBack) {
    struct Case {
        const char* path;
        std::function<void(Game&)> open;
    };
    const Case cases[] = {
        {"Canvas/DialogLanguage", [](Game&) { UIManager::Instance()->ShowLanguageDialog(); }},
        {"Canvas/DialogContact", [](Game& g) { g.SceneNode("Canvas/Settings/Panel/btnFeedback")->GetComponent<sk::Button>()->Click(); }},
        {"Canvas/DialogLose", [](Game& g) {
             // The lost state is set by hand before the dialog shows, as no level is really lost
             // here.
             g.gm().gameState = GameState::GAME_LOSE;
             UIManager::Instance()->dialogLose->Show();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Game g;
        ASSERT_TRUE(g.Load(2));
        // The contact dialog opens from a button on the settings screen, which therefore has to be
        // in place first.
        if (std::string(c.path) == "Canvas/DialogContact") {
            UIManager::Instance()->settings->Show();
            g.Step(5);
        }
        c.open(g);
        g.Step(3);
        ASSERT_TRUE(Shown(g, c.path));
        Back(g);
        EXPECT_FALSE(Shown(g, c.path));
    }
}

TEST(Back, OnTheHomeScreenBackAsksToQuit) {
    Game g;
    // Three seconds for the start-up to reach the home screen.
    g.Step(30);
    ASSERT_TRUE(Shown(g, "Canvas/MainMenu"));
    Back(g);
    ASSERT_TRUE(Shown(g, "Canvas/DialogQuit"));
    // A second press answers the question with no: it closes the dialog and must not quit.
    Back(g);
    EXPECT_FALSE(Shown(g, "Canvas/DialogQuit"));
    EXPECT_FALSE(g.engine.quitRequested());
    Back(g);
    // Only the dialog's own button asks the engine to quit.
    g.SceneNode("Canvas/DialogQuit/Content/btnExit")->GetComponent<sk::Button>()->Click();
    EXPECT_TRUE(g.engine.quitRequested());
}

TEST(Back, OnTheWinDialogBackGoesHome) {
    Game g;
    // Starting at the third group leaves just its three items to find before the win.
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(2));
    for (int i = 1; i <= 3; ++i) {
        g.Tap(g.ItemScreen(3, i));
        g.Step(2);
    }
    // Waits for the dialog for at most 100 steps, so a win that never comes fails the assertion
    // below instead of hanging.
    for (int i = 0; i < 100 && !Shown(g, "Canvas/DialogWin"); ++i) g.Step();
    ASSERT_TRUE(Shown(g, "Canvas/DialogWin"));
    Back(g);
    EXPECT_FALSE(Shown(g, "Canvas/DialogWin"));
    EXPECT_TRUE(Shown(g, "Canvas/MainMenu"));
    // A current level of -1 means that no level is open.
    EXPECT_EQ(g.gm().currentLevel, -1);
}

// Every level won: the home screen says so and Play replays the last level.
TEST(AllLevelsDone, TheHomeScreenSaysSoAndPlayReplaysTheLastLevel) {
    Game g;
    g.prefs.SetInt("theme_0_unlockec_level", 7);  // the catalogue has 6
    MainMenu::Instance()->ReFresh();
    EXPECT_EQ(MainMenu::Instance()->lbLevel->text, Localization::GetString("all_levels_done"));
    // A lookup that hands back the bare key would satisfy the comparison above, so the text must
    // also differ from its key.
    EXPECT_NE(Localization::GetString("all_levels_done"), "all_levels_done");
    MainMenu::Instance()->OnStartPressed();
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
    // The stored level is 7, one past the end, and Play has to fall back to 6.
    EXPECT_EQ(g.gm().currentLevel, 6);
}

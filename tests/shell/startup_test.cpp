// Start-up across the two scenes, and leaving a level for the home screen.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "ads/advertising.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "platform/scene/animator.h"
#include "rewards/dialog_win.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/shell_fixture.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
bool HasScene(Game& g, const std::string& name) {
    for (sk::Scene* s : g.engine.scenes.scenes())
        if (s->name() == name) return true;
    return false;
}
}  // namespace

TEST(StartUp, BootSceneLeavesOnceAfterOneSecondOrOnePointOneWithoutTutorial) {
    struct Case {
        bool tutorialFinished;
        int framesToUnload;  // 0.1 s frames after the fixture's boot
    };
    int base = -1;
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.tutorialFinished);
        Game g(c.tutorialFinished, shelltest::WriteStandIns);
        int frames = 0;
        while (HasScene(g, "LoadScene") && frames < 40) {
            g.Step();
            ++frames;
        }
        ASSERT_FALSE(HasScene(g, "LoadScene"));
        if (base < 0) base = frames;
        // Only the 0.1 s of the tutorial path tells the two apart.
        EXPECT_EQ(frames - base, c.framesToUnload);
        MainMenu* home = UIManager::Instance()->MainMenuScreen();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->animator->currentState() == "in", c.tutorialFinished);
        g.Step(30);
        EXPECT_TRUE(HasScene(g, "GameScene"));
        EXPECT_FALSE(HasScene(g, "LoadScene"));
    }
    // The boot scene goes 1 s after the second completion: ten frames, give or take the
    // frame on which the main scene's completion lands.
    EXPECT_GE(base, 9);
    EXPECT_LE(base, 11);
}

TEST(StartUp, MainSceneOpenedAloneReloadsTheBootSceneAsTheOnlyScene) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    // As when the main scene is the first scene of a run: no configuration manager anywhere.
    for (sk::Scene* s : g.engine.scenes.scenes())
        if (sk::Node* cfg = s->Find("ConfigManager")) cfg->Destroy();
    g.Step();
    bool loaded = false;
    g.engine.scenes.LoadScene("GameScene", sk::LoadSceneMode::Single, [&](sk::Scene*, const std::string&) { loaded = true; });
    ASSERT_TRUE(g.PumpUntil([&] { return loaded; }));
    ASSERT_TRUE(g.PumpUntil([&] { return HasScene(g, "LoadScene"); }));
    std::vector<std::string> names;
    for (sk::Scene* s : g.engine.scenes.scenes())
        if (s->name() != "DontDestroyOnLoad") names.push_back(s->name());  // the engine's own
    EXPECT_EQ(names, std::vector<std::string>{"LoadScene"});
}

TEST(BackHome, RunsItsStepsInOrder) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    ASSERT_TRUE(g.Load(2));
    // Progress saved mid-level: group 2 and a revival used.
    DataManager::SetGameGroup(2);
    DataManager::SetReviveCount(1);
    UIManager* ui = UIManager::Instance();
    sk::Node* home = ui->mainMenu->node();
    ASSERT_FALSE(home->activeSelf());

    bool askedWithCallback = true;
    bool levelStillLoaded = false, homeStillHidden = false;
    g.ads.onInterstitial = [&](std::function<void()> done) {
        askedWithCallback = static_cast<bool>(done);
        levelStillLoaded = g.gm().currentLevel == 2 && DataManager::GetGameGroup() == 2;
        homeStillHidden = !home->activeSelf();
    };
    DataManager::SetCoin(4321);
    const size_t musicBefore = g.audio.music.size();
    ui->BackHome();

    EXPECT_FALSE(askedWithCallback);
    EXPECT_TRUE(levelStillLoaded);
    EXPECT_TRUE(homeStillHidden);
    EXPECT_EQ(g.gm().currentLevel, -1);
    EXPECT_EQ(DataManager::GetGameGroup(), 1);
    EXPECT_EQ(DataManager::GetReviveCount(), 0);
    EXPECT_FALSE(ui->dialogWin->node()->activeSelf());
    EXPECT_TRUE(home->activeSelf());
    MainMenu* menu = ui->MainMenuScreen();
    EXPECT_EQ(menu->lbCoin->text, "4321");
    // The end pose of "in" at once, not the animation.
    EXPECT_EQ(menu->animator->currentState(), "in");
    EXPECT_FLOAT_EQ(menu->animator->normalizedTime(), 1);
    EXPECT_FLOAT_EQ(home->GetComponent<sk::CanvasGroup>()->alpha, 1);
    ASSERT_EQ(g.audio.music.size(), musicBefore + 1);
    EXPECT_EQ(g.audio.music.back().clip, "Audio/Music/menu.wav");
}

TEST(LeaveLevel, FromThePauseDialogReportsAndClosesThePauseFromTheHudItDoesNot) {
    Game g(true, shelltest::WriteStandIns);
    g.AddTelemetry();
    g.Step(20);
    ASSERT_TRUE(g.Load(2));
    UIManager* ui = UIManager::Instance();
    ui->pause->node()->SetActive(true);
    ui->exit->Show();
    g.Step(3);
    const int clicks = g.EffectCount("btnPressed");
    ui->exit->btnExit->Click();
    g.Step(2);
    EXPECT_FALSE(ui->pause->node()->activeSelf());
    EXPECT_FALSE(ui->exit->node()->activeSelf());
    EXPECT_TRUE(ui->mainMenu->activeSelf());
    EXPECT_EQ(g.gm().currentLevel, -1);
    EXPECT_EQ(g.EffectCount("btnPressed"), clicks + 1);
    EXPECT_EQ(g.Posts("MenuEventAdd", "中途回到主界面"), 1);

    // The HUD's confirmation leaves without telemetry.
    ASSERT_TRUE(g.Load(2));
    ui->dialogExit->Show();
    ui->dialogExit->OnExitPressed();
    g.Step(2);
    EXPECT_TRUE(ui->mainMenu->activeSelf());
    EXPECT_FALSE(ui->dialogExit->node()->activeSelf());
    EXPECT_EQ(g.Posts("MenuEventAdd", "中途回到主界面"), 1);
}

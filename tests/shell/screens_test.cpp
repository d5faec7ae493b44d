// The dialog base, the home screen's jump field, the level list, and the sound, music and
// vibration switches of the settings screen and the pause dialog.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "data/language_code.h"
#include "game_fixture/fixture.h"
#include "i18n/local_target.h"
#include "platform/assets/asset_loader.h"
#include "platform/scene/skeleton.h"
#include "shell/level_avart_scroll_view.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "shell/shell_fixture.h"
#include "ui/dialog.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {
// Adds nothing to Dialog, so what the tests see is the behaviour of the base alone. A concrete
// type is needed to attach it to a node and find it again.
class PlainDialog : public sk::ComponentT<PlainDialog, Dialog> {};

// Plain pointers into the canvas tree, which owns the nodes; content and black stay null when the
// dialog is made without them.
struct DialogParts {
    sk::Node* root;
    sk::Node* content;
    sk::Image* black;
    sk::Text* label;
};

// A dialog under the canvas with an optional panel ("Content") and backdrop ("Black"), and
// one translated label.
DialogParts MakeDialog(Game& g, bool withContent, bool withBlack) {
    sk::Node* canvas = g.SceneNode("Canvas");
    auto n = std::make_unique<sk::Node>("TestDialog");
    // Inactive before it joins the canvas, so the dialog stays hidden while its parts are added
    // and Show has to activate it.
    n->SetActive(false);
    sk::Node* root = canvas->AddChild(std::move(n));
    DialogParts p{root, nullptr, nullptr, nullptr};
    if (withContent) p.content = root->AddChild(std::make_unique<sk::Node>("Content"));
    if (withBlack) {
        sk::Node* b = root->AddChild(std::make_unique<sk::Node>("Black"));
        p.black = b->AddComponent<sk::Image>();
        // The alpha of 0.8 is where the fade must end, which tells it apart from a fade to fully
        // opaque.
        p.black->color = {0, 0, 0, 0.8f};
    }
    sk::Node* l = root->AddChild(std::make_unique<sk::Node>("Label"));
    p.label = l->AddComponent<sk::Text>();
    l->AddComponent<LocalTarget>()->keyCode = "play";
    // Added last, when the panel, the backdrop and the label are already in place.
    root->AddComponent<PlainDialog>();
    return p;
}
}  // namespace

// Runs all four combinations of panel and backdrop. A missing part must neither stop the dialog
// from showing nor keep its label from being translated.
TEST(DialogBase, PopInAndFadeAreOptionalTranslationIsNot) {
    struct Case {
        bool content, black;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.content << c.black);
        Game g(true, shelltest::WriteStandIns);
        DialogParts p = MakeDialog(g, c.content, c.black);
        p.root->GetComponent<PlainDialog>()->Show();
        EXPECT_TRUE(p.root->activeSelf());
        EXPECT_EQ(p.label->text, "Play");
        // Checked before any step: Show itself puts the panel at scale 0 and the backdrop at alpha
        // 0, so the first drawn frame has no flash of the finished dialog.
        if (p.content) { EXPECT_FLOAT_EQ(p.content->localScale.x, 0); }
        if (p.black) { EXPECT_FLOAT_EQ(p.black->color.a, 0); }
        // After 0.3 s both animations are over, and the backdrop is back at the alpha it was made
        // with.
        g.Step(3);
        if (p.content) { EXPECT_FLOAT_EQ(p.content->localScale.x, 1); }
        if (p.black) { EXPECT_FLOAT_EQ(p.black->color.a, 0.8f); }
    }
}

// Show takes the backdrop's current alpha as the target of its fade. Called halfway through an
// earlier fade, it therefore aims at the partial value and not at the original 0.8.
TEST(DialogBase, SecondShowDuringTheFadeFadesToTheAlphaReachedSoFar) {
    Game g(true, shelltest::WriteStandIns);
    DialogParts p = MakeDialog(g, true, true);
    PlainDialog* d = p.root->GetComponent<PlainDialog>();
    d->Show(1.0f);
    g.Step(3);
    const float reached = p.black->color.a;
    // The bounds only make sure that the first fade has started and not finished; they do not
    // depend on its easing.
    ASSERT_GT(reached, 0.05f);
    ASSERT_LT(reached, 0.75f);
    d->Show(0.2f);
    EXPECT_FLOAT_EQ(p.black->color.a, 0);
    // 1.2 s more, while the first fade had 0.7 s left and the second takes 0.2 s. The first one
    // must not pull the alpha on to 0.8 afterwards.
    g.Step(12);  // past the end of both fades
    EXPECT_NEAR(p.black->color.a, reached, 1e-5);
}

// Checks the parser on its own with a table, then one refused and one accepted text through the
// real field and button.
TEST(HomeScreen, JumpFieldTakesOneToTheLastLevelOnly) {
    struct Case {
        const char* text;
        int loaded;  // -1: nothing happens
    };
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    const int last = g.gm().LevelCount();
    ASSERT_GE(last, 3);
    // These strings live outside the loop because the cases keep only pointers to their
    // characters.
    const std::string pastEnd = std::to_string(last + 1);
    const std::string lastText = std::to_string(last);
    for (const Case c : {Case{"0", -1}, Case{"-3", -1}, Case{"abc", -1}, Case{"", -1}, Case{"2x", -1},
                         Case{pastEnd.c_str(), -1}, Case{"3", 3}, Case{lastText.c_str(), last}}) {
        SCOPED_TRACE(c.text);
        // The parser answers 0 for a refused text, where the table says -1. The whole text must be
        // a number, so "2x" is refused and not read as 2.
        EXPECT_EQ(MainMenu::ParseJumpLevel(c.text, last), c.loaded < 0 ? 0 : c.loaded);
    }
    MainMenu* home = UIManager::Instance()->MainMenuScreen();
    home->jumpInput->text = "abc";
    home->jumpBtn->Click();
    // Time enough for a wrongly started load to show up; the player must still be at home.
    g.Step(15);
    EXPECT_EQ(g.gm().currentLevel, -1);
    home->jumpInput->text = "3";
    home->jumpBtn->Click();
    // A longer wait than above, since this time the level really loads.
    g.Step(30);
    EXPECT_EQ(g.gm().currentLevel, 3);
}

// A press on the mascot plays one random animation and clears isLoopAnim until it ends. The test
// ends it in two ways, by hiding the screen and by letting it run out.
TEST(HomeScreen, LabelShowsTheNextLevelAndTheMascotAnswersAgainAfterReturning) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    MainMenu* home = UIManager::Instance()->MainMenuScreen();
    EXPECT_EQ(home->lbLevel->text, "Level 1");
    // The mascot arrives some time after the screen, so the test pumps until it is there.
    ASSERT_TRUE(g.PumpUntil([&] { return home->mainDog.get() != nullptr; }));
    ASSERT_TRUE(home->isLoopAnim);
    EXPECT_EQ(home->mainDog->currentAnimation(), "idle");
    home->OnDogPressed();
    EXPECT_FALSE(home->isLoopAnim);
    EXPECT_NE(home->mainDog->currentAnimation(), "idle");
    // Leaving and showing the home screen cuts the random animation short.
    home->node()->SetActive(false);
    // Activating the screen again must restore idle; otherwise the flag would stay cleared, with
    // no animation left running to set it.
    home->node()->SetActive(true);
    EXPECT_TRUE(home->isLoopAnim);
    EXPECT_EQ(home->mainDog->currentAnimation(), "idle");
    home->OnDogPressed();
    EXPECT_FALSE(home->isLoopAnim);
    // 31 steps are 3.1 s, so the wait is long enough whichever animation was picked.
    g.Step(31);  // the longer of the two, 2.967 s
    EXPECT_TRUE(home->isLoopAnim);
}

namespace {
// A list placed by hand: ScrollView / Viewport / Content / Levels / entries, all on screen.
LevelAvartScrollView* MakeList(Game& g, const std::string& iconFormat) {
    sk::Node* canvas = g.SceneNode("Canvas");
    auto add = [](sk::Node* parent, const char* name, sk::Vec2 pos = {0, 0}) {
        sk::Node* n = parent->AddChild(std::make_unique<sk::Node>(name));
        n->anchoredPosition = pos;
        return n;
    };
    sk::Node* view = add(canvas, "List");
    // Kept inactive until the tree is complete and iconFormat is set; the activation at the end
    // lets the list start with everything it needs.
    view->SetActive(false);
    // The two edge markers lie so far out that any entry falls between them and counts as visible.
    add(view, "Top", {0, 100000});
    add(view, "Bottom", {0, -100000});
    sk::Node* content = add(add(view, "Viewport"), "Content");
    add(content, "Levels");
    add(content, "Load")->AddComponent<sk::Image>();
    sk::Node* tmpl = add(view, "Template");
    // The entry template is built by part name, so these names have to match the ones the entry
    // looks up.
    for (const char* part : {"PlayBG", "Image", "Lock", "Clear", "btnPlay"}) add(tmpl, part)->AddComponent<sk::Image>();
    tmpl->FindChild("btnPlay")->AddComponent<sk::Button>();
    add(tmpl, "lbLevel")->AddComponent<sk::Text>();
    tmpl->AddComponent<sk::CanvasGroup>();
    tmpl->AddComponent<LevelAvart>();
    auto* list = view->AddComponent<LevelAvartScrollView>();
    list->iconFormat = iconFormat;
    view->SetActive(true);
    return list;
}

// Changes the shared configuration of theme 0. A smaller count cuts the tail, a larger one keeps
// the existing levels and appends copies of LevelConfig{1}. Call it after boot and before
// MakeList, so that the list starts with the new count.
void SetLevelCount(int n) {
    auto& levels = ConfigManager::Instance()->configNew->configTypes[0].levelConfigs;
    levels.resize(static_cast<size_t>(n), LevelConfig{1});
}
}  // namespace

// The list must grow in batches and not all at once: 45 levels give sizes 20, 40 and 45.
TEST(LevelList, FortyFiveLevelsFillInBatchesOfTwentyTwentyAndFive) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    SetLevelCount(45);
    // With level 3 unlocked, levels 1 and 2 are cleared, 3 is the one to play, and 4 onwards are
    // locked.
    DataManager::SetUnlockedLevel(0, 3);
    LevelAvartScrollView* list = MakeList(g, "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}/picture.png");
    std::vector<size_t> sizes;
    // The cap of 60 steps ends the loop even if the list never completes; the assertion after it
    // then fails.
    for (int i = 0; i < 60 && !list->AllLevelLoaded(); ++i) {
        g.Step();
        (void)g.PumpUntil([&] {  // no picture asked for is still on its way
            // Pictures load in the background, so each round waits until no entry is loading.
            // Without this the sizes seen would depend on how fast the files are read.
            for (const auto& a : list->levelAvarts)
                if (a && a->isLoading) return false;
            return true;
        });
        // A size is noted only when it differs from the last one, so steps in which nothing is
        // added leave no trace.
        if (sizes.empty() || sizes.back() != list->levelAvarts.size()) sizes.push_back(list->levelAvarts.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{20, 40, 45}));
    ASSERT_TRUE(list->AllLevelLoaded());
    // The loading image goes away one step after the last entry is in.
    g.Step();
    EXPECT_FALSE(list->loadImage->node()->activeSelf());
    // Indexes count from 0, so levelAvarts[1] is level 2.
    const LevelAvart& second = *list->levelAvarts[1];
    const LevelAvart& third = *list->levelAvarts[2];
    const LevelAvart& fourth = *list->levelAvarts[3];
    EXPECT_EQ(second.state, LevelAvartState::CLEAR);
    EXPECT_EQ(third.state, LevelAvartState::PLAYING);
    EXPECT_TRUE(third.btnPlay->node()->activeSelf());
    EXPECT_EQ(fourth.state, LevelAvartState::LOCKED);
    EXPECT_TRUE(fourth.lockImage->node()->activeSelf());
    // A locked picture is dimmed to 168 of 255, about 0.66.
    EXPECT_NEAR(fourth.image->color.r, 168 / 255.f, 1e-4);
    // The pictures came through the asset loader and are held by their entries only.
    ASSERT_NE(third.optHandle, nullptr);
    EXPECT_TRUE(third.createByAddressable);
    // A weak pointer watches the picture without keeping it alive.
    std::weak_ptr<const sk::Sprite> picture = third.optHandle;
    // The references to the entries taken above must not be used after this.
    list->node()->Destroy();
    g.Step();
    EXPECT_TRUE(picture.expired() || picture.use_count() <= 1);
}

// The empty theme must produce neither list entries nor stray copies of the template under Levels.
TEST(LevelList, ThemeWithNoLevelsCreatesNoEntry) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    SetLevelCount(0);
    LevelAvartScrollView* list = MakeList(g, "none/{psb}.png");
    g.Step(5);
    EXPECT_TRUE(list->levelAvarts.empty());
    // The container is checked as well, since a node could be created there without being recorded
    // in levelAvarts.
    EXPECT_TRUE(list->node()->FindChild("Viewport")->FindChild("Content")->FindChild("Levels")->children().empty());
}

// OnButtonPressed(1) flips the music switch. Turned on, it has to pick the music of the current
// place: the menu's at home, the theme's in a level.
TEST(Switches, MusicFollowsWhereThePlayerIs) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    Settings* settings = UIManager::Instance()->settings.get();
    // Stored as off first, because the press only toggles.
    DataManager::SetMusicOpen(0);
    settings->OnButtonPressed(1);  // on, at home
    ASSERT_FALSE(g.audio.music.empty());
    EXPECT_EQ(g.audio.music.back().clip, "Audio/Music/menu.wav");
    ASSERT_TRUE(g.Load(2));
    settings->OnButtonPressed(1);  // off
    EXPECT_FALSE(g.audio.IsMusicPlaying());
    const size_t before = g.audio.music.size();
    settings->OnButtonPressed(1);  // on, in a level
    // Exactly one new start, so switching on does not play one track and then replace it with
    // another.
    ASSERT_EQ(g.audio.music.size(), before + 1);
    EXPECT_EQ(g.audio.music.back().clip, "Audio/Music/theme_0.wav");
}

// The stored setting changes before the click sound is played. Switching off is therefore already
// silent, and switching on is heard.
TEST(Switches, SoundOffSilencesEvenItsOwnClickAndVibrationPulsesOnlyWhenOn) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    ASSERT_TRUE(g.Load(2));
    Pause* pause = UIManager::Instance()->pause.get();
    pause->node()->SetActive(true);
    g.Step(3);
    // Counts are compared with this value, because loading the level may have played clicks of its
    // own.
    const int clicks = g.EffectCount("btnPressed");
    pause->btnSound->Click();  // off
    EXPECT_EQ(DataManager::GetSoundOpen(), 0);
    EXPECT_EQ(g.EffectCount("btnPressed"), clicks);
    pause->btnSound->Click();  // on
    EXPECT_EQ(g.EffectCount("btnPressed"), clicks + 1);

    Settings* settings = UIManager::Instance()->settings.get();
    const size_t effects = g.audio.effects.size();
    // The buttons go by index: 0 is sound, 1 music and 2 vibration.
    settings->OnButtonPressed(0);  // sound off in the settings: no select cue either
    EXPECT_EQ(g.audio.effects.size(), effects);
    settings->OnButtonPressed(0);  // on: the cue of a switch that was off
    EXPECT_EQ(g.EffectCount("clipSelect_out"), 1);

    // Going from off to on gives one pulse as a sample; going from on to off gives none. Both
    // screens have to behave the same.
    struct Case {
        int before;
        int pulses;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.before);
        DataManager::SetVibrationOpen(c.before);
        // The stored setting and the haptics device are set together, as writing the setting here
        // is not relied on to update the device.
        g.haptics.SetEnabled(c.before > 0);
        const int p0 = g.haptics.lightPulses;
        pause->btnVibrate->Click();
        EXPECT_EQ(g.haptics.lightPulses - p0, c.pulses);
        EXPECT_EQ(g.haptics.IsEnabled(), c.before == 0);
        const int p1 = g.haptics.lightPulses;
        // The pause button has just flipped both, so they go back to the starting state before the
        // settings screen is tried.
        DataManager::SetVibrationOpen(c.before);
        g.haptics.SetEnabled(c.before > 0);
        settings->OnButtonPressed(2);
        EXPECT_EQ(g.haptics.lightPulses - p1, c.pulses);
    }
}

// Showing the pause dialog sets the time scale of the skeletons under the game menu to 0, and its
// continue button brings it back to 1.
TEST(PauseDialog, FreezesTheMascotUntilItsOwnHide) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    ASSERT_TRUE(g.Load(2));
    UIManager* ui = UIManager::Instance();
    Pause* pause = ui->pause.get();
    std::vector<sk::SkeletonView*> views;
    // The views are collected before the pause, so the same ones are checked while frozen and
    // after the release.
    ui->gameMenu->node()->GetComponentsInChildren<sk::SkeletonView>(views, true);
    // Activating the node is enough to freeze them; no step is needed in between.
    pause->node()->SetActive(true);
    for (sk::SkeletonView* v : views) EXPECT_EQ(v->timeScale, 0);
    pause->btnContinue->Click();
    EXPECT_FALSE(pause->node()->activeSelf());
    for (sk::SkeletonView* v : views) EXPECT_EQ(v->timeScale, 1);
}

// Picks a language while the settings screen lies over the pause dialog and the home screen, then
// leaves. All three must show the new language at once, so the labels are read before the next
// step.
TEST(SettingsScreen, LeavingItRelabelsItselfThePauseDialogAndTheHomeLabel) {
    Game g(true, shelltest::WriteStandIns);
    g.checkInvariants = false;  // the pause dialog is opened by hand over the home screen
    g.Step(20);
    UIManager* ui = UIManager::Instance();
    Pause* pause = ui->pause.get();
    pause->node()->SetActive(true);
    pause->btnSettings->Click();
    Settings* settings = ui->settings.get();
    // 0.4 s for the screen to slide in to x = 0.
    g.Step(4);
    EXPECT_FLOAT_EQ(settings->node()->anchoredPosition.x, 0);
    sk::Text* pauseSound = pause->node()->Find("Content/SoundRow/Label")->GetComponent<sk::Text>();
    sk::Text* settingsSound = settings->node()->Find("Panel/Switches/0/Label")->GetComponent<sk::Text>();
    ASSERT_EQ(pauseSound->text, "Sound");
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::German));
    // Going back does the relabelling; the line before it only stores the choice.
    settings->OnBackPressed();
    EXPECT_EQ(pauseSound->text, "Ton");
    EXPECT_EQ(settingsSound->text, "Ton");
    EXPECT_EQ(ui->MainMenuScreen()->lbLevel->text, "Level 1 [de]");
    g.Step(4);
    EXPECT_FLOAT_EQ(settings->node()->anchoredPosition.x, Settings::kHiddenX);
    // Hidden means slid aside to kHiddenX, not inactive, so code that asks whether the screen is
    // shown has to look at its position.
    EXPECT_TRUE(settings->node()->activeSelf());
}

// A language picked while the home screen is up re-labels it at once: its Play label (a
// text target) and its level label, without waiting for the settings screen to close.
TEST(HomeScreen, ALanguageSwitchRelabelsPlayAtOnce) {
    Game g(true, shelltest::WriteStandIns);
    g.Step(20);
    UIManager* ui = UIManager::Instance();
    MainMenu* home = ui->MainMenuScreen();
    // The label is found by its path under the home screen, so renaming btnPlay or lbPlay in the
    // scene breaks this test.
    sk::Text* play = home->node()->Find("btnPlay/lbPlay")->GetComponent<sk::Text>();
    ASSERT_EQ(play->text, "Play");
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::German));
    // Storing the language and refreshing are separate calls. The labels are read straight after
    // the refresh, with no step in between, so a refresh put off to the next frame would fail.
    ui->RefreshLanguage();
    EXPECT_EQ(play->text, "Spielen");
    EXPECT_EQ(home->lbLevel->text, "Level 1 [de]");
}

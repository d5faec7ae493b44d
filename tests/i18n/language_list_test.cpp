// The language list and the re-labelling that follows a pick.
#include <functional>

#include "i18n/local_target.h"
#include "i18n_fixture.h"
#include "platform/input/pointer.h"
#include "platform/services/audio.h"
#include "shell/dialog_language.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {

// A screen that re-labels itself when told the language changed, as the screens the UI
// manager names do.
class FakeScreen : public sk::ComponentT<FakeScreen> {
public:
    // Filled by MakeNamedScreen; a label that is not added here is not reached by RefreshLanguage.
    LocalTargetList localTargets;
    void RefreshLanguage() { localTargets.Flush(node()); }
};

// The UI manager as the language list reaches it: RefreshLanguage re-labels the screens it
// names (here the ones given to it) and first runs `onRefresh`.
class ScreensUIManager final : public sk::ComponentT<ScreensUIManager, UIManager> {
public:
    std::vector<sk::Ref<FakeScreen>> screens;
    std::function<void()> onRefresh;

    [[nodiscard]] MainMenu* MainMenuScreen() const override { return nullptr; }
    void ShowGameMenu() override {}
    void BackHome() override {}
    void ShowDialogWin(sk::Node*) override {}
    void ShowLanguageDialog() override {}
    // The hook runs before the loop, so it sees the state as it was when the refresh was asked
    // for, with no screen re-labelled yet. Entries that no longer yield a screen are skipped.
    void RefreshLanguage() override {
        if (onRefresh) onRefresh();
        for (const sk::Ref<FakeScreen>& r : screens)
            if (FakeScreen* screen = r.get()) screen->RefreshLanguage();
    }
    void CreateFlyIcon(Item&) override {}
    [[nodiscard]] StageReward* StageRewardDialog() const override { return nullptr; }

protected:
    // Makes this component the one UIManager::Instance() finds; the test that destroys its node
    // relies on the instance being null afterwards.
    void Awake() override { RegisterInstance(); }
};

// Sound that notes each cue through `played`, at the moment it is asked for.
class NotingAudio final : public sk::IAudio {
public:
    // Called synchronously from PlayEffect, so a test can look at other state, such as the
    // preferences, at the exact moment of the cue. Left empty, cues are dropped.
    std::function<void(std::string_view clip)> played;
    void PlayEffect(std::string_view clip, float) override {
        if (played) played(clip);
    }
    void PlayMusic(std::string_view, bool) override {}
    void StopMusic() override {}
    [[nodiscard]] bool IsMusicPlaying() const override { return false; }
    [[nodiscard]] std::string CurrentMusic() const override { return {}; }
    void SetPaused(bool) override {}
    [[nodiscard]] bool IsPaused() const override { return false; }
};

// Builds the dialog by hand instead of loading a scene: SetUp places the UI manager, and each test
// then calls MakeDialog with the number of rows it needs.
struct LanguageListTest : I18nWorld {
    ScreensUIManager* ui = nullptr;
    sk::Node* dialogNode = nullptr;
    DialogLanguage* dialog = nullptr;
    std::vector<LanguageItem*> items;

    void SetUp() override {
        I18nWorld::SetUp();
        // Only these three languages have tables. A pick of another one leaves the previous table
        // in use and logs an error, so tests that count errors must choose with care.
        tables = {{"English", R"({"map": {"language": "Language", "title": "Settings"}})"},
                  {"German", R"({"map": {"language": "Sprache", "title": "Einstellungen"}})"},
                  {"Korean", R"({"map": {"language": "언어", "title": "설정"}})"}};
        ui = scene->root().CreateChild("UIManager")->AddComponent<ScreensUIManager>();
    }

    // A list of `count` items whose labels read "scene N" as authored.
    void MakeDialog(int count) {
        dialogNode = scene->root().CreateChild("DialogLanguage");
        // Inactive before anything is added, so the dialog begins closed and Show has to open it.
        dialogNode->SetActive(false);
        sk::Node* title = Label(dialogNode, "Title", "language");
        for (int i = 0; i < count; ++i) {
            sk::Node* row = dialogNode->CreateChild("Item" + std::to_string(i));
            row->AddComponent<sk::CanvasGroup>();
            auto* item = row->AddComponent<LanguageItem>();
            sk::Node* label = row->CreateChild("Label");
            label->AddComponent<sk::Text>()->text = "scene " + std::to_string(i);
            // The references a scene file would normally supply are set by hand: the label that
            // receives the language name and the mark that shows the current choice.
            item->lbLanguage = label->GetComponent<sk::Text>();
            item->selectImage = row->CreateChild("Mark");
            items.push_back(item);
        }
        dialog = dialogNode->AddComponent<DialogLanguage>();
        // The order of this list matters: an item's position in it becomes its language code, so
        // items[5] stands for German and items[7] for Korean.
        for (LanguageItem* item : items) dialog->languageItems.emplace_back(item);
        dialog->localTargets.Add(title->GetComponent<LocalTarget>());
    }
    std::string LabelOf(int i) const { return items[static_cast<size_t>(i)]->lbLanguage->text; }
    bool Marked(int i) const { return items[static_cast<size_t>(i)]->selectImage->activeSelf(); }
    std::string Text(sk::Node* n) const { return n->GetComponent<sk::Text>()->text; }

    // A closed screen that the UI manager names.
    FakeScreen* MakeNamedScreen(sk::Node*& label) {
        sk::Node* n = scene->root().CreateChild("Settings");
        label = Label(n, "Title", "title");
        auto* screen = n->AddComponent<FakeScreen>();
        screen->localTargets.Add(label->GetComponent<LocalTarget>());
        // Closed before any frame runs, so its label does not start and translate itself; a
        // changed text must come from RefreshLanguage.
        n->SetActive(false);
        ui->screens.emplace_back(screen);
        return screen;
    }
};

}  // namespace

// Eight positions have a language name of their own. With 11 items, positions 8 to 10 have none
// and keep the authored text, while still taking their position as code.
TEST_F(LanguageListTest, ItemsTakeTheirPositionAsCodeAndShowTheirOwnNames) {
    struct Case {
        int count;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {8, {"English", "中文", "日本語", "Português", "Español", "Deutsch", "Français", "한국어"}},
        {11, {"English", "中文", "日本語", "Português", "Español", "Deutsch", "Français", "한국어", "scene 8",
              "scene 9", "scene 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // MakeDialog appends to `items`, so the rows of the dialog destroyed in the previous round
        // have to be dropped first.
        items.clear();
        MakeDialog(c.count);
        dialog->Refresh();
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(items[static_cast<size_t>(i)]->languageCode, i);
            EXPECT_EQ(LabelOf(i), c.labels[static_cast<size_t>(i)]);
        }
        dialogNode->Destroy();
        Frame();
    }
}

TEST_F(LanguageListTest, ShowMarksTheChosenLanguageAndTranslatesTheDialog) {
    // Nothing is stored yet, so the device decides: "ko" gives Korean, code 7, and only that row
    // may carry the mark.
    device.language = "ko";
    MakeDialog(10);
    dialog->Show();
    EXPECT_TRUE(dialogNode->activeSelf());
    EXPECT_EQ(Text(dialogNode->Find("Title")), "언어");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Marked(i), i == 7) << i;
    dialog->OnClosePressed();
    EXPECT_FALSE(dialogNode->activeSelf());
}

// Follows one pick from the sound to the refresh. The journal notes what was already stored or
// closed at each point, which fixes the order of steps and not just the final state.
TEST_F(LanguageListTest, PickingStoresClosesAndRelabelsTheNamedScreensAtOnce) {
    MakeDialog(10);
    sk::Node* settingsLabel = nullptr;
    MakeNamedScreen(settingsLabel);
    sk::Node* other = scene->root().CreateChild("DialogOther");
    sk::Node* otherLabel = Label(other, "Title", "title");
    // Lets the label under `other` start while its node is active. It takes the English text now
    // and will not translate itself again when the node is reactivated at the end.
    Frame();
    other->SetActive(false);
    Localization::Translate(&scene->root());
    ASSERT_EQ(Text(otherLabel), "Settings");

    std::vector<std::string> journal;
    NotingAudio audio;
    // `audio` is a local of this test, so the service pointer is cleared again after the press,
    // before the object goes away.
    sk::Svc().audio = &audio;
    scene->root().CreateChild("AudioManager")->AddComponent<AudioManager>();
    audio.played = [&](std::string_view clip) {
        // "stored=0" means the cue was asked for before the choice reached the preferences.
        journal.push_back(std::string(clip) + " stored=" + std::to_string(prefs.HasKey("selectedLanguage")));
    };
    ui->onRefresh = [&] {
        // By the time the refresh runs, the dialog must be closed and the new language readable,
        // or screens would be re-labelled in the old one.
        journal.push_back("refresh open=" + std::to_string(dialogNode->activeSelf()) +
                          " language=" + std::to_string(DataManager::GetSelectedLanguage()));
        dialog->RefreshLanguage();
    };
    dialog->Show();
    items[5]->OnPressed();
    sk::Svc().audio = nullptr;

    // Comparing the whole list also fixes the count: one cue and one refresh for one press.
    EXPECT_EQ(journal, (std::vector<std::string>{"Audio/btnPressed.wav stored=0", "refresh open=0 language=5"}));
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 5);
    EXPECT_FALSE(dialogNode->activeSelf());
    EXPECT_TRUE(Marked(5));
    EXPECT_FALSE(Marked(0));
    EXPECT_EQ(Text(settingsLabel), "Einstellungen") << "closed, yet re-labelled at once";
    EXPECT_EQ(Text(dialogNode->Find("Title")), "Sprache");
    EXPECT_EQ(Text(otherLabel), "Settings") << "not named by the UI manager: keeps its text until shown";
    other->SetActive(true);
    // Showing the node is not enough for a label that has already started; this call brings the
    // new text.
    Localization::Translate(other);
    EXPECT_EQ(Text(otherLabel), "Einstellungen");
}

// German is already in effect through the device, so picking it changes no language. The pick must
// still write the key, close the dialog and refresh the screens.
TEST_F(LanguageListTest, PickingTheCurrentLanguageStillStoresItAndRefreshesEverything) {
    device.language = "de";  // German by default, nothing stored yet
    MakeDialog(10);
    sk::Node* settingsLabel = nullptr;
    MakeNamedScreen(settingsLabel);
    // No table holds this text, so the German title asserted below shows that the refresh really
    // reached the label.
    settingsLabel->GetComponent<sk::Text>()->text = "stale";
    dialog->Show();
    ASSERT_FALSE(prefs.HasKey("selectedLanguage"));

    items[5]->OnPressed();
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 5);
    EXPECT_FALSE(dialogNode->activeSelf());
    EXPECT_EQ(Text(settingsLabel), "Einstellungen");
    // With code 5 stored, switching the device to English must not matter.
    device.language = "en";
    EXPECT_EQ(Localization::GetString("title"), "Einstellungen") << "the stored choice no longer follows the device";
}

TEST_F(LanguageListTest, ItemBeyondTheNamedLanguagesStoresItsCodeAndLookupsKeepTheLastTable) {
    MakeDialog(11);
    Choose(LanguageCode::German);
    // Loads the German table before the pick, so there is a previous table to fall back on.
    ASSERT_EQ(Localization::GetString("title"), "Einstellungen");
    dialog->Show();
    items[10]->OnPressed();
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 10);
    EXPECT_EQ(LabelOf(10), "scene 10");
    EXPECT_EQ(Localization::GetString("title"), "Einstellungen");
    // Code 10 has no table: the failed load is reported in one line, and the German texts stay in
    // use.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(LanguageListTest, WithoutAUIManagerAPickStillStoresAndClosesAndSaysWhatIsMissing) {
    MakeDialog(10);
    sk::Node* settingsLabel = nullptr;
    MakeNamedScreen(settingsLabel);
    settingsLabel->GetComponent<sk::Text>()->text = "stale";
    ui->node()->Destroy();
    // The frame after Destroy comes before the assertion that the instance is gone, which the rest
    // of the test depends on.
    Frame();
    ASSERT_EQ(UIManager::Instance(), nullptr);
    dialog->Show();
    items[7]->OnPressed();
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 7);
    EXPECT_FALSE(dialogNode->activeSelf());
    EXPECT_TRUE(Marked(7));
    EXPECT_EQ(Text(settingsLabel), "stale") << "no UI manager: nothing names it";
    // Korean has a table and loads without complaint, so the single line must be the one about the
    // missing manager.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UIManager"), std::string::npos) << errors[0];
}

TEST_F(LanguageListTest, PressedItemDimsUntilReleased) {
    MakeDialog(2);
    sk::PointerEventData e;
    // The group MakeDialog put on the row itself, so its alpha dims the label and the mark
    // together.
    auto* group = items[1]->node()->GetComponent<sk::CanvasGroup>();
    items[1]->OnPointerDown(e);
    EXPECT_FLOAT_EQ(group->alpha, LanguageItem::kPressedAlpha);
    items[1]->OnPointerUp(e);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

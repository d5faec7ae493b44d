// The language list and the re-labelling that follows a pick.
#include "i18n/local_target.h"
#include "i18n_fixture.h"
#include "platform/input/pointer.h"
#include "shell/dialog_language.h"

namespace {

// A screen that re-labels itself when told the language changed, as the screens the UI
// manager names do.
class FakeScreen : public sk::ComponentT<FakeScreen> {
public:
    LocalTargetList localTargets;
    void RefreshLanguage() { localTargets.Flush(node()); }
};

struct LanguageListTest : I18nWorld {
    sk::Node* dialogNode = nullptr;
    DialogLanguage* dialog = nullptr;
    std::vector<LanguageItem*> items;

    void SetUp() override {
        I18nWorld::SetUp();
        tables = {{"English", R"({"map": {"language": "Language", "title": "Settings"}})"},
                  {"German", R"({"map": {"language": "Sprache", "title": "Einstellungen"}})"},
                  {"Korean", R"({"map": {"language": "언어", "title": "설정"}})"}};
    }

    // A list of `count` items whose labels read "scene N" as authored.
    void MakeDialog(int count) {
        dialogNode = scene->root().CreateChild("DialogLanguage");
        dialogNode->SetActive(false);
        sk::Node* title = Label(dialogNode, "Title", "language");
        for (int i = 0; i < count; ++i) {
            sk::Node* row = dialogNode->CreateChild("Item" + std::to_string(i));
            row->AddComponent<sk::CanvasGroup>();
            auto* item = row->AddComponent<LanguageItem>();
            sk::Node* label = row->CreateChild("Label");
            label->AddComponent<sk::Text>()->text = "scene " + std::to_string(i);
            item->lbLanguage = label->GetComponent<sk::Text>();
            item->selectImage = row->CreateChild("Mark");
            items.push_back(item);
        }
        dialog = dialogNode->AddComponent<DialogLanguage>();
        for (LanguageItem* item : items) dialog->languageItems.emplace_back(item);
        dialog->localTargets.Add(title->GetComponent<LocalTarget>());
    }
    std::string LabelOf(int i) const { return items[static_cast<size_t>(i)]->lbLanguage->text; }
    bool Marked(int i) const { return items[static_cast<size_t>(i)]->selectImage->activeSelf(); }
    std::string Text(sk::Node* n) const { return n->GetComponent<sk::Text>()->text; }

    // A closed screen subscribed to the language change, and a closed dialog that is not.
    FakeScreen* MakeSubscribedScreen(sk::Node*& label) {
        sk::Node* n = scene->root().CreateChild("Settings");
        label = Label(n, "Title", "title");
        auto* screen = n->AddComponent<FakeScreen>();
        screen->localTargets.Add(label->GetComponent<LocalTarget>());
        n->SetActive(false);
        LanguageHooks::SubscribeRefresh(screen, [screen] { screen->RefreshLanguage(); });
        return screen;
    }
};

}  // namespace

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
    device.language = "ko";
    MakeDialog(10);
    dialog->Show();
    EXPECT_TRUE(dialogNode->activeSelf());
    EXPECT_EQ(Text(dialogNode->Find("Title")), "언어");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Marked(i), i == 7) << i;
    dialog->OnClosePressed();
    EXPECT_FALSE(dialogNode->activeSelf());
}

TEST_F(LanguageListTest, PickingStoresClosesAndRelabelsSubscribedScreensAtOnce) {
    MakeDialog(10);
    sk::Node* settingsLabel = nullptr;
    MakeSubscribedScreen(settingsLabel);
    sk::Node* other = scene->root().CreateChild("DialogOther");
    sk::Node* otherLabel = Label(other, "Title", "title");
    Frame();
    other->SetActive(false);
    Localization::Translate(&scene->root());
    ASSERT_EQ(Text(otherLabel), "Settings");

    std::vector<std::string> journal;
    LanguageHooks::SetButtonSound([&] { journal.push_back("sound stored=" + std::to_string(prefs.HasKey("selectedLanguage"))); });
    LanguageHooks::SubscribeRefresh(dialog, [&] {
        journal.push_back("refresh open=" + std::to_string(dialogNode->activeSelf()) +
                          " language=" + std::to_string(DataManager::GetSelectedLanguage()));
        dialog->RefreshLanguage();
    });
    dialog->Show();
    items[5]->OnPressed();

    EXPECT_EQ(journal, (std::vector<std::string>{"sound stored=0", "refresh open=0 language=5"}));
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 5);
    EXPECT_FALSE(dialogNode->activeSelf());
    EXPECT_TRUE(Marked(5));
    EXPECT_FALSE(Marked(0));
    EXPECT_EQ(Text(settingsLabel), "Einstellungen") << "closed, yet re-labelled at once";
    EXPECT_EQ(Text(dialogNode->Find("Title")), "Sprache");
    EXPECT_EQ(Text(otherLabel), "Settings") << "not subscribed: keeps its text until shown";
    other->SetActive(true);
    Localization::Translate(other);
    EXPECT_EQ(Text(otherLabel), "Einstellungen");
}

TEST_F(LanguageListTest, PickingTheCurrentLanguageStillStoresItAndRefreshesEverything) {
    device.language = "de";  // German by default, nothing stored yet
    MakeDialog(10);
    sk::Node* settingsLabel = nullptr;
    MakeSubscribedScreen(settingsLabel);
    settingsLabel->GetComponent<sk::Text>()->text = "stale";
    dialog->Show();
    ASSERT_FALSE(prefs.HasKey("selectedLanguage"));

    items[5]->OnPressed();
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 5);
    EXPECT_FALSE(dialogNode->activeSelf());
    EXPECT_EQ(Text(settingsLabel), "Einstellungen");
    device.language = "en";
    EXPECT_EQ(Localization::GetString("title"), "Einstellungen") << "the stored choice no longer follows the device";
}

TEST_F(LanguageListTest, ItemBeyondTheNamedLanguagesStoresItsCodeAndLookupsKeepTheLastTable) {
    MakeDialog(11);
    Choose(LanguageCode::German);
    ASSERT_EQ(Localization::GetString("title"), "Einstellungen");
    dialog->Show();
    items[10]->OnPressed();
    EXPECT_EQ(prefs.GetInt("selectedLanguage", -1), 10);
    EXPECT_EQ(LabelOf(10), "scene 10");
    EXPECT_EQ(Localization::GetString("title"), "Einstellungen");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(LanguageListTest, SubscriptionEndsWithItsOwner) {
    sk::Node* label = nullptr;
    FakeScreen* screen = MakeSubscribedScreen(label);
    int runs = 0;
    LanguageHooks::SubscribeRefresh(screen, [&] { ++runs; });  // replaces the first one
    LanguageHooks::RunRefresh();
    EXPECT_EQ(runs, 1);
    screen->node()->Destroy();
    Frame();
    LanguageHooks::RunRefresh();
    EXPECT_EQ(runs, 1);
}

TEST_F(LanguageListTest, PressedItemDimsUntilReleased) {
    MakeDialog(2);
    sk::PointerEventData e;
    auto* group = items[1]->node()->GetComponent<sk::CanvasGroup>();
    items[1]->OnPointerDown(e);
    EXPECT_FLOAT_EQ(group->alpha, LanguageItem::kPressedAlpha);
    items[1]->OnPointerUp(e);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

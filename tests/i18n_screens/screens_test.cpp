// The loading screens and the language list as authored: the level overlay's dots, its
// no-network notice, the boot screen's dots, and the list's items, picks and labels.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/game_manager.h"
#include "core/translate.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "i18n/localization.h"
#include "shell/dialog_language.h"
#include "shell/loading.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {

// The game booted with small tables served from memory; German has no "language".
class Screens : public ::testing::Test {
protected:
    Screens() {
        Localization::Reset();
        Localization::SetLoader([this](const std::string& address) -> std::optional<std::string> {
            for (auto& [name, text] : tables)
                if (address == "Resources/Localization/" + name + ".json") return text;
            return std::nullopt;
        });
        game = std::make_unique<Game>(true, [](Game& g) { coretest::WriteGeneratedStandIns(g); });
    }
    ~Screens() override {
        game.reset();
        Localization::SetLoader({});
        Localization::Reset();
    }

    Translate& overlay() { return *UIManager::Instance()->translate.get(); }
    std::string overlayText() { return overlay().lbText->text; }
    DialogLanguage& list() { return *game->SceneNode("Canvas/DialogLanguage")->GetComponent<DialogLanguage>(); }

    std::map<std::string, std::string> tables = {
        {"English", R"({"map":{"isloading":"Loading","language":"Language","ok":"OK","no_network_title":"No connection"}})"},
        {"German", R"({"map":{"isloading":"Wird geladen","ok":"OK","no_network_title":"Keine Verbindung"}})"},
    };
    std::unique_ptr<Game> game;
};

}  // namespace

TEST_F(Screens, OverlayDotsChangeHalfASecondAfterShowingAndCycle) {
    overlay().Show();
    EXPECT_EQ(overlayText(), "Loading.");
    const char* expected[] = {"Loading.", "Loading.", "Loading..", "Loading...", "Loading."};
    // Frames are 0.1 s: a change every fifth frame, the first one 0.5 s after showing.
    for (int i = 1; i < 5; ++i) {
        game->Step(4);
        EXPECT_EQ(overlayText(), expected[i - 1]) << i;
        game->Step(1);
        EXPECT_EQ(overlayText(), expected[i]) << i;
    }
    EXPECT_TRUE(game->Logged("Translate:Show()..."));
}

TEST_F(Screens, OverlayShownAfterALanguageChangeShowsTheNewTextFromOneDot) {
    overlay().Show();
    game->Step(15);
    EXPECT_EQ(overlayText(), "Loading...");
    overlay().Hide();
    EXPECT_TRUE(overlay().node()->activeSelf());  // down on the next frame
    game->Step();
    EXPECT_FALSE(overlay().node()->activeSelf());

    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::German));
    overlay().Show();
    EXPECT_EQ(overlayText(), "Wird geladen.");
    game->Step(5);
    EXPECT_EQ(overlayText(), "Wird geladen.");
    game->Step(5);
    EXPECT_EQ(overlayText(), "Wird geladen..");
}

TEST_F(Screens, OkOnTheNoNetworkNoticeHidesNoticeAndOverlay) {
    game->http->failures["Assets/Prefabs/Levels/CleanUp/level_cleanup_2.prefab"] = "Could not resolve host";
    game->Load(2);
    sk::Node* notice = overlay().noNetWork.get();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_TRUE(overlay().node()->activeSelf());
    EXPECT_EQ(game->gm().currentLevel, -1);

    notice->Find("btnOk")->GetComponent<sk::Button>()->Click();
    EXPECT_FALSE(notice->activeSelf());
    game->Step();
    EXPECT_FALSE(overlay().node()->activeSelf());
    EXPECT_TRUE(game->Logged("Translate:Hide()..."));

    // The next failure after a language change shows the notice in that language.
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::German));
    game->Load(2);
    ASSERT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(notice->Find("lbTitle")->GetComponent<sk::Text>()->text, "Keine Verbindung");
    notice->Find("btnOk")->GetComponent<sk::Button>()->Click();
    game->Step();

    // The next load comes up with the overlay alone, not the old notice.
    game->http->failures.clear();
    game->gm().LoadLevel(0, 2);
    EXPECT_TRUE(overlay().node()->activeSelf());
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(Screens, BootScreenDotsCycleLikeTheOverlays) {
    // The shipped boot screen, in a scene of its own (the game unloads the boot scene 1 s
    // after start-up).
    std::unique_ptr<sk::Node> tree;
    bool built = false;
    game->loader->LoadSceneTree("LoadScene", [&](std::unique_ptr<sk::Node> t, std::string) {
        tree = std::move(t);
        built = true;
    });
    ASSERT_TRUE(game->PumpUntil([&] { return built; }));
    ASSERT_NE(tree, nullptr);
    sk::Node* authored = tree->Find("Canvas/Loading");
    ASSERT_NE(authored, nullptr);
    sk::Scene* boot = game->engine.scenes.CreateScene("Boot");
    sk::Node* screen = boot->root().AddChild(authored->Clone());
    Loading* loading = screen->GetComponent<Loading>();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->lbText.get(), nullptr);
    EXPECT_EQ(loading->lbText->text.substr(0, 7), "Loading");

    loading->node()->SetActive(false);
    loading->node()->SetActive(true);
    EXPECT_EQ(loading->repeat, 0);
    const char* expected[] = {"Loading.", "Loading..", "Loading...", "Loading."};
    for (const char* e : expected) {
        game->Step(5);
        EXPECT_EQ(loading->lbText->text, e);
    }
    loading->node()->SetActive(false);
    game->Step(10);
    EXPECT_EQ(loading->lbText->text, "Loading.");  // stopped while hidden
}

TEST_F(Screens, LanguageListOffersEveryLanguageAndKeepsTheSceneNamesOfArabicAndRussian) {
    list().Show();
    ASSERT_EQ(list().languageItems.size(), 10u);
    const char* names[] = {"English", "中文", "日本語", "Português", "Español",
                           "Deutsch", "Français", "한국어", "العربية", "Русский"};
    for (size_t i = 0; i < 10; ++i) {
        LanguageItem* item = list().languageItems[i].get();
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->languageCode, static_cast<int>(i));
        EXPECT_EQ(item->lbLanguage->text, names[i]) << i;
        EXPECT_EQ(item->lbLanguage->language, IsoCodeOf(static_cast<int>(i))) << i;  // drawn in its own face
        EXPECT_EQ(item->selectImage->activeSelf(), i == 0) << i;
    }
    EXPECT_EQ(game->SceneNode("Canvas/DialogLanguage/Content/lbTitle")->GetComponent<sk::Text>()->text, "Language");

    game->SceneNode("Canvas/DialogLanguage/Content/btnClose")->GetComponent<sk::Button>()->Click();
    EXPECT_FALSE(list().node()->activeSelf());
}

TEST_F(Screens, PickingTheCurrentLanguageStillStoresAndRefreshesAndAMissingKeyIsEmpty) {
    // The list's title re-labels only through the UI manager's refresh once the list is closed.
    sk::Text* title = game->SceneNode("Canvas/DialogLanguage/Content/lbTitle")->GetComponent<sk::Text>();
    list().Show();
    title->text = "stale";
    EXPECT_FALSE(game->prefs.HasKey("selectedLanguage"));
    list().languageItems[0]->OnPressed();
    EXPECT_TRUE(game->prefs.HasKey("selectedLanguage"));
    EXPECT_EQ(DataManager::GetSelectedLanguage(), 0);
    EXPECT_FALSE(list().node()->activeSelf());
    EXPECT_EQ(title->text, "Language") << "refreshed although the language did not change";

    list().Show();
    title->text = "stale";
    list().languageItems[5]->OnPressed();
    EXPECT_FALSE(list().node()->activeSelf());
    // German has no "language": the title goes empty, not English.
    EXPECT_EQ(title->text, "");
    list().Show();
    EXPECT_TRUE(list().languageItems[5]->selectImage->activeSelf());
    EXPECT_FALSE(list().languageItems[0]->selectImage->activeSelf());
    EXPECT_EQ(title->text, "");
}

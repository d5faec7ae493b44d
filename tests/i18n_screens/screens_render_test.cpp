// Every language drawn from the built content: the home screen, the settings screen, the
// language list and the no-network notice. No label of the language list or the notice may
// lack a glyph or run past its room (the width its FixTextWidth allows); the pictures go to
// <build>/i18n_shots/. The tutorial and every other screen: every_screen_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/game_manager.h"
#include "core/translate.h"
#include "core/tutorial.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "i18n/fix_text_width.h"
#include "i18n/localization.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "shell/dialog_language.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"

using coretest::Game;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// Labels drawn under root that lack a glyph or are wider than they may be: the width of their
// FixTextWidth, else their own rect.
std::string Faults(sk::Node* root, sk::sdl::TextRenderer& text) {
    std::ostringstream out;
    std::vector<sk::Text*> labels;
    root->GetComponentsInChildren<sk::Text>(labels);
    for (sk::Text* t : labels) {
        if (t->text.empty()) continue;
        for (uint32_t cp : CodePoints(t->text))
            if (cp > 0x20 && !text.Covers(t->font, cp)) {
                out << t->node()->Path() << ": no glyph U+" << std::hex << cp << std::dec << "\n";
                break;
            }
        const auto* fix = t->node()->GetComponent<FixTextWidth>();
        const float room = fix ? fix->width : t->node()->rect().width;
        if (room > 0 && t->preferredWidth() > room + 0.5f)
            out << t->node()->Path() << ": \"" << t->text << "\" " << t->preferredWidth() << " wide in " << room << "\n";
    }
    return out.str();
}

}  // namespace

TEST(LanguageScreens, EveryLanguageFitsTheLanguageListAndTheNotice) {
    const fs::path built = fs::path(SK_BINARY_DIR) / "content";
    if (!fs::exists(built / "Scenes/GameScene.scene")) GTEST_SKIP() << "content not built";
    sk::sdl::TextRenderer text(built.string());
    sk::SetTextMetrics(&text);
    auto off = sk::sdl::OffscreenRenderer::Create(1080, 1920, &text);
    ASSERT_NE(off, nullptr);
    sk::SetTextureSink(&off->renderer());
    const fs::path dir = fs::path(SK_BINARY_DIR) / "i18n_shots";
    fs::create_directories(dir);
    Localization::SetLoader({});
    Localization::SetContentRoot(built);
    const char* codes[] = {"en", "zh", "ja", "pt", "es", "de", "fr", "ko", "ar", "ru"};
    auto shoot = [&](Game& g, const std::string& picture, sk::Node* root, bool checked) {
        g.Step(30);  // FixTextWidth shrinks one point a frame
        sk::DrawList list;
        g.engine.BuildDrawList(list);
        EXPECT_TRUE(off->RenderToPng(list, (dir / (picture + ".png")).string()));
        ASSERT_NE(root, nullptr) << picture;
        if (checked) {
            EXPECT_EQ(Faults(root, text), "") << picture;
        }
    };
    Localization::Reset();
    {
        Game g(true, {}, built);
        UIManager* ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        for (int lang = 0; lang < 10; ++lang) {
            const std::string code = codes[lang];
            // As a pick in the language list does, without the list.
            DataManager::SetSelectedLanguage(lang);
            ui->RefreshLanguage();
            Localization::Translate(g.SceneNode("Canvas/MainMenu"));  // as at a start in this language
            shoot(g, "home_" + code, g.SceneNode("Canvas/MainMenu"), false);
            ui->settings->Show();
            // A language is picked from the open settings screen, which re-labels it then.
            Localization::Translate(ui->settings->node());
            shoot(g, "settings_" + code, ui->settings->node(), false);
            ui->ShowLanguageDialog();
            shoot(g, "language_" + code, g.SceneNode("Canvas/DialogLanguage"), true);
            ui->dialogLanguage->Hide();
            ui->settings->node()->SetActive(false);
            ui->translate->ShowNoNetWork();
            shoot(g, "notice_" + code, ui->translate->node(), true);
            ui->translate->OnOkPressed();
            g.Step();
        }
    }
    Localization::Reset();
    sk::SetTextureSink(nullptr);
    sk::SetTextMetrics(nullptr);
}

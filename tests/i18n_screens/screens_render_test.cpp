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
#include "screens_shots.h"
#include "i18n/fix_text_width.h"
#include "i18n/localization.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "shell/dialog_language.h"
#include "shell/settings.h"
#include "telemetry/dialog_contact.h"
#include "ui/ui_manager.h"

using coretest::Game;
namespace fs = std::filesystem;

namespace {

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

TEST_F(LanguageScreens, EveryLanguageFitsTheLanguageListAndTheNotice) {
    sk::sdl::TextRenderer& text = Text();
    const std::filesystem::path dir = ShotsDir();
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
}

// The feedback form with what the player types: English typed in Arabic reads left to right
// from the left of its field, Arabic typed in English from the right; the empty e-mail field's
// placeholder keeps the game's side. Checked on the drawn picture (<build>/i18n_shots/).
TEST_F(LanguageScreens, TypedFeedbackReadsInItsOwnDirection) {
    const std::filesystem::path dir = ShotsDir();
    {
        Game g(true, {}, built);
        UIManager* ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        struct Case {
            int language;
            const char* code;
            const char* typed;
            bool fromTheRight;
        };
        const Case cases[] = {
            {8, "ar", "could it show a little more?", false},
            {8, "ar", "123 abc!", false},
            {8, "ar", "أحببت المرحلة 3!", true},
            {0, "en", "أحببت المرحلة 3!", true},
            {0, "en", "could it show a little more?", false},
        };
        for (const Case& c : cases) {
            const std::string what = std::string(c.code) + ": " + c.typed;
            DataManager::SetSelectedLanguage(c.language);
            ui->RefreshLanguage();
            ui->dialogContact->Show();
            sk::InputField* content = ui->dialogContact->content.get();
            ASSERT_NE(content, nullptr);
            content->Focus();
            content->Type(c.typed);
            g.Step(30);
            sk::DrawList list;
            g.engine.BuildDrawList(list);
            off->Render(list);
            EXPECT_TRUE(off->SavePng((dir / ("feedback_typed_" + std::to_string(&c - cases) + "_" + c.code + ".png")).string()));
            // The screen box of a drawn label's rect, in picture pixels (origin top-left), and
            // the columns its colour inks on its first line (the field's art lies under the rest).
            auto inkOf = [&](const sk::Node* node, float& rectLeft, float& rectRight, int& inkLeft, int& inkRight) {
                for (const sk::DrawItem& item : list.items) {
                    if (item.kind != sk::DrawItem::Kind::Text || item.node != node) continue;
                    const sk::TextDraw& t = list.texts[item.textIndex];
                    const sk::Vec2 a = t.world.Apply({t.rect.xMin(), t.rect.yMin()});
                    const sk::Vec2 b = t.world.Apply({t.rect.xMax(), t.rect.yMax()});
                    rectLeft = std::min(a.x, b.x);
                    rectRight = std::max(a.x, b.x);
                    const int top = static_cast<int>(list.screenSize.y - std::max(a.y, b.y));
                    const int bottom = std::min(static_cast<int>(list.screenSize.y - std::min(a.y, b.y)),
                                                top + static_cast<int>(1.5f * static_cast<float>(t.size)));
                    inkLeft = -1;
                    inkRight = -1;
                    for (int y = top; y < bottom; ++y)
                        for (int x = static_cast<int>(rectLeft); x < static_cast<int>(rectRight); ++x) {
                            const sk::Color p = off->PixelAt(x, y);
                            if (std::fabs(p.r - t.color.r) + std::fabs(p.g - t.color.g) + std::fabs(p.b - t.color.b) > 0.12f)
                                continue;
                            if (inkLeft < 0 || x < inkLeft) inkLeft = x;
                            inkRight = std::max(inkRight, x);
                        }
                    return true;
                }
                return false;
            };
            float left = 0, right = 0;
            int inkLeft = -1, inkRight = -1;
            ASSERT_TRUE(inkOf(content->textComponent->node(), left, right, inkLeft, inkRight)) << what;
            ASSERT_GE(inkLeft, 0) << what << ": no ink";
            // A short text sits at one end of its 680-unit-wide field, half of it or more empty.
            if (c.fromTheRight) {
                EXPECT_LT(right - static_cast<float>(inkRight), 12) << what;
                EXPECT_GT(static_cast<float>(inkLeft) - left, 150) << what;
            } else {
                EXPECT_LT(static_cast<float>(inkLeft) - left, 12) << what;
                EXPECT_GT(right - static_cast<float>(inkRight), 150) << what;
            }
            const sk::Node* hint = ui->dialogContact->email->node()->FindChild("Holder");
            ASSERT_NE(hint, nullptr);
            ASSERT_TRUE(inkOf(hint, left, right, inkLeft, inkRight)) << what;
            ASSERT_GE(inkLeft, 0) << what << ": no placeholder ink";
            if (c.language == 8) {
                EXPECT_LT(right - static_cast<float>(inkRight), 12) << what << ": placeholder";
            } else {
                EXPECT_LT(static_cast<float>(inkLeft) - left, 12) << what << ": placeholder";
            }
            content->EndEdit();
            ui->dialogContact->node()->SetActive(false);
        }
    }
}

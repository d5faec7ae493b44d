// Every screen and dialog of the game in every language, drawn by the window's renderer
// offscreen with the banner showing. A screen fails on a label wider than its box or drawn
// off the view or outside its clip, on a glyph no face has (it would be the "missing" box),
// on two buttons or fields that overlap, on a label over art beside it (an icon in its row)
// or over the folded ends of a ribbon or banner, and on anything drawn in the banner's room;
// the boot screen and the tutorial's four steps likewise, and the tutorial's first step
// shades all but its hole. In Arabic the rows a reader takes from the right stand mirrored,
// and what follows the picture or time does not. The pictures stay in
// <build>/i18n_shots/every/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/tutorial.h"
#include "data/data_manager.h"
#include "data/language_code.h"
#include "game_fixture/fixture.h"
#include "screens_shots.h"
#include "core/hud/game_menu.h"
#include "shell/dialog_language.h"
#include "i18n/localization.h"
#include "core/translate.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/graphics.h"
#include "platform/scene/particles.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sim/banner_strip.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"
#include "telemetry/dialog_contact.h"
#include "telemetry/dialog_rate.h"
#include "rewards/coin_fly.h"
#include "platform/assets/asset_loader.h"
#include "platform/scene/scene_manager.h"

#include <nlohmann/json.hpp>

using coretest::Game;
namespace fs = std::filesystem;

namespace {

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(sk::Vec2 p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    [[nodiscard]] float Overlap(const Box& o) const {
        const float w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
        return w > 0 && h > 0 ? w * h : 0;
    }
};

bool Under(const sk::Node* n, const sk::Node* root) {
    for (; n; n = n->parent())
        if (n == root) return true;
    return false;
}

Box ScreenBox(const sk::Node* n) {
    const sk::Rect r = n->rect();
    Box b;
    for (sk::Vec2 p : {sk::Vec2{r.x, r.y}, sk::Vec2{r.xMax(), r.y}, sk::Vec2{r.xMax(), r.yMax()}, sk::Vec2{r.x, r.yMax()}})
        b.Add(n->TransformPoint(p));
    return b;
}

// Sprite address -> the px at its left and right that a label keeps clear of (the folded
// ends of ribbons and the banner), as the art generator lists them in UI/ui.json.
using LabelInsets = std::map<std::string, std::pair<float, float>>;

LabelInsets ReadLabelInsets(const fs::path& content) {
    LabelInsets out;
    std::ifstream in(content / "UI/ui.json");
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) return out;
    for (const auto& e : doc.value("sprites", nlohmann::json::array()))
        if (e.contains("labelInset")) out[e["file"].get<std::string>()] = {e["labelInset"][0].get<float>(), e["labelInset"][1].get<float>()};
    return out;
}

bool Contains(const Box& b, sk::Vec2 p) { return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1; }

// What is wrong with the screen under `root` in this frame's draw list (bannerTop: pixels
// kept free at the bottom, 0 when no banner shows).
std::string Faults(const sk::DrawList& list, const sk::Node* root, sk::sdl::TextRenderer& text, float bannerTop,
                   const LabelInsets& insets) {
    std::ostringstream out;
    const sk::Vec2 view = list.screenSize;
    struct Drawn {
        const sk::Node* node;
        Box box;
        size_t order;  // in drawing order
    };
    std::vector<Drawn> art, labels;
    for (const sk::DrawItem& item : list.items) {
        if (!item.node || !Under(item.node, root) || item.node->GetComponent<sk::ParticleSystem>()) continue;
        Box drawn;
        const std::string where = item.node->Path();
        if (item.kind == sk::DrawItem::Kind::Mesh) {
            for (uint32_t v = item.firstVertex; v < item.firstVertex + item.vertexCount; ++v) drawn.Add(list.vertices[v].pos);
        } else {
            const sk::TextDraw& t = list.texts[item.textIndex];
            for (uint32_t cp : CodePoints(t.text))
                if (cp > 0x20 && !text.Covers(t.font, cp, t.language)) {
                    out << where << ": no face draws U+" << std::hex << cp << std::dec << " of \"" << t.text << "\"\n";
                    break;
                }
            const sk::Vec2 m = text.MeasureIn(t.language, t.direction, t.font, t.size, t.text);
            if (m.x > t.rect.width + 1)
                out << where << ": \"" << t.text << "\" is " << m.x << " wide in " << t.rect.width << "\n";
            if (m.y > t.rect.height + 0.3f * static_cast<float>(t.size))
                out << where << ": \"" << t.text << "\" is " << m.y << " high in " << t.rect.height << "\n";
            // Where the renderer puts the label in its rect.
            const int column = static_cast<int>(t.align) % 3, row = static_cast<int>(t.align) / 3;
            const float left = column == 0 ? t.rect.xMin() : column == 1 ? t.rect.center().x - m.x / 2 : t.rect.xMax() - m.x;
            const float top = row == 0 ? t.rect.yMax() : row == 1 ? t.rect.center().y + m.y / 2 : t.rect.yMin() + m.y;
            for (sk::Vec2 p : {sk::Vec2{left, top}, sk::Vec2{left + m.x, top}, sk::Vec2{left, top - m.y}, sk::Vec2{left + m.x, top - m.y}})
                drawn.Add(t.world.Apply(p));
            if (drawn.x0 < -1 || drawn.x1 > view.x + 1 || drawn.y1 > view.y + 1)
                out << where << ": \"" << t.text << "\" runs off the view\n";
            if (item.clipped && (drawn.x0 < item.clip.xMin() - 1 || drawn.x1 > item.clip.xMax() + 1 ||
                                 drawn.y0 < item.clip.yMin() - 1 || drawn.y1 > item.clip.yMax() + 1))
                out << where << ": \"" << t.text << "\" is clipped by its mask\n";
        }
        if (bannerTop > 0 && drawn.y0 < bannerTop - 0.5f && drawn.x1 > drawn.x0)
            out << where << ": drawn down to y " << drawn.y0 << ", under the banner (top at " << bannerTop << ")\n";
        if (drawn.x1 > drawn.x0)
            (item.kind == sk::DrawItem::Kind::Text ? labels : art).push_back({item.node, drawn, static_cast<size_t>(&item - list.items.data())});
    }
    // A label sits on art that holds its middle (a button, a chip, a bar) and stays off art
    // beside it, unless its own backing covers that art there (a badge on a button's corner);
    // over a ribbon or the banner it keeps off the folded ends.
    for (const Drawn& label : labels) {
        const sk::Vec2 mid{(label.box.x0 + label.box.x1) / 2, (label.box.y0 + label.box.y1) / 2};
        auto backs = [&](const Drawn& a) { return Contains(ScreenBox(a.node), mid) || Under(label.node, a.node); };
        for (const Drawn& a : art) {
            const auto* image = a.node->GetComponent<sk::Image>();
            if (!image) continue;
            const Box place = ScreenBox(a.node);
            if (Contains(place, mid) || Under(label.node, a.node)) {
                const auto inset = image->sprite ? insets.find(image->sprite->name) : insets.end();
                if (inset == insets.end()) continue;
                // Sliced art keeps its ends at their pixel size (shrunk together when the rect
                // is narrower than both); simple art scales with its rect.
                const float width = std::max(a.node->rect().width, 1.0f), perUnit = (place.x1 - place.x0) / width;
                const float ends = image->sprite->border[0] + image->sprite->border[2];
                const float perPixel = image->type == sk::Image::Type::Sliced
                                           ? perUnit * (ends > width ? width / ends : 1.0f)
                                           : (place.x1 - place.x0) / image->sprite->size().x;
                if (label.box.x0 < place.x0 + inset->second.first * perPixel - 1 || label.box.x1 > place.x1 - inset->second.second * perPixel + 1)
                    out << label.node->Path() << ": runs over the ends of " << a.node->Path() << "\n";
                continue;
            }
            const Box over{std::max(label.box.x0, a.box.x0), std::max(label.box.y0, a.box.y0), std::min(label.box.x1, a.box.x1),
                           std::min(label.box.y1, a.box.y1)};
            const float w = over.x1 - over.x0, h = over.y1 - over.y0;
            if (w <= 3 || h <= 3) continue;
            const bool hidden = std::any_of(art.begin(), art.end(), [&](const Drawn& k) {
                return k.order > a.order && backs(k) && k.box.x0 <= over.x0 + 1 && k.box.x1 >= over.x1 - 1 &&
                       k.box.y0 <= over.y0 + 1 && k.box.y1 >= over.y1 - 1;
            });
            if (!hidden) out << label.node->Path() << ": covers " << a.node->Path() << " (" << w << " x " << h << ")\n";
        }
    }
    // Buttons and fields that take a press: no two may share a spot.
    std::vector<const sk::Node*> targets;
    std::vector<sk::Button*> buttons;
    std::vector<sk::InputField*> fields;
    const_cast<sk::Node*>(root)->GetComponentsInChildren<sk::Button>(buttons);
    const_cast<sk::Node*>(root)->GetComponentsInChildren<sk::InputField>(fields);
    for (sk::Button* b : buttons)
        if (b->IsInteractable()) targets.push_back(b->node());
    for (sk::InputField* f : fields)
        if (f->isActiveAndEnabled()) targets.push_back(f->node());
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = i + 1; j < targets.size(); ++j) {
            if (Under(targets[i], targets[j]) || Under(targets[j], targets[i])) continue;
            if (ScreenBox(targets[i]).Overlap(ScreenBox(targets[j])) > 4)
                out << targets[i]->Path() << " and " << targets[j]->Path() << " overlap\n";
        }
    return out.str();
}

// Two things on a screen, `left` authored left of `right`. In a right-to-left language a
// row mirrors (`mirrors`), so the order turns round; the picture, the item strip, bars that
// fill and the multiplier scale keep theirs.
struct Order {
    const char* left;
    const char* right;
    bool mirrors;
};
const std::map<std::string, std::vector<Order>>& Orders() {
    static const std::map<std::string, std::vector<Order>> table = {
        {"home", {{"Top/CoinBar", "Top/btnSettings", true}, {"Top/CoinBar/coin", "Top/CoinBar/lbCoin", true}}},
        {"language", {{"Content/Items/Item0", "Content/Items/Item1", true}, {"Content/lbTitle", "Content/btnClose", true}}},
        {"hud",
         {{"Top/Home", "Top/Settings", true},
          {"Top/Heart", "Top/Pause", true},
          {"Top/Heart/Image", "Top/Heart/lbHP", true},
          {"Strip/Slot0", "Strip/Slot2", false},
          {"Top/Track/Node1", "Top/Track/Node4", false}}},
        {"exit", {{"Content/btnExit", "Content/btnClose", true}}},
        {"pause_exit", {{"Content/btnExit", "Content/btnClose", true}}},
        {"stage_reward",
         {{"Content/btnReward/badge", "Content/btnReward/coin", true}, {"Content/btnNormal/Text", "Content/btnNormal/coin", true}}},
        {"out_of_hearts", {{"Content/lbTitle", "Content/btnClose", true}}},
        {"win",
         {{"Content/btnHome", "Content/btnPlay", true},
          {"Content/CoinBar/coin", "Content/CoinBar/lbCoin", true},
          {"Content/Box/subBoxRoot", "Content/Box/lbStarBox", true},
          {"Content/Box/BoxProgress/star", "Content/Box/BoxProgress/lbProgress", false}}},
        {"box_open",
         {{"Content/BaseCoin/coin", "Content/BaseCoin/lbBaseCoin", true},
          {"Content/btnReward/badge", "Content/btnReward/coin", true},
          {"Content/Scale/zone0", "Content/Scale/zone6", false}}},
        {"coin_fly", {{"Content/CoinBar/target", "Content/CoinBar/lbCoin", true}}},
        {"rate", {{"Content/Step1/Stars/Star1", "Content/Step1/Stars/Star5", true}, {"Content/Step1/lbTitle", "Content/btnClose", true}}},
        {"feedback", {{"Content/lbTitle", "Content/btnClose", true}}},
    };
    return table;
}

std::string OrderFaults(const std::string& screen, const sk::Node* root, bool rtl) {
    const auto rows = Orders().find(screen);
    if (rows == Orders().end()) return "";
    std::ostringstream out;
    for (const Order& o : rows->second) {
        const sk::Node* a = const_cast<sk::Node*>(root)->Find(o.left);
        const sk::Node* b = const_cast<sk::Node*>(root)->Find(o.right);
        if (!a || !b) {
            out << "no " << (a ? o.right : o.left) << "\n";
            continue;
        }
        const bool turned = rtl && o.mirrors;
        const float xa = a->position().x, xb = b->position().x;
        if (turned ? !(xa > xb) : !(xa < xb))
            out << o.left << " at x " << xa << " and " << o.right << " at x " << xb << ": should be "
                << (turned ? "right-to-left" : "left-to-right") << "\n";
    }
    return out.str();
}

}  // namespace

TEST_F(LanguageScreens, EveryScreenAndDialogFitsInEveryLanguageWithTheBannerShowing) {
    sk::sdl::TextRenderer& text = Text();
    const std::filesystem::path dir = ShotsDir("every");
    const LabelInsets insets = ReadLabelInsets(built);
    ASSERT_TRUE(insets.count("UI/ribbon_red.png") && insets.count("UI/level_cleared.png")) << "UI/ui.json lists no label room";
    {
        Game g(true,
               [](Game& game) {
                   bool done = false;
                   game.loader->PreloadResources({"Prefabs/DialogRate"}, [&](bool ok) { done = ok; });
                   ASSERT_TRUE(game.PumpUntil([&] { return done; }));
               },
               built);
        g.checkInvariants = false;  // every screen and dialog is opened by hand, one after the other
        // The banner as the app draws it: on the ads' canvas, its room kept free.
        sk::sim::BannerStrip banner(*sk::sim::AddAdsCanvas(g.engine.scenes.persistent()->root()));
        sk::sim::BannerPresentation shown;
        shown.visible = true;
        banner.Update(shown);
        g.Step();
        const float bannerTop = g.engine.safeBottomPixels();
        ASSERT_GT(bannerTop, 100.0f);

        UIManager* ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        for (int lang = 0; lang < kLanguageCount; ++lang) {
            const std::string code = IsoCodeOf(lang);
            DataManager::SetSelectedLanguage(lang);
            ui->RefreshLanguage();
            const bool rtl = sk::IsRightToLeftLanguage(code);
            // frames: pop-ins end; FixTextWidth shrinks one point a frame
            auto shoot = [&](const std::string& name, sk::Node* root, int frames = 30) {
                g.Step(frames);
                ASSERT_NE(root, nullptr) << name;
                sk::DrawList list;
                g.engine.BuildDrawList(list);
                EXPECT_TRUE(off->RenderToPng(list, (dir / (name + "_" + code + ".png")).string()));
                EXPECT_EQ(Faults(list, root, text, bannerTop, insets), "") << name << " in " << code;
                EXPECT_EQ(OrderFaults(name, root, rtl), "") << name << " in " << code;
            };
            shoot("home", g.SceneNode("Canvas/MainMenu"));
            ui->settings->Show();
            shoot("settings", ui->settings->node());
            ui->ShowLanguageDialog();
            shoot("language", ui->dialogLanguage->node());
            ui->dialogLanguage->Hide();
            ui->dialogContact->Show();
            // A long typed text wraps inside its field.
            ui->dialogContact->content->Focus();
            ui->dialogContact->content->Type(
                "The picture of level three is lovely but the last item hides too well behind the sofa, could it "
                "show a little more?");
            shoot("feedback", ui->dialogContact->node());
            ui->dialogContact->content->EndEdit();
            ui->dialogContact->node()->SetActive(false);
            ui->settings->Hide();  // parked off the view, still active, as in the game
            {
                // The notice that no video is ready, at the end of its fade-in.
                sk::Node* notice = g.SceneNode("Canvas/NoAdMessage");
                ASSERT_NE(notice, nullptr);
                notice->SetActive(true);
                Localization::Translate(notice);  // as the ads manager shows it
                if (auto* group = notice->GetComponent<sk::CanvasGroup>()) group->alpha = 1;
                shoot("no_ad", notice, 5);
                notice->SetActive(false);
            }
            {
                // The rating dialog as the level controller places it, each of its steps.
                sk::Node* rateNode = g.loader->InstantiateResource("Prefabs/DialogRate", ui->gameMenu->node()->parent());
                ASSERT_NE(rateNode, nullptr);
                auto* rate = rateNode->GetComponent<DialogRate>();
                ASSERT_NE(rate, nullptr);
                shoot("rate", rateNode);
                rate->SetStar(3);
                rate->ShowStep(2);
                shoot("rate_low", rateNode);
                rate->ShowStep(3);
                shoot("rate_thanks", rateNode);
                sk::Destroy(rateNode);
                g.Step();
            }
            {
                // The coin count-up with its coins at their burst points.
                ui->coinFly->Show(100, 110, sk::Vec3{540, 900, 0}, {});
                shoot("coin_fly", ui->coinFly->node(), 4);
                g.Step(30);  // the count-up ends and closes the dialog
            }
            ui->translate->Show();  // a level load that fails, as the level controller does it
            ui->translate->ShowNoNetWork();
            shoot("no_connection", ui->translate->node());
            ui->translate->OnOkPressed();
            g.Step();
            ui->translate->Show();
            shoot("loading", ui->translate->node());
            ui->translate->Hide();
            g.Step();

            ASSERT_TRUE(g.Load(2));
            shoot("hud", ui->gameMenu->node());
            ui->pause->node()->SetActive(true);
            shoot("pause", ui->pause->node());
            ui->exit->Show();
            shoot("pause_exit", ui->exit->node());
            ui->exit->node()->SetActive(false);
            ui->pause->node()->SetActive(false);
            ui->dialogExit->Show();
            shoot("exit", ui->dialogExit->node());
            ui->dialogExit->Hide();
            ui->smallBox->SetState(2);
            ui->smallBox->Show();
            ui->smallBox->ShowCoin();
            shoot("stage_reward", ui->smallBox->node());
            ui->smallBox->node()->SetActive(false);
            ui->dialogLose->Show();
            shoot("out_of_hearts", ui->dialogLose->node());
            ui->dialogLose->node()->SetActive(false);
            {
                sk::Node* level = g.gm().levelClone.get();
                ASSERT_NE(level, nullptr);
                sk::Node* shot = g.SceneNode("Canvas")->AddChild(level->Clone());
                shot->SetPosition(level->position());
                ui->ShowDialogWin(shot);
                shoot("win", ui->dialogWin->node());
                ui->dialogBoxOpen->Show(30, "box");
                shoot("box_open", ui->dialogBoxOpen->node());
                ui->dialogBoxOpen->node()->SetActive(false);
                ui->dialogWin->node()->SetActive(false);
                g.gm().ShowLevelCleared();
                shoot("level_cleared", ui->levelCleared.get());
                EXPECT_EQ(ui->levelCleared->Find("lbTitle")->GetComponent<sk::Text>()->text, Localization::GetString("level_cleared"))
                    << code;
                ui->levelCleared->SetActive(false);
            }
            ui->BackHome();
            g.Step(5);
            // On level 1 the revival is free, and the dialog says so on a badge.
            ASSERT_TRUE(g.Load(1));
            ui->dialogLose->Show();
            shoot("out_of_hearts_free", ui->dialogLose->node());
            ASSERT_TRUE(ui->dialogLose->node()->Find("Content/imageFree")->activeSelf());
            ui->dialogLose->node()->SetActive(false);
            ui->BackHome();
            g.Step(5);
        }
    }
    Localization::Reset();
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        // The boot screen, drawn while the catalogue and the main scene load.
        const std::string code = IsoCodeOf(lang);
        Game g(true, [lang](Game&) { DataManager::SetSelectedLanguage(lang); }, built);
        sk::Scene* boot = g.engine.scenes.GetScene("LoadScene");
        ASSERT_NE(boot, nullptr) << code;
        sk::Node* loading = boot->Find("Canvas/Loading");
        ASSERT_NE(loading, nullptr) << code;
        sk::DrawList list;
        g.engine.BuildDrawList(list);
        EXPECT_TRUE(off->RenderToPng(list, (dir / ("boot_" + code + ".png")).string()));
        EXPECT_EQ(Faults(list, loading, text, 0, insets), "") << "boot in " << code;
        const auto* label = loading->Find("lbLoading")->GetComponent<sk::Text>();
        EXPECT_EQ(label->text, Localization::GetString("isloading") + ".") << code;
        Localization::Reset();
    }
    {
        // The first level's tutorial, each of its steps (no banner yet: it shows when the
        // tutorial ends).
        Game g(false, [](Game& game) { ASSERT_TRUE(coretest::PreloadTutorial(game)); }, built);
        g.Step(10);
        ASSERT_TRUE(g.PumpUntil([&] { return GameManager::Instance()->tutorial.get() != nullptr; }));
        g.Step(10);
        Tutorial* t = GameManager::Instance()->tutorial.get();
        ASSERT_NE(t, nullptr);
        for (int lang = 0; lang < kLanguageCount; ++lang) {
            const std::string code = IsoCodeOf(lang);
            DataManager::SetSelectedLanguage(lang);
            for (int step = 1; step <= 4; ++step) {
                t->ShowStep(step);
                if (step == 3) t->step3_1->SetActive(true);
                g.Step(30);
                sk::DrawList list;
                g.engine.BuildDrawList(list);
                const std::string name = "tutorial" + std::to_string(step) + "_" + code;
                EXPECT_TRUE(off->RenderToPng(list, (dir / (name + ".png")).string()));
                EXPECT_EQ(Faults(list, t->node(), text, 0, insets), "") << name;
                if (step != 1) continue;
                // Beside the item the picture shows through the hole unchanged; 300 above it
                // the shade darkens it to well under half.
                const sk::Vec3 h = t->hole->position();
                const int x = static_cast<int>(h.x), y = static_cast<int>(1920 - h.y);
                const sk::Color lit = off->PixelAt(x + 100, y), shaded = off->PixelAt(x, y - 300);
                t->steps[0]->SetActive(false);
                sk::DrawList bare;
                g.engine.BuildDrawList(bare);
                EXPECT_TRUE(off->RenderToPng(bare, (dir / "tutorial_bare.png").string()));
                const sk::Color litBare = off->PixelAt(x + 100, y), shadedBare = off->PixelAt(x, y - 300);
                EXPECT_NEAR(lit.r + lit.g + lit.b, litBare.r + litBare.g + litBare.b, 0.05f) << code;
                EXPECT_LT(shaded.r + shaded.g + shaded.b, 0.5f * (shadedBare.r + shadedBare.g + shadedBare.b)) << code;
            }
        }
    }
}

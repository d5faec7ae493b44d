#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"

using namespace sk;
using sk::sdl::LabelStyle;
using sk::sdl::SurfacePtr;
using sk::sdl::TextRenderer;

namespace {

struct Ink {
    int columns = 0, left = -1, right = -1, coloured = 0;
    std::vector<bool> inked;
};

Ink Columns(SDL_Surface* s) {
    Ink ink;
    ink.inked.assign(static_cast<size_t>(s->w), false);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            uint32_t v = static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
            uint8_t r, g, b, a;
            SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
            if (a > 128) {
                ink.inked[static_cast<size_t>(x)] = true;
                if (std::abs(r - b) > 60) ++ink.coloured;
            }
        }
    for (int x = 0; x < s->w; ++x)
        if (ink.inked[static_cast<size_t>(x)]) {
            ++ink.columns;
            if (ink.left < 0) ink.left = x;
            ink.right = x;
        }
    return ink;
}

// Centre of the widest run of empty columns between the first and last ink.
float WidestGapCentre(const Ink& ink) {
    int best = 0, bestAt = 0, run = 0;
    for (int x = ink.left; x <= ink.right; ++x) {
        run = ink.inked[static_cast<size_t>(x)] ? 0 : run + 1;
        if (run > best) {
            best = run;
            bestAt = x - run / 2;
        }
    }
    return static_cast<float>(bestAt - ink.left) / static_cast<float>(ink.right - ink.left);
}

TEST(TextRenderer, EveryScriptOfTheGameHasAFont) {
    TextRenderer text;
    ASSERT_TRUE(text.ok());
    struct Case {
        const char* what;
        const char* sample;
    };
    const Case cases[] = {{"Latin", "Seekling é"}, {"Cyrillic", "Уровень"}, {"Chinese", "关卡"},
                          {"Japanese", "レベルです"}, {"Korean", "레벨"}, {"Arabic", "مستوى"}, {"emoji", "\U0001F381"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr s = text.Render("ui", c.sample, LabelStyle{});
        ASSERT_TRUE(s);
        Ink ink = Columns(s.get());
        EXPECT_GT(ink.columns, 10);
        Vec2 m = text.Measure("ui", 40, c.sample);
        EXPECT_NEAR(m.x, static_cast<float>(s->w), 1.0f);  // layout and drawing agree
    }
}

TEST(TextRenderer, ArabicJoinsAndRunsRightToLeft) {
    TextRenderer text;
    // Joined, the initial and medial forms of beh are narrow teeth; apart, each is a wide bowl.
    float one = text.Measure("ui", 40, "\u0628").x;
    float three = text.Measure("ui", 40, "\u0628\u0628\u0628").x;
    EXPECT_LT(three, one * 3 * 0.8f);

    // An alef, a space and a wide Latin word: right to left, the gap sits near the right end.
    SurfacePtr rtl = text.Render("ui", "\u0627 MMMMM", LabelStyle{});
    SurfacePtr ltr = text.Render("ui", "MMMMM \u0627", LabelStyle{});
    ASSERT_TRUE(rtl && ltr);
    EXPECT_GT(WidestGapCentre(Columns(rtl.get())), 0.7f);
    EXPECT_GT(WidestGapCentre(Columns(ltr.get())), 0.7f);  // Latin first: left to right
}

TEST(TextRenderer, ColourEmojiIsScaledToTheTextSize) {
    TextRenderer text;
    LabelStyle style;
    style.size = 40;
    SurfacePtr s = text.Render("ui", "\U0001F600", style);
    ASSERT_TRUE(s);
    EXPECT_LE(s->h, 70);  // the font's only strike is 128 px high
    EXPECT_GE(s->h, 35);
    EXPECT_GT(Columns(s.get()).coloured, 50);
}

TEST(TextRenderer, OutlineWidensTheLabelAndKeepsTheFill) {
    TextRenderer text;
    LabelStyle plain;
    plain.color = {255, 255, 255, 255};
    LabelStyle outlined = plain;
    outlined.outline = {0, 0, 255, 255};
    outlined.outlinePx = 3;
    SurfacePtr a = text.Render("ui", "Go", plain);
    SurfacePtr b = text.Render("ui", "Go", outlined);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->w, a->w + 6);
    EXPECT_GT(Columns(b.get()).coloured, 100);  // blue edge pixels
}

// The renderer keeps rasterised labels; a label drawn in a new colour must show that colour.
TEST(TextRenderer, CachedLabelsFollowColourAndText) {
    TextRenderer text;
    auto off = sk::sdl::OffscreenRenderer::Create(200, 100, &text);
    ASSERT_TRUE(off);
    auto frame = [&](const char* s, Color c, float outline) {
        DrawList list;
        list.screenSize = {200, 100};
        TextDraw t;
        t.text = s;
        t.font = "ui";
        t.size = 60;
        t.color = c;
        t.outline = {1, 1, 0, 1};
        t.outlineSize = outline;
        t.rect = {0, 0, 200, 100};
        list.texts.push_back(t);
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        list.items.push_back(it);
        off->Render(list);
        // Mean colour of the inked pixels.
        Color sum{0, 0, 0, 0};
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                Color p = off->PixelAt(x, y);
                if (p.r + p.g + p.b > 0.6f) {
                    sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, 1};
                    ++n;
                }
            }
        return n ? Color{sum.r / n, sum.g / n, sum.b / n, static_cast<float>(n)} : Color{0, 0, 0, 0};
    };
    struct Step {
        const char* text;
        Color color;
        float outline;
        Color expect;
    };
    const Step steps[] = {{"WWW", {1, 0, 0, 1}, 0, {1, 0, 0, 1}},
                          {"WWW", {0, 0, 1, 1}, 0, {0, 0, 1, 1}},
                          {"WWW", {0, 0, 1, 1}, 4, {0.3f, 0.3f, 0.5f, 1}},  // yellow edges join the blue
                          {"WWW", {1, 0, 0, 1}, 0, {1, 0, 0, 1}}};
    float firstInk = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expect.r);
        Color got = frame(s.text, s.color, s.outline);
        ASSERT_GT(got.a, 100);
        if (firstInk == 0) firstInk = got.a;
        EXPECT_NEAR(got.r, s.expect.r, 0.35f);
        EXPECT_NEAR(got.b, s.expect.b, 0.35f);
        if (s.outline == 0) {
            EXPECT_NEAR(got.g, 0, 0.1f);
            EXPECT_NEAR(got.a, firstInk, firstInk * 0.05f);
        } else {
            EXPECT_GT(got.g, 0.15f);
            EXPECT_GT(got.a, firstInk * 1.2f);
        }
    }
    EXPECT_LT(frame("I", {1, 0, 0, 1}, 0).a, firstInk / 2);  // new text, new label
}

}  // namespace

// The content's font table names faces by file and gives a fallback order; a face set in
// its own file measures differently from the default chain, and unknown faces fall back.
TEST(TextRendererFonts, ContentTableWithFacesAndFallback) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("sk_fonts_" + std::to_string(::getpid()));
    fs::create_directories(root / "Fonts");
    {
        std::ofstream f(root / "Fonts" / "fonts.json");
        f << R"({"faces":{"mono":{"path":"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                          "latin":{"path":"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf","index":0}},
                 "fallback":["latin"]})";
    }
    TextRenderer text(root.string());
    Vec2 mono = text.Measure("mono", 40, "iiiiii");
    Vec2 latin = text.Measure("latin", 40, "iiiiii");
    EXPECT_GT(mono.x, latin.x * 1.5f) << "a monospaced face gives narrow letters full width";
    EXPECT_GT(text.Measure("nosuchface", 40, "abc").x, 0.0f);
    fs::remove_all(root);
}

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

namespace {

// The shipped table's shape: one face per script, a collection opened at three indices.
struct ShippedFonts {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("sk_langfonts_" + std::to_string(::getpid()));
    ShippedFonts() {
        std::filesystem::create_directories(root / "Fonts");
        std::ofstream f(root / "Fonts" / "fonts.json");
        f << R"({"faces":{
            "ui":{"path":"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
            "cjk":{"path":"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc","index":2},
            "japanese":{"path":"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc","index":0},
            "korean":{"path":"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc","index":1},
            "arabic":{"path":"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf"}},
          "fallback":["ui","cjk","korean","arabic"],
          "byLanguage":{"en":"ui","ru":"ui","zh":"cjk","ja":"japanese","ko":"korean","ar":"arabic"}})";
    }
    ~ShippedFonts() { std::filesystem::remove_all(root); }
};

std::string Fonts(const std::vector<TextRenderer::RunInfo>& runs) {
    std::string out;
    for (auto& r : runs) out += (out.empty() ? "" : " ") + r.font;
    return out;
}

}  // namespace

// Each language's labels lead with the language's face; a collection opens at its index, so
// Chinese gets the Simplified Chinese shapes and Japanese and Korean their own.
TEST(TextRendererFonts, LabelsTakeTheirLanguagesFaceAtItsIndex) {
    ShippedFonts fonts;
    TextRenderer text(fonts.root.string());
    struct Case {
        const char* language;
        const char* text;
        const char* font;
    };
    const Case cases[] = {
        {"en", "Level", "Comfortaa-Bold.ttf#0"},         {"ru", "Уровень", "Comfortaa-Bold.ttf#0"},
        {"zh", "说明", "NotoSansCJK-Bold.ttc#2"},        {"ja", "説明", "NotoSansCJK-Bold.ttc#0"},
        {"ko", "설명", "NotoSansCJK-Bold.ttc#1"},        {"ar", "في", "NotoNaskhArabic-Bold.ttf#0"},
        {"zh-Hans", "角", "NotoSansCJK-Bold.ttc#2"},      {"en", "角", "NotoSansCJK-Bold.ttc#2"},  // by the fallback order
    };
    for (const Case& c : cases) {
        auto lines = text.Runs(c.language, "ui", c.text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Fonts(lines[0]), c.font) << c.language << " " << c.text;
    }
    // The same ideograph drawn from the Chinese and the Japanese face differs in shape.
    LabelStyle zh, ja;
    zh.language = "zh";
    ja.language = "ja";
    SurfacePtr a = text.Render("ui", "骨", zh), b = text.Render("ui", "骨", ja);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    int differ = 0;
    for (int y = 0; y < std::min(a->h, b->h); ++y)
        for (int x = 0; x < a->w; ++x) {
            uint8_t ra, ga, ba, aa, rb, gb, bb, ab;
            SDL_GetRGBA(static_cast<const uint32_t*>(a->pixels)[y * a->pitch / 4 + x], a->format, &ra, &ga, &ba, &aa);
            SDL_GetRGBA(static_cast<const uint32_t*>(b->pixels)[y * b->pitch / 4 + x], b->format, &rb, &gb, &bb, &ab);
            if (std::abs(aa - ab) > 128) ++differ;
        }
    EXPECT_GT(differ, 20);
}

// Right-to-left labels follow the bidirectional algorithm: the runs in visual order, each
// right-to-left run drawn from its end. Read left to right, the pieces come in this order.
TEST(TextRendererFonts, RightToLeftLabelsAreInBidiOrder) {
    ShippedFonts fonts;
    TextRenderer text(fonts.root.string());
    auto u32 = [](std::string_view s) {
        std::u32string out;
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
            for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(cp);
            i += n;
        }
        return out;
    };
    auto arabic = [](const std::u32string& s) {
        for (char32_t c : s)
            if (c >= 0x600 && c <= 0x6FF) return true;
        return false;
    };
    struct Case {
        const char* language;
        const char* text;
        std::vector<const char*> leftToRight;  // pieces in logical order; Arabic ones are drawn reversed
    };
    const Case cases[] = {
        // "Stage 2 cleared!": the "!" ends the sentence at its left, the number in between.
        {"ar", "اكتملت المرحلة 2!", {"!", "2", "اكتملت المرحلة"}},
        // "Claim ×3": read from the right "×" comes before "3", so 3 is drawn leftmost.
        {"ar", "احصل على ×3", {"3", "×", "احصل على"}},
        // A Latin word inside an Arabic sentence keeps its own order.
        {"ar", "العب Seekling الآن", {"الآن", "Seekling", "العب"}},
        // An Arabic name in an English label: the paragraph stays left to right.
        {"en", "Language: العربية", {"Language:", "العربية"}},
    };
    for (const Case& c : cases) {
        auto lines = text.Runs(c.language, "ui", c.text);
        ASSERT_EQ(lines.size(), 1u);
        std::u32string visual;
        for (auto& r : lines[0]) {
            std::u32string piece = u32(r.text);
            const bool latin = std::any_of(piece.begin(), piece.end(), [](char32_t ch) { return ch < 0x80 && std::isalnum(static_cast<int>(ch)); });
            if (arabic(piece)) {
                EXPECT_TRUE(r.rightToLeft) << c.text << ": run \"" << r.text << "\"";
            }
            if (latin) {
                EXPECT_FALSE(r.rightToLeft) << c.text << ": run \"" << r.text << "\"";
            }
            if (r.rightToLeft) std::reverse(piece.begin(), piece.end());
            visual += piece;
        }
        size_t at = 0;
        for (const char* needle : c.leftToRight) {
            std::u32string n = u32(needle);
            if (arabic(n)) std::reverse(n.begin(), n.end());
            const size_t found = visual.find(n, at);
            ASSERT_NE(found, std::u32string::npos) << c.text << ": \"" << needle << "\" not after position " << at;
            at = found + n.size();
        }
    }
}

// A label is as tall as the deepest face it uses: Arabic's tails below the Latin baseline fit.
TEST(TextRendererFonts, LabelHeightComesFromTheFacesUsed) {
    ShippedFonts fonts;
    TextRenderer text(fonts.root.string());
    const Vec2 latin = text.MeasureIn("en", "ui", 40, "Back");
    const Vec2 arabic = text.MeasureIn("ar", "ui", 40, "رجوع");
    EXPECT_GT(arabic.y, latin.y + 5);
    LabelStyle style;
    style.language = "ar";
    SurfacePtr s = text.Render("ui", "رجوع", style);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->h, static_cast<int>(arabic.y));
    // The lowest inked row lies inside the image, above its last row: the tail is not cut.
    int lowest = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            uint8_t r, g, b, a;
            SDL_GetRGBA(static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b, &a);
            if (a > 0) lowest = y;
        }
    EXPECT_LT(lowest, s->h - 1);
}

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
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

std::u32string U32(std::string_view s) {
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
}

bool HasArabic(const std::u32string& s) {
    return std::any_of(s.begin(), s.end(), [](char32_t c) { return c >= 0x600 && c <= 0x6FF; });
}

// Empty when the runs of a line, read left to right, hold these pieces in this order (each
// in logical order; Arabic ones are drawn reversed) and every Arabic run runs right to left,
// every Latin one left to right.
std::string OrderFault(const std::vector<TextRenderer::RunInfo>& line, const std::vector<const char*>& leftToRight) {
    std::u32string visual;
    for (auto& r : line) {
        std::u32string piece = U32(r.text);
        const bool latin = std::any_of(piece.begin(), piece.end(), [](char32_t ch) { return ch < 0x80 && std::isalnum(static_cast<int>(ch)); });
        if (HasArabic(piece) && !r.rightToLeft) return "Arabic run \"" + r.text + "\" drawn left to right";
        if (latin && r.rightToLeft) return "Latin run \"" + r.text + "\" drawn right to left";
        if (r.rightToLeft) std::reverse(piece.begin(), piece.end());
        visual += piece;
    }
    size_t at = 0;
    for (const char* needle : leftToRight) {
        std::u32string n = U32(needle);
        if (HasArabic(n)) std::reverse(n.begin(), n.end());
        const size_t found = visual.find(n, at);
        if (found == std::u32string::npos) return "\"" + std::string(needle) + "\" not after position " + std::to_string(at);
        at = found + n.size();
    }
    return "";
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
        EXPECT_EQ(OrderFault(lines[0], c.leftToRight), "") << c.language << " " << c.text;
    }
}

// What the player types reads in its own direction: the paragraph takes the direction of the
// first strong letter (the game's language when there is none), and a field aligned to its
// start lines up at that side. The placeholder and the game's labels keep the language's.
TEST(TextRendererFonts, TypedTextTakesTheDirectionOfItsFirstStrongLetter) {
    ShippedFonts fonts;
    TextRenderer text(fonts.root.string());
    SetTextMetrics(&text);
    struct Reset {
        ~Reset() {
            SetTextMetrics(nullptr);
            SetTextLanguage("en");
        }
    } reset;
    Engine engine;
    Scene* scene = engine.scenes.CreateScene("Typing");
    Node* canvas = scene->root().CreateChild("Canvas");
    canvas->AddComponent<Canvas>();
    Node* fieldNode = canvas->CreateChild("Field");
    fieldNode->sizeDelta = {800, 100};
    Node* typedNode = fieldNode->CreateChild("Text");
    typedNode->sizeDelta = {800, 100};
    auto* typed = typedNode->AddComponent<Text>();
    typed->alignment = TextAlign::UpperLeft;
    Node* holderNode = fieldNode->CreateChild("Holder");
    holderNode->sizeDelta = {800, 100};
    auto* holder = holderNode->AddComponent<Text>();
    holder->alignment = TextAlign::UpperLeft;
    holder->text = "Hint";
    auto* field = fieldNode->AddComponent<InputField>();  // finds "Text" to show what is typed
    engine.Step(0.016f, {});

    struct Case {
        const char* language;  // the game's
        const char* typed;
        bool rightToLeft;
        std::vector<const char*> leftToRight;  // as in RightToLeftLabelsAreInBidiOrder
    };
    const Case cases[] = {
        // English in Arabic: the question mark stays at the end, on the right.
        {"ar", "could it show a little more?", false, {"could it show a little more?"}},
        {"ar", "level 3, please!", false, {"level 3, please!"}},
        // Arabic in English.
        {"en", "مرحبا بكم", true, {"مرحبا بكم"}},
        // Mixed, with digits and punctuation: the first letter decides.
        {"ar", "ok 12 مرحبا", false, {"ok 12", "مرحبا"}},
        {"en", "رائع level 3!", true, {"!", "level 3", "رائع"}},
        {"en", "hello مرحبا!", false, {"hello", "مرحبا", "!"}},
        // Leading neutrals do not decide; with no letter at all the game's direction holds.
        {"ar", "123 abc", false, {"123 abc"}},
        {"en", "123 مرحبا", true, {"مرحبا", "123"}},
        {"ar", "!!", true, {"!!"}},
        {"en", "!!", false, {"!!"}},
    };
    for (const Case& c : cases) {
        SetTextLanguage(c.language);
        field->Focus();
        field->text.clear();
        field->Type(c.typed);
        EXPECT_EQ(text.RightToLeft(c.language, TextDirection::FromText, c.typed), c.rightToLeft) << c.language << " " << c.typed;
        auto lines = text.Runs(c.language, "ui", c.typed, TextDirection::FromText);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(OrderFault(lines[0], c.leftToRight), "") << c.language << " " << c.typed;

        engine.Step(0.016f, {});
        DrawList list;
        engine.BuildDrawList(list);
        const TextDraw* drawnTyped = nullptr;
        const TextDraw* drawnHolder = nullptr;
        for (const DrawItem& item : list.items)
            if (item.kind == DrawItem::Kind::Text)
                (item.node == typedNode ? drawnTyped : drawnHolder) = &list.texts[item.textIndex];
        ASSERT_TRUE(drawnTyped && drawnHolder);
        EXPECT_EQ(drawnTyped->direction, TextDirection::FromText);
        EXPECT_EQ(drawnTyped->align, c.rightToLeft ? TextAlign::UpperRight : TextAlign::UpperLeft) << c.language << " " << c.typed;
        const bool arabicGame = std::string_view(c.language) == "ar";
        EXPECT_EQ(drawnHolder->direction, TextDirection::Language);
        EXPECT_EQ(drawnHolder->align, arabicGame ? TextAlign::UpperRight : TextAlign::UpperLeft) << c.language;
        // The measure the layout checks use is the one drawn.
        const SurfacePtr label = text.Render("ui", c.typed, [&] {
            LabelStyle st;
            st.language = c.language;
            st.direction = TextDirection::FromText;
            return st;
        }());
        ASSERT_TRUE(label);
        EXPECT_EQ(static_cast<float>(label->w), text.MeasureIn(c.language, TextDirection::FromText, "ui", 40, c.typed).x) << c.typed;
    }
    // Digits before the first letter are drawn in that letter's face, not the language's.
    EXPECT_EQ(Fonts(text.Runs("ar", "ui", "123 abc", TextDirection::FromText)[0]), "Comfortaa-Bold.ttf#0");
    EXPECT_EQ(Fonts(text.Runs("ar", "ui", "3 نجوم")[0]), "NotoNaskhArabic-Bold.ttf#0 NotoNaskhArabic-Bold.ttf#0");
    // The same English sentence as one of the game's own labels in Arabic keeps the language's
    // direction: the question mark goes to its left end.
    auto own = text.Runs("ar", "ui", "a little more?");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(OrderFault(own[0], {"?", "a little more"}), "");
    // A wrapped typed paragraph keeps one direction on every line, the first letter's.
    EXPECT_TRUE(text.RightToLeft("en", TextDirection::FromText, "!!\nمرحبا abc"));
    auto wrapped = text.Runs("en", "ui", "مرحبا abc\nabc مرحبا", TextDirection::FromText);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(OrderFault(wrapped[1], {"مرحبا", "abc"}), "");
}

// A label is as tall as the deepest face it uses: Arabic's tails below the Latin baseline fit.
TEST(TextRendererFonts, LabelHeightComesFromTheFacesUsed) {
    ShippedFonts fonts;
    TextRenderer text(fonts.root.string());
    const Vec2 latin = text.MeasureIn("en", sk::TextDirection::Language, "ui", 40, "Back");
    const Vec2 arabic = text.MeasureIn("ar", sk::TextDirection::Language, "ui", 40, "رجوع");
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

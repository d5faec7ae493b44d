#pragma once
// Text through SDL_ttf. The app makes one TextRenderer after SDL_ttf can start (TTF_Init
// is done here), registers it with sk::SetTextMetrics so layouts measure real glyphs, and
// hands it to every DrawListRenderer, which rasterises labels through Render() and caches
// the result.
//
// Faces: `<contentRoot>/Fonts/fonts.json` is either the content's table
//   {"faces": {"ui": {"path": ..., "index": 0}, ...}, "fallback": ["ui", ...],
//    "byLanguage": {"ar": "arabic", ...}}
// (a face is its file, at its index when the file is a collection, then the fallback faces
// for what it lacks; a label in a language of "byLanguage" takes that language's face
// first), or a plain map of a face name to a font file or a list of files tried in order
// ({"ui": "Fonts/Ui.ttf", "title": ["Fonts/A.ttf", "Fonts/B.ttf"]}). Relative paths are under
// the content root. Every face then falls back, code point by code point, to the system Noto
// chain: Latin and Cyrillic, CJK, Arabic, colour emoji.
// Each line is one paragraph ordered by the Unicode bidirectional algorithm (FriBidi): right
// to left for a label in a right-to-left language, else by its first strong letter. A label
// whose direction comes from its text (TextDirection::FromText) is one paragraph in the
// direction of the first strong letter of its whole text, the language's when it has none,
// on every line. Each run
// of one font, script and direction is shaped by SDL_ttf's HarfBuzz. A label's lines are as
// tall as the faces they use need. '\n' starts a new line; wrapping is the label's own
// (sk::WrapText).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/draw_list.h"
#include "platform/scene/text_metrics.h"
#include "platform/sdl/handles.h"

namespace sk::sdl {

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Rgba8&) const = default;
};

struct LabelStyle {
    int size = 40;      // pixels
    Rgba8 color;
    Rgba8 outline{0, 0, 0, 0};
    int outlinePx = 0;  // 0: no outline
    // Only the horizontal part matters here: it aligns the lines of the label to each other.
    TextAlign align = TextAlign::MiddleCenter;
    std::string language;  // ISO 639-1; empty: the text language (sk::TextLanguage())
    TextDirection direction = TextDirection::Language;
};

class TextRenderer final : public ITextMetrics {
public:
    // Empty content root: only the system fonts.
    explicit TextRenderer(std::string contentRoot = "");
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False when no font at all could be opened (then nothing is drawn and Measure estimates).
    [[nodiscard]] bool ok() const { return !fallback_.empty(); }
    [[nodiscard]] const std::string& contentRoot() const { return contentRoot_; }

    // In the text language.
    [[nodiscard]] Vec2 Measure(std::string_view face, int size, std::string_view text) override;
    [[nodiscard]] Vec2 MeasureIn(std::string_view language, TextDirection direction, std::string_view face, int size,
                                 std::string_view text) override;
    [[nodiscard]] bool RightToLeft(std::string_view language, TextDirection direction, std::string_view text) override;
    // The label as a straight-alpha ARGB8888 surface sized to its text (null for empty text
    // or when no font is available). Emoji keep their colours; other glyphs take style.color.
    [[nodiscard]] SurfacePtr Render(std::string_view face, std::string_view text, const LabelStyle& style);
    // Whether some font of the face's chain (in a language: the chain its labels use) draws
    // this code point.
    [[nodiscard]] bool Covers(std::string_view face, uint32_t codePoint, std::string_view language = {});
    // The runs a label is drawn in, per line, in visual order (left to right): the font
    // ("file name#face index"), the run's text in logical order, and whether it runs right
    // to left. For tests and diagnostics.
    struct RunInfo {
        std::string font;
        std::string text;
        bool rightToLeft = false;
    };
    [[nodiscard]] std::vector<std::vector<RunInfo>> Runs(std::string_view language, std::string_view face,
                                                         std::string_view text,
                                                         TextDirection direction = TextDirection::Language);
    // The face a label in this language takes first (from "byLanguage"); empty when none.
    [[nodiscard]] std::string LanguageFace(std::string_view language) const;

private:
    struct FontFile;
    struct Run;
    struct Line;

    [[nodiscard]] const std::vector<FontFile*>& Chain(std::string_view face, std::string_view language);
    [[nodiscard]] _TTF_Font* Open(FontFile& file, int size, int outlinePx);
    void Layout(std::string_view language, TextDirection direction, std::string_view face, std::string_view text,
                int size, int outlinePx, std::vector<Line>& out);
    [[nodiscard]] FontFile* AddFile(const std::string& path, int index = 0);

    std::string contentRoot_;
    bool ttfStarted_ = false;
    std::vector<std::unique_ptr<FontFile>> files_;
    std::vector<FontFile*> fallback_;  // system chain, always last
    std::map<std::string, std::vector<FontFile*>, std::less<>> faces_;   // from fonts.json
    std::map<std::string, std::string, std::less<>> byLanguage_;        // language -> face
    std::map<std::string, std::vector<FontFile*>, std::less<>> chains_;  // with the system chain
    std::unordered_map<std::string, Vec2> measured_;
};

}  // namespace sk::sdl

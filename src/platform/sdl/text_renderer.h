#pragma once
// Text through SDL_ttf. The app makes one TextRenderer after SDL_ttf can start (TTF_Init
// is done here), registers it with sk::SetTextMetrics so layouts measure real glyphs, and
// hands it to every DrawListRenderer, which rasterises labels through Render() and caches
// the result.
//
// Faces: `<contentRoot>/Fonts/fonts.json` maps a face name to a font file, or to a list of
// files tried in order ({"ui": "Fonts/Ui.ttf", "title": ["Fonts/A.ttf", "Fonts/B.ttf"]});
// relative paths are under the content root. Every face then falls back, code point by
// code point, to the system Noto chain: Latin and Cyrillic, CJK, Arabic, colour emoji.
// Arabic is shaped and set right to left; a line whose first strong letter is Arabic
// runs right to left as a whole. '\n' starts a new line; there is no wrapping.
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

    [[nodiscard]] Vec2 Measure(std::string_view face, int size, std::string_view text) override;
    // The label as a straight-alpha ARGB8888 surface sized to its text (null for empty text
    // or when no font is available). Emoji keep their colours; other glyphs take style.color.
    [[nodiscard]] SurfacePtr Render(std::string_view face, std::string_view text, const LabelStyle& style);
    // Whether some font of the face's chain draws this code point.
    [[nodiscard]] bool Covers(std::string_view face, uint32_t codePoint);

private:
    struct FontFile;
    struct Run;
    struct Line;

    [[nodiscard]] const std::vector<FontFile*>& Chain(std::string_view face);
    [[nodiscard]] _TTF_Font* Open(FontFile& file, int size, int outlinePx);
    void Layout(std::string_view face, std::string_view text, int size, int outlinePx, std::vector<Line>& out);
    [[nodiscard]] FontFile* AddFile(const std::string& path);

    std::string contentRoot_;
    bool ttfStarted_ = false;
    std::vector<std::unique_ptr<FontFile>> files_;
    std::vector<FontFile*> fallback_;  // system chain, always last
    std::map<std::string, std::vector<FontFile*>, std::less<>> faces_;   // from fonts.json
    std::map<std::string, std::vector<FontFile*>, std::less<>> chains_;  // with the system chain
    std::unordered_map<std::string, Vec2> measured_;
};

}  // namespace sk::sdl

/*
 * Lays out and draws multi-line text of mixed scripts, choosing for each character a font that has
 * it. The constructor opens the system fonts and the faces of fonts.json; Chain turns a face and a
 * language into an ordered list of font files. Layout splits the text into lines and runs along
 * that list, and MeasureIn, Runs and Render all work from its result. Runs borrow fonts from a
 * cache that a later Layout may empty, so callers finish with their lines before laying out again.
 */
#include "platform/sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/sdl/bidi.h"

namespace sk::sdl {

namespace fs = std::filesystem;

namespace {

// The system chain when a face has nothing of its own for a code point.
constexpr const char* kSystemChain[][2] = {
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", nullptr},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", nullptr},
    {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
    {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", nullptr},
};

// Fonts opened per file before the sizes no longer in use are closed again (labels that
// shrink to fit try many sizes).
constexpr size_t kMaxSizesPerFile = 24;
// Limit of the measurement cache; MeasureIn empties the whole cache when it is reached.
constexpr size_t kMaxMeasured = 8192;

// Reads the code point at s[i] and moves i past it; i must be less than s.size(). Malformed input
// gives U+FFFD and false, but i still moves on by at least one byte, so loops over a text come to
// an end.
bool DecodeUtf8(std::string_view s, size_t& i, uint32_t& cp) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A byte that cannot lead a sequence, or a sequence cut off by the end of the text, costs one
    // byte. A lone 0xC3 as the last byte has extra = 1 and i + 1 == s.size(), so it ends here.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        cp = 0xFFFD;
        return false;
    }
    // Keeps the lead byte's payload bits; each following byte adds six. For C3 A9 that is 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            // Stops at the offending byte, not after it, so that it is read again as a possible
            // start: E2 41 42 gives U+FFFD, then 'A' and 'B'.
            i += static_cast<size_t>(k);
            cp = 0xFFFD;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

bool IsArabic(uint32_t cp) {
    return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
           (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

// Marks that belong to the code point before them (emoji sequences, keycaps).
bool IsJoiner(uint32_t cp) {
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

// Marks drawn on the letter before them: they must stay in its run to be shaped with it.
bool IsCombining(uint32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x065F) ||
           cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) || (cp >= 0x08D3 && cp <= 0x08FF) ||
           (cp >= 0x3099 && cp <= 0x309A);
}

// Characters of no script of their own: they stay in the run around them.
bool IsNeutral(uint32_t cp) {
    // In ASCII all but the letters is neutral, digits included, so "abc 123" is not split by
    // script.
    if (cp < 0x80) return !std::isalpha(static_cast<int>(cp));
    return (cp >= 0x00A0 && cp <= 0x00BF) || cp == 0x00D7 || cp == 0x00F7 || (cp >= 0x2000 && cp <= 0x2BFF) ||
           (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0x0660 && cp <= 0x066D) ||
           cp == 0x060C || cp == 0x061B || cp == 0x061F;
}

// Four-letter script tags as TTF_SetFontScriptName takes them. What no range names counts as
// Latin.
const char* ScriptOf(uint32_t cp) {
    if (IsArabic(cp)) return "Arab";
    if (cp >= 0x0400 && cp <= 0x052F) return "Cyrl";
    // Tested before the Han range below, which contains 0x3130 to 0x318F and would claim those
    // letters. Kana have no test of their own and fall in that range.
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF))
        return "Hang";
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF))
        return "Hani";
    if (cp >= 0x1F000) return "Zyyy";
    return "Latn";
}

// A fully transparent surface of at least 1 x 1, so a size rounded down to zero still gives a
// usable one. Null when SDL cannot make it.
SurfacePtr NewSurface(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888));
    if (s) SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

// The outline's stroker is made from the shared library too, so it is set under the lock.
_TTF_Font* OpenFace(const std::string& path, int size, int index, int outlinePx = 0) {
    std::lock_guard lock(FontFaceMutex());
    _TTF_Font* f = TTF_OpenFontIndex(path.c_str(), size, index);
    if (f && outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
    return f;
}

}  // namespace

// One face of one font file with the sizes opened so far. files_ holds each through a unique_ptr,
// so the plain pointers in fallback_, faces_ and chains_ stay good while files_ grows.
struct TextRenderer::FontFile {
    std::string path;
    int index = 0;           // face in a collection (.ttc)
    bool bitmap = false;     // fixed strikes only (colour emoji): drawn at its size and scaled
    float bitmapEm = 0;      // pixel em of the strike
    FontPtr probe;           // any size, for coverage queries
    std::map<std::pair<int, int>, FontPtr> sizes;  // (pixel size, outline px)
};

// A stretch of one line with a single font, script and direction. Both fonts are borrowed from
// FontFile::sizes; outlineFont is null when no outline is wanted or the font is a bitmap one. The
// measures are in pixels after scaling.
struct TextRenderer::Run {
    _TTF_Font* font = nullptr;
    _TTF_Font* outlineFont = nullptr;
    std::string text;
    const char* script = "Latn";
    bool rtl = false;
    float scale = 1;  // bitmap fonts only
    int width = 0, height = 0, ascent = 0;
};

struct TextRenderer::Line {
    std::vector<Run> runs;  // visual order, left to right
    int width = 0;
    int ascent = 0, height = 0;  // from the fonts its runs use
};

// Builds the system fallback first, then reads fonts.json in either of two shapes: a table under
// "faces", or face names at the top level. A missing or unusable file leaves the system fonts in
// force.
TextRenderer::TextRenderer(std::string contentRoot) : contentRoot_(std::move(contentRoot)) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            LogError(std::string("text: SDL_ttf failed to start: ") + TTF_GetError());
            return;
        }
        // Remembered so that the destructor shuts SDL_ttf down only if this object started it.
        ttfStarted_ = true;
    }
    for (const auto& pair : kSystemChain) {
        const char* path = pair[0];
        // The second path stands in only when the first does not exist. A font that cannot be
        // opened is left out of the fallback.
        if (!fs::exists(path) && pair[1]) path = pair[1];
        if (FontFile* f = AddFile(path)) fallback_.push_back(f);
    }
    if (fallback_.empty()) {
        LogError("text: no system font could be opened; texts are not drawn");
    } else if (TTF_SetFontScriptName(fallback_.front()->probe.get(), "Latn") != 0) {
        // Without HarfBuzz SDL_ttf sets every run left to right without joining.
        LogError("text: SDL_ttf is built without HarfBuzz; Arabic is not shaped");
    }

    if (contentRoot_.empty()) return;
    fs::path config = fs::path(contentRoot_) / "Fonts" / "fonts.json";
    if (!fs::exists(config)) return;
    std::ifstream in(config);
    // With exceptions off, malformed JSON gives a discarded value, which is not an object, so the
    // next test catches it too.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        LogError("text: " + config.string() + " is not a JSON object of face names; using the system fonts");
        return;
    }
    // Relative paths start at the content root; absolute ones are taken as they are.
    auto fileOf = [this](const std::string& p, int index) -> FontFile* {
        fs::path full = fs::path(p).is_absolute() ? fs::path(p) : fs::path(contentRoot_) / p;
        return AddFile(full.string(), index);
    };
    if (j.contains("faces") && j["faces"].is_object()) {
        // The content's table: named faces ({"path": ..., "index": ...}) and a fallback order
        // by name. Each face is its own file first, then the fallback faces for what it lacks.
        std::map<std::string, FontFile*, std::less<>> named;
        for (auto& [face, value] : j["faces"].items()) {
            std::string path = value.is_object() ? value.value("path", "") : value.is_string() ? value.get<std::string>() : "";
            int index = 0;
            if (value.is_object() && value.contains("index")) {
                const auto& ix = value["index"];
                // The range is tested in the wide type before the value is narrowed to int. A bad
                // index costs only the index: the face is kept with face 0.
                if (!ix.is_number_integer() || ix.get<long long>() < 0 || ix.get<long long>() > 0xFFFF) {
                    LogError("text: face \"" + face + "\" in fonts.json has an index that is not a face number; using 0");
                } else {
                    index = ix.get<int>();
                }
            }
            if (path.empty()) {
                LogError("text: face \"" + face + "\" in fonts.json names no font file");
                continue;
            }
            // A face whose file does not open gets no entry, so the fallback order and byLanguage
            // below treat its name as unknown.
            if (FontFile* f = fileOf(path, index)) named[face] = f;
        }
        // Names in "fallback" that match no opened face are passed over.
        std::vector<FontFile*> order;
        if (j.contains("fallback") && j["fallback"].is_array())
            for (auto& n : j["fallback"])
                if (n.is_string())
                    if (auto it = named.find(n.get<std::string>()); it != named.end()) order.push_back(it->second);
        for (auto& [face, file] : named) {
            // With the fallback order [cjk, latin], the face latin gets the chain latin, cjk: its
            // own file leads and is not repeated.
            std::vector<FontFile*> chain{file};
            for (FontFile* f : order)
                if (f != file) chain.push_back(f);
            faces_[face] = std::move(chain);
        }
        if (j.contains("byLanguage") && j["byLanguage"].is_object())
            for (auto& [language, face] : j["byLanguage"].items()) {
                // The name must be in the table, since Chain looks the language's face up in
                // faces_.
                if (!face.is_string() || !named.count(face.get<std::string>())) {
                    LogError("text: language \"" + language + "\" in fonts.json names no face of the table");
                    continue;
                }
                byLanguage_[language] = face.get<std::string>();
            }
        return;
    }
    // Without a "faces" table each entry is a face, with one path or an array of paths tried in
    // the order given. These paths carry no index, so face 0 of the file is used.
    for (auto& [face, value] : j.items()) {
        std::vector<std::string> paths;
        if (value.is_string()) paths.push_back(value.get<std::string>());
        else if (value.is_array())
            for (auto& p : value)
                if (p.is_string()) paths.push_back(p.get<std::string>());
        if (paths.empty()) LogError("text: face \"" + face + "\" in fonts.json names no font file");
        std::vector<FontFile*> chain;
        for (auto& p : paths)
            if (FontFile* f = fileOf(p, 0)) chain.push_back(f);
        // Stored even when empty: Chain then finds the name known and goes on to the system fonts
        // without reporting a missing face.
        faces_[face] = std::move(chain);
    }
}

TextRenderer::~TextRenderer() {
    // The fonts must be closed while SDL_ttf is still running, so they go before TTF_Quit.
    files_.clear();
    if (ttfStarted_) TTF_Quit();
}

// Gives the existing entry for the same path and index, so faces that share a file share its
// opened sizes. Null, with an error line, when the file cannot be opened; such a failure is not
// remembered.
TextRenderer::FontFile* TextRenderer::AddFile(const std::string& path, int index) {
    for (auto& f : files_)
        if (f->path == path && f->index == index) return f.get();
    auto f = std::make_unique<FontFile>();
    f->path = path;
    f->index = index;
    f->probe.reset(OpenFace(path, 16, index));
    if (!f->probe) {
        LogError("text: cannot open font " + path + " (face " + std::to_string(index) + "): " + TTF_GetError());
        return nullptr;
    }
    // A font whose height ignores the size asked has fixed strikes only.
    FontPtr big(OpenFace(path, 64, index));
    // A scalable font is taller at 64 than at 16. Equal heights mean the size was ignored, and
    // Layout then scales the strike itself.
    if (big && TTF_FontHeight(big.get()) == TTF_FontHeight(f->probe.get())) {
        f->bitmap = true;
        // Strike heights run about 1.17 em (Noto Color Emoji: 128 px high at 109 px em).
        f->bitmapEm = static_cast<float>(TTF_FontHeight(big.get())) / 1.17f;
    }
    files_.push_back(std::move(f));
    return files_.back().get();
}

// Only the primary part of the tag counts, so "pt-BR" and "pt_BR" both look up "pt". Empty when
// the language has no face of its own.
std::string TextRenderer::LanguageFace(std::string_view language) const {
    std::string_view primary = language.substr(0, language.find_first_of("-_"));
    auto it = byLanguage_.find(primary);
    return it == byLanguage_.end() ? std::string() : it->second;
}

// The order in which fonts are asked for a character: the language's face, the label's face with
// its fallbacks, then the system fonts. The result is kept for later calls.
const std::vector<TextRenderer::FontFile*>& TextRenderer::Chain(std::string_view face, std::string_view language) {
    const std::string first = LanguageFace(language);
    std::string key(face);
    // The key holds the language's face and not the language, so languages with the same face
    // share a chain. The separator keeps the two names from running together.
    key.append(1, '\x1f').append(first);
    if (auto it = chains_.find(key); it != chains_.end()) return it->second;
    std::vector<FontFile*> chain;
    auto add = [&chain](FontFile* f) {
        // A file can come in from several lists; its first, highest place counts.
        if (std::find(chain.begin(), chain.end(), f) == chain.end()) chain.push_back(f);
    };
    // The language's face leads; the label's own face and its fallbacks cover the rest.
    if (auto lang = faces_.find(first); lang != faces_.end() && !lang->second.empty()) add(lang->second.front());
    if (auto own = faces_.find(face); own != faces_.end()) {
        for (FontFile* f : own->second) add(f);
    } else if (!faces_.empty()) {
        // Reported once for each key, because later calls return the stored chain above.
        LogInfo("text: no face \"" + std::string(face) + "\" in fonts.json; using the system fonts");
    }
    for (FontFile* f : fallback_) add(f);
    return chains_.emplace(std::move(key), std::move(chain)).first->second;
}

// The font at one size and outline width, opened on first use and then kept. The file goes on
// owning it, so the pointer lasts until Layout clears the sizes. Null when it cannot be opened.
_TTF_Font* TextRenderer::Open(FontFile& file, int size, int outlinePx) {
    if (file.bitmap) {
        // One fixed key for all requests keeps a bitmap font from being opened again for each
        // label size.
        size = 16;  // every size gives the same strike
        outlinePx = 0;
    }
    auto key = std::make_pair(size, outlinePx);
    auto it = file.sizes.find(key);
    if (it != file.sizes.end()) return it->second.get();
    FontPtr f(OpenFace(file.path, size, file.index, outlinePx));
    if (!f) {
        LogError("text: cannot open font " + file.path + " at " + std::to_string(size) + " px: " + TTF_GetError());
        return nullptr;
    }
    return file.sizes.emplace(key, std::move(f)).first->second.get();
}

// Asks the probes, since coverage does not depend on size. An empty language means the current
// text language.
bool TextRenderer::Covers(std::string_view face, uint32_t codePoint, std::string_view language) {
    for (FontFile* f : Chain(face, language.empty() ? std::string_view(TextLanguage()) : language))
        if (TTF_GlyphIsProvided32(f->probe.get(), codePoint)) return true;
    return false;
}

// With TextDirection::Language the text is not looked at; otherwise the language only chooses the
// base handed to the resolver.
bool TextRenderer::RightToLeft(std::string_view language, TextDirection direction, std::string_view text) {
    const bool languageRtl = IsRightToLeftLanguage(language);
    if (direction == TextDirection::Language) return languageRtl;
    // The first strong letter of the whole text decides, across its lines.
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        DecodeUtf8(text, i, cp);
        // Newlines are left out so that all lines are resolved as one paragraph.
        if (cp != '\n') cps.push_back(cp);
    }
    return bidi::Resolve(cps, languageRtl ? bidi::Base::AutoRightToLeft : bidi::Base::Auto).rightToLeft;
}

// Cuts the text into lines at '\n', and each line into runs of one font, script and direction
// level, then measures the runs in visual order. `out` stays empty when the size is not positive.
// outlinePx only picks the outline fonts: widths and heights do not include the outline, so Render
// adds that margin itself.
void TextRenderer::Layout(std::string_view language, TextDirection direction, std::string_view face,
                          std::string_view text, int size, int outlinePx, std::vector<Line>& out) {
    out.clear();
    const auto& chain = Chain(face, language);
    if (chain.empty() || size <= 0) return;
    // Clearing closes the fonts that lines of an earlier Layout still point to, so it is done only
    // here, before new runs are made. It happens when a file holds 25 sizes or more.
    for (FontFile* f : chain)
        if (f->sizes.size() > kMaxSizesPerFile) f->sizes.clear();  // no run holds a font yet
    // Under Auto each line is resolved by itself. With FromText one direction is settled for the
    // whole label first, so its lines cannot differ.
    bidi::Base base = IsRightToLeftLanguage(language) ? bidi::Base::RightToLeft : bidi::Base::Auto;
    if (direction == TextDirection::FromText)
        base = RightToLeft(language, direction, text) ? bidi::Base::RightToLeft : bidi::Base::LeftToRight;

    size_t start = 0;
    // The <= lets a final newline make an empty last line: "a\n" gives two lines, and an empty
    // text gives one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view lineText = text.substr(start, end - start);

        // Code points with their bytes, in logical order.
        std::vector<uint32_t> cps;
        // Start and length of each code point in lineText. Runs are cut from the original bytes
        // with these, so nothing has to be encoded again.
        std::vector<std::pair<size_t, size_t>> bytes;
        for (size_t i = 0; i < lineText.size();) {
            size_t at = i;
            uint32_t cp = 0;
            DecodeUtf8(lineText, i, cp);
            cps.push_back(cp);
            bytes.emplace_back(at, i - at);
        }
        const bidi::Paragraph para = bidi::Resolve(cps, base);

        // Each code point's script: its own, or for a neutral the script around it.
        std::vector<const char*> scripts(cps.size(), nullptr);
        // The first pass gives a neutral or a mark the script of the letter before it. Those ahead
        // of the first letter stay null until the second pass, from the end, gives them the script
        // that follows. In "12 привет" the digits and the space become "Cyrl" that way; a line
        // with no letters becomes "Latn".
        const char* last = nullptr;
        for (size_t k = 0; k < cps.size(); ++k)
            if (!IsNeutral(cps[k]) && !IsJoiner(cps[k]) && !IsCombining(cps[k])) last = scripts[k] = ScriptOf(cps[k]);
            else scripts[k] = last;
        const char* next = "Latn";
        for (size_t k = cps.size(); k-- > 0;)
            if (scripts[k]) next = scripts[k];
            else scripts[k] = next;

        struct LogicalRun {
            FontFile* file;
            const char* script;
            uint8_t level;
            std::string text;
        };
        std::vector<LogicalRun> runs;
        for (size_t k = 0; k < cps.size(); ++k) {
            const uint32_t cp = cps[k];
            const std::string_view b = lineText.substr(bytes[k].first, bytes[k].second);
            const uint8_t level = para.levels[k];
            FontFile* file = nullptr;
            // Joiners and combining marks stay with the font before them even if it lacks them, as
            // they can only be shaped together. A neutral stays only if that font has it.
            if (!runs.empty() && (IsJoiner(cp) || IsCombining(cp) ||
                                  (IsNeutral(cp) && TTF_GlyphIsProvided32(runs.back().file->probe.get(), cp))))
                file = runs.back().file;  // marks and neutrals stay with the letters before them
            if (!file && runs.empty() && IsNeutral(cp)) {
                // Digits and signs before the first letter take the face of that letter when it
                // draws them, so that "123 abc" is one face also where the language's face leads.
                for (size_t n = k + 1; n < cps.size() && !file; ++n) {
                    if (IsNeutral(cps[n]) || IsJoiner(cps[n]) || IsCombining(cps[n])) continue;
                    for (FontFile* f : chain)
                        if (TTF_GlyphIsProvided32(f->probe.get(), cps[n])) {
                            // Only the first letter is looked at. If its font lacks this digit or
                            // sign, file stays null and the ordinary search below decides.
                            if (TTF_GlyphIsProvided32(f->probe.get(), cp)) file = f;
                            break;
                        }
                    break;
                }
            }
            if (!file) {
                // The chain's first font takes a character that none of the fonts has.
                file = chain.front();
                for (FontFile* f : chain)
                    if (TTF_GlyphIsProvided32(f->probe.get(), cp)) {
                        file = f;
                        break;
                    }
            }
            const bool joins = IsJoiner(cp) || IsCombining(cp);
            // Marks join whatever their level or script, so a letter and its mark are never shaped
            // apart. Other characters must match in both: "abc привет" in a single font becomes
            // "abc " as Latn and "привет" as Cyrl. Scripts are compared by content, not by
            // pointer.
            if (!runs.empty() && runs.back().file == file &&
                (joins || (runs.back().level == level && std::string_view(runs.back().script) == scripts[k])))
                runs.back().text.append(b);
            else
                runs.push_back({file, scripts[k], level, std::string(b)});
        }
        std::vector<uint8_t> levels;
        levels.reserve(runs.size());
        for (auto& r : runs) levels.push_back(r.level);

        Line line;
        int descent = 0;
        // Runs are built in reading order but placed from left to right, so the levels are
        // reordered here, once the runs are complete.
        for (size_t vi : bidi::VisualOrder(levels)) {
            LogicalRun& lr = runs[vi];
            Run r;
            r.font = Open(*lr.file, size, 0);
            // A run whose font cannot be opened is dropped and takes up no width.
            if (!r.font) continue;
            if (outlinePx > 0 && !lr.file->bitmap) r.outlineFont = Open(*lr.file, size, outlinePx);
            r.text = std::move(lr.text);
            r.script = lr.script;
            // Odd bidi levels run right to left.
            r.rtl = lr.level % 2 == 1;
            for (_TTF_Font* f : {r.font, r.outlineFont}) {
                if (!f) continue;
                // Set before measuring, because shaping and so the width depend on them. The font
                // objects are shared, so the values left by an earlier run cannot be relied on.
                TTF_SetFontDirection(f, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
                TTF_SetFontScriptName(f, r.script);
            }
            int w = 0, h = 0;
            if (TTF_SizeUTF8(r.font, r.text.c_str(), &w, &h) != 0) continue;
            // Brings a strike to the label's size. For one 128 px high bitmapEm is about 109.4, so
            // at size 40 the scale is about 0.37 and the run is 47 px high.
            r.scale = lr.file->bitmap ? static_cast<float>(size) / lr.file->bitmapEm : 1.0f;
            r.width = static_cast<int>(std::lround(static_cast<float>(w) * r.scale));
            r.height = static_cast<int>(std::lround(static_cast<float>(h) * r.scale));
            r.ascent = static_cast<int>(std::lround(static_cast<float>(TTF_FontAscent(r.font)) * r.scale));
            line.width += r.width;
            line.ascent = std::max(line.ascent, r.ascent);
            // Kept apart from the ascent because the tallest and the deepest run may differ.
            // Ascents 30 and 40 with heights 42 and 48 give descents 12 and 8, so the line needs
            // 40 + 12 = 52 px.
            descent = std::max(descent, r.height - r.ascent);
            const int skip = static_cast<int>(std::lround(static_cast<float>(TTF_FontLineSkip(r.font)) * r.scale));
            line.height = std::max(line.height, skip);
            line.runs.push_back(std::move(r));
        }
        if (line.runs.empty()) {
            // An empty line is as tall as the label's first font.
            if (_TTF_Font* f = Open(*chain.front(), size, 0)) {
                line.ascent = TTF_FontAscent(f);
                line.height = TTF_FontLineSkip(f);
            }
        }
        // The fonts' line skip is the usual height; this raises it when runs of different fonts
        // need more room on a common baseline.
        line.height = std::max(line.height, line.ascent + descent);
        out.push_back(std::move(line));
        start = end + 1;
        if (end == text.size()) break;
    }
}

// Measures in the current text language, with the direction that language sets.
Vec2 TextRenderer::Measure(std::string_view face, int size, std::string_view text) {
    return MeasureIn(TextLanguage(), TextDirection::Language, face, size, text);
}

// Size of the laid-out text without any outline: the widest line by the sum of the line heights.
// Results are cached, as labels are measured far more simply from a stored value than by a new
// layout.
Vec2 TextRenderer::MeasureIn(std::string_view language, TextDirection direction, std::string_view face, int size,
                             std::string_view text) {
    // With no system font the size is estimated from the byte count: four bytes at size 20 give 44
    // x 24.
    if (fallback_.empty()) return {static_cast<float>(text.size()) * 0.55f * static_cast<float>(size),
                                   static_cast<float>(size) * 1.2f};
    std::string key;
    key.reserve(face.size() + text.size() + 16);
    // All that affects the layout goes into the key. The separators keep fields apart, so size 12
    // with text "3" differs from size 1 with text "23".
    key.append(language).append(1, '\x1f').append(1, direction == TextDirection::FromText ? 't' : 'l');
    key.append(1, '\x1f').append(face).append(1, '\x1f').append(std::to_string(size));
    key.append(1, '\x1f').append(text);
    if (auto it = measured_.find(key); it != measured_.end()) return it->second;
    std::vector<Line> lines;
    Layout(language, direction, face, text, size, 0, lines);
    int widest = 0, height = 0;
    for (auto& l : lines) {
        widest = std::max(widest, l.width);
        height += l.height;
    }
    Vec2 result{static_cast<float>(widest), static_cast<float>(height)};
    if (measured_.size() >= kMaxMeasured) measured_.clear();
    measured_.emplace(std::move(key), result);
    return result;
}

// Shows which font file and direction each run gets, line by line in visual order. The layout is
// made at a fixed size of 40, so the answer does not depend on a label's size.
std::vector<std::vector<TextRenderer::RunInfo>> TextRenderer::Runs(std::string_view language, std::string_view face,
                                                                   std::string_view text, TextDirection direction) {
    std::vector<Line> lines;
    Layout(language, direction, face, text, 40, 0, lines);
    std::vector<std::vector<RunInfo>> out;
    for (const Line& l : lines) {
        auto& row = out.emplace_back();
        for (const Run& r : l.runs) {
            std::string name;
            // A run knows only its font object, so the owning file is found by comparing pointers
            // over the opened sizes. The name comes out like "NotoSans-Regular.ttf#0".
            for (auto& f : files_)
                for (auto& [k, font] : f->sizes)
                    if (font.get() == r.font) name = fs::path(f->path).filename().string() + "#" + std::to_string(f->index);
            row.push_back({std::move(name), r.text, r.rtl});
        }
    }
    return out;
}

// Draws the label on a transparent surface the caller owns. Null when the text is empty, no system
// font is open, the layout has no width (as with a size of zero or less), or the surface cannot be
// made.
SurfacePtr TextRenderer::Render(std::string_view face, std::string_view text, const LabelStyle& style) {
    if (text.empty() || fallback_.empty()) return nullptr;
    const std::string_view language = style.language.empty() ? std::string_view(TextLanguage()) : style.language;
    const int o = std::max(0, style.outlinePx);
    std::vector<Line> lines;
    Layout(language, style.direction, face, text, style.size, o, lines);
    int widest = 0, height = 0;
    for (auto& l : lines) {
        widest = std::max(widest, l.width);
        height += l.height;
    }
    if (widest == 0) return nullptr;
    // The outline needs room on each side: a 100 x 50 layout with o = 3 gives 106 x 56.
    SurfacePtr label = NewSurface(widest + 2 * o, height + 2 * o);
    if (!label) return nullptr;

    const SDL_Color fill{style.color.r, style.color.g, style.color.b, style.color.a};
    const SDL_Color edge{style.outline.r, style.outline.g, style.outline.b, style.outline.a};
    const int column = static_cast<int>(style.align) % 3;  // 0 left, 1 centre, 2 right
    int top = o;
    for (const Line& line : lines) {
        // With widest = 100 and a line of 60, the line starts 0, 20 or 40 px in from the outline
        // margin.
        int x = o + (column == 0 ? 0 : column == 1 ? (widest - line.width) / 2 : widest - line.width);
        const int baseline = top + line.ascent;
        top += line.height;
        for (const Run& r : line.runs) {
            // Direction and script are per font object; runs of one font may differ.
            for (_TTF_Font* f : {r.font, r.outlineFont}) {
                if (!f) continue;
                TTF_SetFontDirection(f, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
                TTF_SetFontScriptName(f, r.script);
            }
            // Puts the run's baseline on the line's: an ascent of 30 in a line with ascent 40
            // starts 10 px lower.
            const int y = baseline - r.ascent;
            bool base = true;  // the first layer is copied so its edges keep their colour
            if (r.outlineFont && style.outline.a > 0) {
                SurfacePtr s(TTF_RenderUTF8_Blended(r.outlineFont, r.text.c_str(), edge));
                if (s) {
                    // The outlined glyphs reach o pixels further on each side, so they start that
                    // much higher and further left to lie around the fill.
                    SDL_Rect dst{x - o, y - o, s->w, s->h};
                    SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
                    SDL_BlitSurface(s.get(), nullptr, label.get(), &dst);
                    base = false;
                }
            }
            SurfacePtr s(TTF_RenderUTF8_Blended(r.font, r.text.c_str(), fill));
            if (!s) {
                LogError(std::string("text: cannot render \"") + r.text + "\": " + TTF_GetError());
                // Still moves on by the measured width, so the runs after it keep their places.
                x += r.width;
                continue;
            }
            if (r.scale != 1.0f) {
                // SDL_SoftStretchLinear needs both surfaces in the same 32-bit format, and
                // NewSurface makes ARGB8888.
                SurfacePtr argb(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
                SurfacePtr scaled = NewSurface(r.width, r.height);
                if (argb && scaled && SDL_SoftStretchLinear(argb.get(), nullptr, scaled.get(), nullptr) == 0)
                    s = std::move(scaled);
            }
            SDL_Rect dst{x, y, s->w, s->h};
            // Over an outline the fill must blend, or its transparent pixels would wipe the
            // outline out.
            SDL_SetSurfaceBlendMode(s.get(), base ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(s.get(), nullptr, label.get(), &dst);
            x += r.width;
        }
    }
    return label;
}

}  // namespace sk::sdl

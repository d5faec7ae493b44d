/*
 * Loads colour emoji through FreeType and hands them out as cropped float RGBA canvases. A glyph
 * is looked up in the cache first; on a miss it is loaded into the face's glyph slot, checked,
 * cropped, converted and stored under its code point. The font object owns the FreeType library
 * and face for its whole life. The default font path and a fixed pool of code points are provided
 * beside it.
 */
#include "emoji.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace levelgen {

// Null handles tell the destructor what was never opened.
struct EmojiFont::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

EmojiFont::EmojiFont(const std::string& path) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->lib) != 0) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(impl_->lib, path.c_str(), 0, &impl_->face) != 0)
        throw std::runtime_error("cannot open emoji font " + path);
    // Colour bitmap fonts carry fixed strikes only; the first is the large one.
    if (impl_->face->num_fixed_sizes > 0) FT_Select_Size(impl_->face, 0);
}

// The face goes first: closing the library also destroys its faces, so releasing the face
// afterwards would touch freed memory.
EmojiFont::~EmojiFont() {
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

// Index 0 is FreeType's answer for a character the font does not map. True here does not promise
// that Glyph succeeds, which also needs a colour bitmap with visible pixels.
bool EmojiFont::Has(char32_t cp) const { return FT_Get_Char_Index(impl_->face, FT_ULong(cp)) != 0; }

// The reference stays valid while other glyphs are added, because std::map does not move its
// elements; it ends with the font object.
const Canvas& EmojiFont::Glyph(char32_t cp) {
    if (auto it = cache_.find(cp); it != cache_.end()) return it->second;
    const FT_UInt gi = FT_Get_Char_Index(impl_->face, FT_ULong(cp));
    if (gi == 0 || FT_Load_Glyph(impl_->face, gi, FT_LOAD_COLOR) != 0)
        throw std::runtime_error("emoji font has no glyph for U+" + std::to_string(uint32_t(cp)));
    // This bitmap belongs to the face and is overwritten by the next glyph load, so its pixels are
    // copied out before returning.
    const FT_Bitmap& bm = impl_->face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA) throw std::runtime_error("emoji glyph is not a colour bitmap");
    // Crop to the opaque bounds so that sizes and hit boxes hug the drawing.
    int minX = int(bm.width), minY = int(bm.rows), maxX = -1, maxY = -1;
    // The bounds start inverted, so the first pixel with alpha above 8 of 255 sets all four; if
    // there is none, maxX stays -1.
    for (int y = 0; y < int(bm.rows); ++y)
        for (int x = 0; x < int(bm.width); ++x)
            if (bm.buffer[y * bm.pitch + x * 4 + 3] > 8) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) throw std::runtime_error("emoji glyph is empty");
    // Both bounds are inclusive, hence the +1: columns 10 to 12 make a width of 3.
    Canvas c(maxX - minX + 1, maxY - minY + 1);
    auto& d = c.Data();
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            // Rows are pitch bytes apart, which need not equal width * 4.
            const uint8_t* p = &bm.buffer[y * bm.pitch + x * 4];
            float* q = &d[(size_t(y - minY) * c.Width() + (x - minX)) * 4];
            // FreeType hands out premultiplied BGRA.
            q[0] = p[2] / 255.0f;
            q[1] = p[1] / 255.0f;
            q[2] = p[0] / 255.0f;
            q[3] = p[3] / 255.0f;
        }
    return cache_.emplace(cp, std::move(c)).first->second;
}

std::string DefaultEmojiFontPath() { return "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"; }

const std::vector<char32_t>& EmojiPool() {
    static const std::vector<char32_t> pool = {
        0x1F34E, 0x1F34C, 0x1F347, 0x1F353, 0x1F352, 0x1F351, 0x1F34D, 0x1F955, 0x1F33D, 0x1F344,
        0x1F966, 0x1F35E, 0x1F9C0, 0x1F369, 0x1F36A, 0x1F382, 0x1F370, 0x2615,  0x1F375, 0x1F95B,
        0x1F34B, 0x1F349, 0x1F350, 0x1F965, 0x1F951, 0x1F336, 0x1F968, 0x1F95E, 0x1F36D, 0x1F36C,
        0x1F388, 0x1F381, 0x1F380, 0x1F9F8, 0x1FA80, 0x1FA81, 0x1F3B2, 0x1F9E9, 0x1F3A8, 0x1F58C,
        0x270F,  0x1F4DA, 0x1F4D6, 0x1F4CE, 0x2702,  0x1F4CC, 0x1F511, 0x1F5DD, 0x1F512, 0x1F514,
        0x1F56F, 0x1F4A1, 0x1F526, 0x1F9F2, 0x1F527, 0x1F528, 0x1FA9B, 0x2699,  0x1F9F0, 0x1FA9A,
        0x1F9EA, 0x1F52D, 0x1F52C, 0x1F48E, 0x1F48D, 0x1F451, 0x1F3A9, 0x1F452, 0x1F9E2, 0x1F453,
        0x1F576, 0x1F9E6, 0x1F9E4, 0x1F9E3, 0x1F45F, 0x1F460, 0x1F462, 0x1F45C, 0x1F392, 0x23F0,
        0x231A,  0x1F4F7, 0x1F4F1, 0x260E,  0x1F4BB, 0x1F5B1, 0x1F3A7, 0x1F3B8, 0x1F3BA, 0x1F3BB,
        0x1F941, 0x26BD,  0x1F3C0, 0x1F3C8, 0x26BE,  0x1F3BE, 0x1F3D0, 0x1F3D3, 0x1FA83, 0x1F6F9,
        0x1F6B2, 0x1F697, 0x1F680, 0x26F5,  0x1F9ED, 0x2693,  0x1F41A, 0x1F980, 0x1F420, 0x1F419,
        0x1F98B, 0x1F41E, 0x1F41D, 0x1F40C, 0x1F422, 0x1F438, 0x1F986, 0x1F989, 0x1F431, 0x1F436,
        0x1F42D, 0x1F430, 0x1F98A, 0x1F43B, 0x1F43C, 0x1F335, 0x1F33B, 0x1F337, 0x1F339, 0x1F340,
        0x1F341, 0x1F342, 0x2B50,  0x2602,  0x1F9F9, 0x1F9FA, 0x1F9FB, 0x1F9FC, 0x1FAA3, 0x1FAB4,
        0x1F570, 0x1F3FA, 0x1F9F5, 0x1F9F6, 0x1F3C6, 0x1F3AF, 0x1F3AE, 0x1F4FB, 0x1F50B, 0x1F4E6,
        0x1F5FF, 0x1F9EF, 0x1F3B7, 0x1F4EF, 0x1F9C1, 0x1F36F, 0x1F95A, 0x1F9C2, 0x1F96B, 0x1F368,
    };
    return pool;
}

}  // namespace levelgen

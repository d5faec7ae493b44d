// Colour emoji bitmaps read from Noto Color Emoji (CBDT strikes) through FreeType.
#pragma once

#include "raster.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace levelgen {

class EmojiFont {
public:
    // Throws std::runtime_error with the path when the font cannot be opened.
    explicit EmojiFont(const std::string& path);
    ~EmojiFont();
    EmojiFont(const EmojiFont&) = delete;
    EmojiFont& operator=(const EmojiFont&) = delete;

    bool Has(char32_t cp) const;
    // The glyph as a tightly cropped premultiplied canvas at the font's native
    // strike (about 136 x 128 px). Cached; throws when the font lacks it.
    const Canvas& Glyph(char32_t cp);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::map<char32_t, Canvas> cache_;
};

std::string DefaultEmojiFontPath();

// Object-like emoji with one code point each, usable as hidden items or decoys.
const std::vector<char32_t>& EmojiPool();

}  // namespace levelgen

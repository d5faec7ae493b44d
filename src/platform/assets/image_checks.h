#pragma once
// A check run on JPEG bytes before they reach stb_image. The stb_image that Debian 12
// ships (2.27) builds each Huffman table into arrays of 257 entries without checking that
// the sixteen code counts of the table add up to at most 256, so one damaged DHT segment
// writes past them. Header-only: the level validator, which decodes with the same stb_image
// and does not link the asset store, runs it too.
#include <cstddef>
#include <string>
#include <string_view>

namespace sk {

// False, with `error` set, when a Huffman table of the file declares more than 256 codes.
// Bytes that stb would not read as a JPEG (a start-of-image marker, FF D8, after any FF
// fill bytes) pass. Every FF C4 pair of a JPEG is checked as the start of a DHT segment
// rather than following the segment chain: a damaged length can make stb resume anywhere,
// and wherever it meets FF C4 it reads a table. In entropy-coded data FF C4 is always a real
// marker; only metadata payloads could hold the pair by chance, followed by counts above
// 256, and such a file is refused with this error rather than decoded.
[[nodiscard]] inline bool JpegHuffmanTablesFit(std::string_view bytes, std::string& error) {
    auto at = [&](size_t i) -> unsigned {
        // stb reads zeros past the end of the buffer.
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    size_t start = 0;
    while (start < bytes.size() && at(start) == 0xFF) ++start;
    if (start == 0 || start == bytes.size() || at(start) != 0xD8) return true;
    for (size_t m = start + 1; m + 1 < bytes.size(); ++m) {
        if (at(m) != 0xFF || at(m + 1) != 0xC4) continue;
        size_t p = m + 2;
        long left = static_cast<long>(at(p) << 8 | at(p + 1)) - 2;
        p += 2;
        // The tables of one segment follow each other until its length is used up.
        while (left > 0 && p < bytes.size()) {
            const unsigned cls = at(p) >> 4, slot = at(p) & 15;
            if (cls > 1 || slot > 3) break;  // stb refuses the segment before building anything
            unsigned codes = 0;
            for (size_t i = 0; i < 16; ++i) codes += at(p + 1 + i);
            if (codes > 256) {
                error = "JPEG Huffman table declares " + std::to_string(codes) + " codes (at most 256)";
                return false;
            }
            p += 17 + codes;
            left -= static_cast<long>(17 + codes);
        }
    }
    return true;
}

}  // namespace sk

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
// Bytes that are not a JPEG pass. Every FF C4 pair in the file is checked as the start of a
// DHT segment: stb recognises a marker by an FF byte (after any fill bytes) followed by its
// code wherever it meets one, so it may read a table at any such place, and a valid file
// never holds an oversized table at any of them.
[[nodiscard]] inline bool JpegHuffmanTablesFit(std::string_view bytes, std::string& error) {
    auto at = [&](size_t i) -> unsigned {
        // stb reads zeros past the end of the buffer.
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    if (at(0) != 0xFF || at(1) != 0xD8) return true;
    for (size_t m = 2; m + 1 < bytes.size(); ++m) {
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

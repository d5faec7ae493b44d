#pragma once
// Checks run on image bytes before they reach stb_image (2.27, as Debian 12 ships it), for
// two faults of that reader on damaged files: a JPEG Huffman table is built into arrays of
// 257 entries without checking that its sixteen code counts add up to at most 256, and a
// PNG data chunk's buffer is grown to the length the chunk claims before its bytes are
// read, so a 100-byte file asks for gigabytes. Header-only: the level validator, which
// decodes with the same stb_image and does not link the asset store, runs them too.
#include <cstddef>
#include <cstdint>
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

// False, with `error` set, when a chunk of a PNG claims more bytes than the file has left.
// Bytes without the PNG signature pass. stb reads the chunks one after the other from the
// signature on, as this walk does, so it meets no chunk that the walk has not checked.
[[nodiscard]] inline bool PngChunksFit(std::string_view bytes, std::string& error) {
    static constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
    if (bytes.substr(0, 8) != kSignature) return true;
    size_t p = 8;
    while (bytes.size() - p >= 8) {
        uint64_t length = 0;
        for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(bytes[p + i]);
        const std::string_view type = bytes.substr(p + 4, 4);
        // Length, type, data and CRC.
        if (length + 12 > bytes.size() - p) {
            error = "PNG chunk \"" + std::string(type) + "\" claims " + std::to_string(length) + " bytes, more than the " +
                    std::to_string(bytes.size() - p) + " left in the file";
            return false;
        }
        if (type == "IEND") break;
        p += static_cast<size_t>(length) + 12;
    }
    return true;
}

}  // namespace sk

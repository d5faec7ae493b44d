#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/asset_store_decode.h"
#include "platform/assets/image_checks.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace sk {
namespace {

std::string EncodeJpeg(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 3));
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 37);
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 3, px.data(), 90);
    return out;
}

// Offset of the first table (its class and slot byte) of the n-th table of the first DHT segment.
size_t TableOffset(const std::string& jpeg, int n) {
    size_t p = jpeg.find("\xFF\xC4");
    EXPECT_NE(p, std::string::npos);
    p += 4;
    for (int k = 0; k < n; ++k) {
        unsigned codes = 0;
        for (size_t i = 0; i < 16; ++i) codes += static_cast<unsigned char>(jpeg[p + 1 + i]);
        p += 17 + codes;
    }
    return p;
}

std::string WithCounts(std::string jpeg, int table, unsigned char each) {
    const size_t p = TableOffset(jpeg, table);
    for (size_t i = 0; i < 16; ++i) jpeg[p + 1 + i] = static_cast<char>(each);
    return jpeg;
}

struct Case {
    const char* what;
    int table;            // -1: the file unchanged
    unsigned char each;   // every one of the sixteen code counts
    bool refusedAsOversized;
};

class JpegTables : public ::testing::TestWithParam<Case> {};

// A table claiming more than 256 codes used to be built past the decoder's fixed arrays.
TEST_P(JpegTables, OversizedHuffmanTablesAreRefusedBeforeDecoding) {
    const Case& c = GetParam();
    const std::string good = EncodeJpeg(16, 8);
    std::string bytes = c.table < 0 ? good : WithCounts(good, c.table, c.each);
    // The decoder skips FF fill bytes before any marker, the start-of-image marker included.
    if (std::string(c.what).find("fill bytes") != std::string::npos) bytes.insert(0, 4, '\xFF');
    std::string error;
    auto image = asset_store_detail::DecodeImage(bytes, 8192, error);
    const bool oversized = error.find("Huffman table declares") != std::string::npos;
    EXPECT_EQ(oversized, c.refusedAsOversized) << c.what << ": " << error;
    if (c.table < 0) {
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->height, 8);
    } else {
        EXPECT_FALSE(image) << c.what;
        EXPECT_FALSE(error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegTables,
                         ::testing::Values(Case{"unchanged", -1, 0, false},
                                           Case{"first table, 272 codes", 0, 17, true},
                                           Case{"272 codes behind fill bytes before the start marker", 0, 17, true},
                                           Case{"second table of the segment, 4080 codes", 1, 255, true},
                                           // 256 fits the arrays; the decoder itself refuses these lengths.
                                           Case{"first table, exactly 256 codes", 0, 16, false}));

TEST(JpegTables, OtherFormatsAndTruncatedHeadersPass) {
    std::string error;
    EXPECT_TRUE(JpegHuffmanTablesFit("\x89PNG\r\n\x1a\n", error));
    EXPECT_TRUE(JpegHuffmanTablesFit(std::string("\xFF\xD8\xFF\xC4", 4), error));
    EXPECT_TRUE(JpegHuffmanTablesFit("", error));
    EXPECT_TRUE(JpegHuffmanTablesFit(std::string("\xFF\xFF\xFF", 3), error));
    // Not a JPEG to the decoder: the same pair inside other data is no table.
    std::string png = "\x89PNG" + std::string("\xFF\xC4\x00\x20\x00", 5) + std::string(16, '\x40');
    EXPECT_TRUE(JpegHuffmanTablesFit(png, error));
    EXPECT_TRUE(error.empty());
}

std::string EncodePngRgba(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 0x7f);
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// A data chunk claiming 1.3 GB in a 100-byte file used to have its buffer grown to that
// size before its bytes were read.
TEST(PngChunks, ChunksClaimingMoreThanTheFileHoldsAreRefused) {
    const std::string good = EncodePngRgba(12, 8);
    const size_t iend = good.find("IEND") - 4;
    const std::string forged = good.substr(0, iend) + std::string("\x4d\x41\x54\x3d", 4) + "IDAT" + "x^cd" + good.substr(iend);
    struct {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"sound file", good, false},
        {"data chunk claiming 1.3 GB", forged, true},
        {"cut inside the data chunk", good.substr(0, good.find("IDAT") + 10), true},
    };
    for (const auto& c : cases) {
        std::string error;
        auto image = asset_store_detail::DecodeImage(c.bytes, 8192, error);
        EXPECT_EQ(!image, c.refused) << c.what << ": " << error;
        EXPECT_EQ(error.find("more than the") != std::string::npos, c.refused) << c.what << ": " << error;
    }
}

// Content images are PNG and JPEG; every other format is refused before any pixel is made.
TEST(ImageFormats, OnlyPngAndJpegDecode) {
    // Run-length TGA header claiming 7198 x 7197 pixels, then 20 bytes: once decoded,
    // zero-filled, into 200 MB.
    const unsigned char tga[] = {0x00, 0x00, 0x0a, 0x19, 0x12, 0x13, 0x0f, 0x14, 0x1d, 0x1a, 0x1f, 0x1a, 0x1e,
                                 0x1c, 0x1d, 0x1c, 0x20, 0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x63, 0x1c, 0x1c,
                                 0x28, 0x37, 0x29, 0x2c, 0x30, 0x31, 0x34, 0x2a, 0xa6, 0x81, 0x5c, 0xcb};
    const std::string bmp = std::string("BM") + std::string(52, '\0');
    for (const std::string& bytes : {std::string(reinterpret_cast<const char*>(tga), sizeof tga), bmp}) {
        std::string error;
        EXPECT_FALSE(asset_store_detail::DecodeImage(bytes, 8192, error));
        EXPECT_NE(error.find("not a readable image"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(asset_store_detail::DecodeImage(EncodeJpeg(4, 4), 8192, error)) << error;
}

}  // namespace
}  // namespace sk

// Image decoding on damaged files: each case once made the decoder write or read outside
// its buffers or allocate far beyond the file, and is now refused or decoded harmlessly.
#include <gtest/gtest.h>

#include <string>

#include "jpeg_samples.h"
#include "platform/assets/asset_store_decode.h"
#include "platform/assets/image_checks.h"
#include "support/png.h"

namespace sk {
namespace {

std::string Jpeg16x8() { return std::string(reinterpret_cast<const char*>(kJpeg16x8), kJpeg16x8Size); }

std::string Png12x8() { return test::EncodePng(12, 8, 0x7f7f7f7f); }

// Offset of the first table (its class and slot byte) of the n-th DHT segment.
size_t TableOffset(const std::string& jpeg, int n) {
    size_t p = jpeg.find("\xFF\xC4");
    for (int k = 0; k < n && p != std::string::npos; ++k) p = jpeg.find("\xFF\xC4", p + 2);
    EXPECT_NE(p, std::string::npos);
    return p + 4;
}

std::string WithCounts(std::string jpeg, int segment, unsigned char each) {
    const size_t p = TableOffset(jpeg, segment);
    for (size_t i = 0; i < 16; ++i) jpeg[p + 1 + i] = static_cast<char>(each);
    return jpeg;
}

struct Case {
    const char* what;
    int segment;          // DHT segment to edit; -1: the file unchanged
    unsigned char each;   // every one of the sixteen code counts
    bool fillBytes;       // FF fill bytes before the start marker
    bool refusedAsOversized;
};

class JpegTables : public ::testing::TestWithParam<Case> {};

// A table claiming more than 256 codes used to be built past the decoder's fixed arrays.
TEST_P(JpegTables, OversizedHuffmanTablesAreRefusedBeforeDecoding) {
    const Case& c = GetParam();
    std::string bytes = c.segment < 0 ? Jpeg16x8() : WithCounts(Jpeg16x8(), c.segment, c.each);
    if (c.fillBytes) bytes.insert(0, 4, '\xFF');
    std::string error;
    auto image = asset_store_detail::DecodeImage(bytes, 8192, error);
    EXPECT_EQ(error.find("Huffman table declares") != std::string::npos, c.refusedAsOversized) << c.what << ": " << error;
    if (c.segment < 0) {
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->height, 8);
    } else {
        EXPECT_FALSE(image) << c.what;
        EXPECT_FALSE(error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegTables,
                         ::testing::Values(Case{"unchanged", -1, 0, false, false},
                                           Case{"first table, 272 codes", 0, 17, false, true},
                                           // The decoder skips fill bytes before any marker, SOI included.
                                           Case{"272 codes behind fill bytes", 0, 17, true, true},
                                           Case{"third table, 4080 codes", 2, 255, false, true},
                                           // 256 fits the arrays; the decoder itself refuses these lengths.
                                           Case{"first table, exactly 256 codes", 0, 16, false, false}));

TEST(JpegTables, OtherFormatsAndTruncatedHeadersPass) {
    std::string error;
    EXPECT_TRUE(JpegHuffmanTablesFit("\x89PNG\r\n\x1a\n", error));
    EXPECT_TRUE(JpegHuffmanTablesFit(std::string("\xFF\xD8\xFF\xC4", 4), error));
    EXPECT_TRUE(JpegHuffmanTablesFit("", error));
    EXPECT_TRUE(JpegHuffmanTablesFit(std::string("\xFF\xFF\xFF", 3), error));
    // Not a JPEG to the decoder: the same pair inside other data is no table.
    const std::string png = "\x89PNG" + std::string("\xFF\xC4\x00\x20\x00", 5) + std::string(16, '\x40');
    EXPECT_TRUE(JpegHuffmanTablesFit(png, error));
    EXPECT_TRUE(error.empty());
}

// A scan naming a Huffman table that no segment defined used to be decoded with whatever
// memory the table held, reading far outside it (seen by the sanitizers). Such a table now
// holds zeros, and the file fails with a clear error.
TEST(JpegTables, AScanNamingAnUndefinedTableFailsCleanly) {
    const std::string bytes(reinterpret_cast<const char*>(kJpegUndefinedTable), kJpegUndefinedTableSize);
    std::string error;
    EXPECT_FALSE(asset_store_detail::DecodeImage(bytes, 8192, error));
    EXPECT_EQ(error.rfind("corrupt image: ", 0), 0u) << error;
}

// A data chunk claiming 1.3 GB in a 100-byte file used to have its buffer grown to that
// size before its bytes were read.
TEST(PngChunks, ChunksClaimingMoreThanTheFileHoldsAreRefused) {
    const std::string good = Png12x8();
    const size_t iend = good.find("IEND") - 4;
    const std::string forged = good.substr(0, iend) + std::string("\x4d\x41\x54\x3d", 4) + "IDAT" + "x^cd" + good.substr(iend);
    const struct {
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
    EXPECT_TRUE(asset_store_detail::DecodeImage(Png12x8(), 8192, error)) << error;
}

}  // namespace
}  // namespace sk

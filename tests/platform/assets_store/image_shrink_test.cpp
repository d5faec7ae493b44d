// Shrinking decoded pictures to the resolution the screen can show: the kept size, the
// area average (alpha-weighted, so transparent texels lend no colour), and the store
// handing out the shrunk pixels with the file's size beside them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/assets/asset_store.h"
#include "platform/assets/asset_store_decode.h"
#include "support/png.h"

namespace sk {
namespace {

using asset_store_detail::ShrinkImage;
using asset_store_detail::ShrunkSize;

// A case passes only if both sides match, so a rounding slip in one dimension shows up under the
// label of its row.
TEST(ImageShrink, KeptSizeIsTheLargerNeedAndNeverMoreThanTheFile) {
    struct Case {
        const char* what;
        int w, h;
        ImageResolution r;
        int keptW, keptH;
    };
    // The scale and the two cover ratios compete and the largest wins, capped at 1. For 2880 x
    // 1920 with scale 0.1 and cover 1000 x 500 the ratios are 0.1, 0.347 and 0.26; 0.347 wins and
    // gives 1000 x 666.7, kept as 667. An empty resolution is not the same as all zeros: the first
    // keeps the file's size, the second leaves one texel, so no side ever becomes 0.
    const Case cases[] = {
        {"default keeps all", 2880, 1920, {}, 2880, 1920},
        {"half", 2880, 1920, {0.5f, 0, 0}, 1440, 960},
        {"cover wins over a smaller scale", 2880, 1920, {0.1f, 1000, 500}, 1000, 667},
        {"cover height decides", 2880, 1920, {0, 100, 960}, 1440, 960},
        {"more than the file is not enlarged", 100, 50, {0, 400, 400}, 100, 50},
        {"scale above one keeps all", 100, 50, {1.7f, 0, 0}, 100, 50},
        {"nothing shows: one texel", 100, 50, {0, 0, 0}, 1, 1},
        {"rounds up", 3, 3, {0.5f, 0, 0}, 2, 2},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a result left over from the previous row cannot satisfy this
        // one.
        int w = 0, h = 0;
        ShrunkSize(c.w, c.h, c.r, w, h);
        EXPECT_EQ(w, c.keptW) << c.what;
        EXPECT_EQ(h, c.keptH) << c.what;
    }
}

// Builds a picture as it stands before shrinking, with the file size equal to the held size. The
// caller must pass w * h * 4 bytes; nothing here checks it.
AssetImage Image(int w, int h, std::vector<uint8_t> rgba) {
    AssetImage img;
    img.width = img.fileWidth = w;
    img.height = img.fileHeight = h;
    img.rgba = std::move(rgba);
    return img;
}

TEST(ImageShrink, EachTexelIsTheAlphaWeightedAverageOfTheAreaItCovers) {
    // 4 x 2 to 2 x 1: each new texel averages a 2 x 2 block.
    AssetImage img = Image(4, 2,
                           {
                               // row 0
                               10, 20, 30, 255, 30, 40, 50, 255,  //
                               255, 0, 0, 255, 0, 255, 0, 0,      // red beside transparent green
                               // row 1
                               50, 60, 70, 255, 70, 80, 90, 255,  //
                               255, 0, 0, 255, 0, 255, 0, 0,
                           });
    ShrinkImage(img, {0.5f, 0, 0});
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 1);
    EXPECT_EQ(img.fileWidth, 4);
    EXPECT_EQ(img.fileHeight, 2);
    // Left block, red channel: (10 + 30 + 50 + 70) / 4 = 40. Right block: alpha is (255 + 0 + 255
    // + 0) / 4 = 127.5, rounded to 128, while the colour is divided by the summed alpha, so the
    // two opaque reds give a full 255.
    const std::vector<uint8_t> want = {40, 50, 60, 255, 255, 0, 0, 128};
    EXPECT_EQ(img.rgba, want) << "the transparent green must not tint the red edge";
}

TEST(ImageShrink, ANonWholeRatioSharesTheTexelsOnTheBorderAndKeepsAFlatColour) {
    // 3 texels to 2: the middle one is split half and half.
    AssetImage img = Image(3, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255});
    // A cover width of 2 out of 3 sets the ratio to 2/3. The height would be 0.67 and is rounded
    // up to the single row.
    ShrinkImage(img, {0, 2, 0});
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 1);
    // (0 * 1 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 180) / 1.5 = 150.
    EXPECT_EQ(img.rgba, (std::vector<uint8_t>{30, 30, 30, 255, 150, 150, 150, 255}));

    std::vector<uint8_t> flat;
    // 37 * 0.3 = 11.1 becomes 12 and 23 * 0.3 = 6.9 becomes 7, so sizes round up, and neither axis
    // has a whole ratio. Weights that did not sum to one would shift the flat colour, and the
    // half-transparent alpha of 180 also exercises the division by alpha.
    for (int i = 0; i < 37 * 23; ++i) flat.insert(flat.end(), {12, 200, 99, 180});
    AssetImage big = Image(37, 23, flat);
    ShrinkImage(big, {0.3f, 0, 0});
    ASSERT_EQ(big.width, 12);
    ASSERT_EQ(big.height, 7);
    for (size_t i = 0; i < big.rgba.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(big.rgba.begin() + static_cast<long>(i), big.rgba.begin() + static_cast<long>(i) + 4)),
                  (std::vector<uint8_t>{12, 200, 99, 180}))
            << "texel " << i / 4;
}

TEST(ImageShrink, TheStoreHandsOutTheShrunkPixelsWithTheFileSize) {
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all then clears what an earlier run with the same id left behind.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("sk_shrink_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "UI");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the store can read it.
    std::ofstream(root / "UI/pic.png", std::ios::binary) << test::EncodePng(64, 32, 0x336699ff);
    AssetStoreOptions o;
    o.contentRoot = root;
    o.dataDir = root / "data";
    o.inThread = true;
    AssetStore store(o, nullptr);
    std::shared_ptr<AssetImage> whole, shrunk;
    store.FetchImage("UI/pic.png", [&](const AssetImageResult& r) { whole = r.image; });
    // The same path is asked for twice at different scales before either reply is taken, so the
    // two results must be kept apart: 64 x 32 at 0.25 is 16 x 8.
    store.FetchImage("UI/pic.png", [&](const AssetImageResult& r) { shrunk = r.image; }, {}, {0.25f, 0, 0});
    ASSERT_TRUE(store.WaitForWorker(5));
    store.Pump();
    ASSERT_TRUE(whole && shrunk);
    EXPECT_EQ(whole->width, 64);
    EXPECT_EQ(whole->fileWidth, 64);
    EXPECT_EQ(shrunk->width, 16);
    EXPECT_EQ(shrunk->height, 8);
    EXPECT_EQ(shrunk->fileWidth, 64);
    EXPECT_EQ(shrunk->fileHeight, 32);
    EXPECT_EQ(shrunk->rgba.size(), 16u * 8u * 4u);
    // The picture has one colour, so its average is that colour again; the bytes lie in the order
    // red, green, blue, alpha.
    EXPECT_EQ((std::vector<uint8_t>(shrunk->rgba.begin(), shrunk->rgba.begin() + 4)),
              (std::vector<uint8_t>{0x33, 0x66, 0x99, 0xff}));
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sk

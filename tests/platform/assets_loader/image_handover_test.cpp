#include <stb/stb_image_write.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store_decode.h"
#include "platform/assets/asset_store.h"
#include "platform/scene/texture.h"

using namespace sk;
namespace fs = std::filesystem;

namespace {

// Pixels whose every channel differs from its neighbours', so a shifted, cut or
// half-copied buffer cannot pass for the right one.
std::vector<uint8_t> Pattern(int w, int h, int channels) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + i / 7) & 0xff);
    return px;
}

std::vector<uint8_t> ToRgba(const std::vector<uint8_t>& px, int channels) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < px.size(); i += static_cast<size_t>(channels)) {
        const uint8_t g = px[i];
        out.push_back(g);
        out.push_back(channels >= 3 ? px[i + 1] : g);
        out.push_back(channels >= 3 ? px[i + 2] : g);
        out.push_back(channels == 4 ? px[i + 3] : channels == 2 ? px[i + 1] : 255);
    }
    return out;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Case {
    const char* name;
    int w, h, channels;
    bool jpeg;
};

// Decoded pixels reach the texture whole, whatever the reader's own layout before the
// conversion to RGBA (grey, grey with alpha, RGB, RGBA; one row; JPEG, whose reader asks
// for one byte more than the picture), and the store hands them over rather than sharing.
TEST(ImageHandover, TextureHoldsExactlyTheDecodedPixels) {
    const fs::path root = fs::temp_directory_path() / ("sk_handover_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content" / "UI");
    const Case cases[] = {
        {"rgba", 37, 21, 4, false}, {"rgb", 33, 19, 3, false}, {"grey", 17, 9, 1, false},
        {"greyalpha", 13, 11, 2, false}, {"row", 29, 1, 4, false}, {"column", 1, 23, 3, false},
        {"photo", 301, 157, 3, true}, {"photorow", 64, 1, 3, true},
    };
    AssetStoreOptions o;
    o.contentRoot = root / "content";
    o.dataDir = root / "data";
    AssetStore store(o, nullptr);
    AssetLoader loader(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = std::string("UI/") + c.name + (c.jpeg ? ".jpg" : ".png");
        const fs::path file = root / "content" / address;
        const std::vector<uint8_t> px = Pattern(c.w, c.h, c.channels);
        ASSERT_TRUE(c.jpeg ? stbi_write_jpg(file.c_str(), c.w, c.h, c.channels, px.data(), 90)
                           : stbi_write_png(file.c_str(), c.w, c.h, c.channels, px.data(), c.w * c.channels));
        std::vector<uint8_t> expected = ToRgba(px, c.channels);
        if (c.jpeg) {
            // Lossy: the reference is the reader's own output, decoded straight from the bytes.
            std::string why;
            const auto ref = asset_store_detail::DecodeImage(ReadAll(file), 8192, why);
            ASSERT_TRUE(ref) << why;
            expected = ref->rgba;
        }

        std::optional<AssetImageResult> got;
        store.FetchImage(address, [&](const AssetImageResult& r) { got = r; });
        SpritePtr sprite;
        std::string error = "not done";
        loader.LoadSprite(address, [&](SpritePtr s, const std::string& e) {
            sprite = std::move(s);
            error = e;
        });
        for (int round = 0; round < 10 && (!got || error == "not done"); ++round) {
            ASSERT_TRUE(store.WaitForWorker(10.0));
            store.Pump();
        }
        ASSERT_TRUE(got && got->Ok()) << (got ? got->error : "no answer");
        EXPECT_EQ(got->image->width, c.w);
        EXPECT_EQ(got->image->height, c.h);
        EXPECT_EQ(got->image->rgba, expected);
        ASSERT_EQ(error, "");
        ASSERT_TRUE(sprite && sprite->texture);
        EXPECT_EQ(sprite->texture->width, c.w);
        EXPECT_EQ(sprite->texture->height, c.h);
        EXPECT_EQ(sprite->texture->rgba, expected);
    }
    SpriteCache::Get().Clear();
    fs::remove_all(root);
}

}  // namespace

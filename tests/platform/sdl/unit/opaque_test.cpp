#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/draw_list_renderer.h"

namespace {

// A block is opaque only if every texel inside it has full alpha, whichever of the ways it
// is read (two pixels, one pixel, the odd last one) takes that texel; texels past the block's
// width in a row (its stride) do not count.
TEST(Opaque, EveryTexelOfTheBlockCountsAndNothingBesideIt) {
    constexpr int kStride = 23, kRows = 3;
    for (int w = 1; w <= 20; ++w) {
        std::vector<uint8_t> px(static_cast<size_t>(kStride) * kRows * 4, 255);
        // Beside the block: transparent, and ignored.
        for (int row = 0; row < kRows; ++row)
            for (int x = w; x < kStride; ++x) px[(static_cast<size_t>(row) * kStride + x) * 4 + 3] = 0;
        EXPECT_TRUE(sk::sdl::Opaque(px.data(), kStride, w, kRows)) << "width " << w;
        for (int row = 0; row < kRows; ++row)
            for (int x = 0; x < w; ++x) {
                std::vector<uint8_t> one = px;
                one[(static_cast<size_t>(row) * kStride + x) * 4 + 3] = 254;
                EXPECT_FALSE(sk::sdl::Opaque(one.data(), kStride, w, kRows)) << "width " << w << ", texel " << x << " of row " << row;
                // Colour bytes at zero do not make a texel translucent.
                std::vector<uint8_t> dark = px;
                for (int c = 0; c < 3; ++c) dark[(static_cast<size_t>(row) * kStride + x) * 4 + c] = 0;
                EXPECT_TRUE(sk::sdl::Opaque(dark.data(), kStride, w, kRows)) << "width " << w << ", texel " << x;
            }
    }
}

}  // namespace

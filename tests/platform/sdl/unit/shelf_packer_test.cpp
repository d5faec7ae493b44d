#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/sdl/texture_pages.h"

using sk::sdl::ShelfPacker;

namespace {

bool Overlap(const ShelfPacker::Rect& a, const ShelfPacker::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Places never overlap and stay inside the page; a full page says so; freed places are
// taken again, by rectangles of another height too once their shelves are wholly free.
TEST(ShelfPacker, PlacesNeverOverlapAndFreedRoomIsTakenAgain) {
    ShelfPacker page(256, 128);
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{100, 20}, {60, 17}, {90, 24}, {30, 9}, {200, 40}, {50, 20}, {120, 30}, {70, 16}};
    std::vector<ShelfPacker::Rect> placed;
    for (int round = 0; round < 4; ++round)
        for (const Size& s : sizes) {
            ShelfPacker::Rect r;
            if (!page.Allocate(s.w, s.h, r)) continue;
            EXPECT_GE(r.w, s.w);
            EXPECT_GE(r.h, s.h);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 256 && r.y + r.h <= 128);
            for (const ShelfPacker::Rect& o : placed) EXPECT_FALSE(Overlap(r, o)) << r.x << "," << r.y;
            placed.push_back(r);
        }
    EXPECT_GT(placed.size(), std::size(sizes));
    EXPECT_LT(placed.size(), 4 * std::size(sizes)) << "the page never filled: the test shows no refusal";
    ShelfPacker::Rect none;
    EXPECT_FALSE(page.Allocate(300, 10, none)) << "wider than the page";

    // Every other one given back: their room serves the same sizes again, without overlaps.
    std::vector<ShelfPacker::Rect> kept;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (i % 2 == 0) page.Free(placed[i]);
        else kept.push_back(placed[i]);
    }
    for (size_t i = 0; i < placed.size(); i += 2) {
        ShelfPacker::Rect r;
        ASSERT_TRUE(page.Allocate(placed[i].w, placed[i].h, r)) << i;
        for (const ShelfPacker::Rect& o : kept) EXPECT_FALSE(Overlap(r, o));
        kept.push_back(r);
    }

    // All of it given back: the whole page again, in one rectangle of any height.
    for (const ShelfPacker::Rect& r : kept) page.Free(r);
    EXPECT_TRUE(page.Empty());
    ShelfPacker::Rect whole;
    EXPECT_TRUE(page.Allocate(256, 128, whole));
    EXPECT_EQ(whole.x, 0);
    EXPECT_EQ(whole.y, 0);
}

}  // namespace

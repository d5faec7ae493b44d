#include <gtest/gtest.h>

#include "platform/sdl/bidi.h"

using namespace sk::sdl;

namespace {
std::vector<uint32_t> U32(std::u32string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Bidi, LevelsFollowTheParagraphDirection) {
    struct Case {
        std::u32string text;
        bidi::Base base;
        bool rtl;
        std::vector<uint8_t> levels;
    };
    const Case cases[] = {
        {U"ab", bidi::Base::Auto, false, {0, 0}},
        {U"\u0645\u0631 2!", bidi::Base::Auto, true, {1, 1, 1, 2, 1}},
        {U"2 \u0645", bidi::Base::Auto, true, {2, 1, 1}},             // a digit is not strong
        {U"ab \u0645\u0631", bidi::Base::Auto, false, {0, 0, 0, 1, 1}},
        {U"ab", bidi::Base::RightToLeft, true, {2, 2}},                // Latin inside a right-to-left label
        {U"\u0645 x ", bidi::Base::RightToLeft, true, {1, 1, 2, 1}},  // trailing space at the base level
        // From the first strong letter, else the fallback direction.
        {U"!!", bidi::Base::Auto, false, {0, 0}},
        {U"!!", bidi::Base::AutoRightToLeft, true, {1, 1}},
        {U"", bidi::Base::AutoRightToLeft, true, {}},
        {U"12 ab", bidi::Base::AutoRightToLeft, false, {0, 0, 0, 0, 0}},
        {U"12 \u0645", bidi::Base::AutoRightToLeft, true, {2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        bidi::Paragraph p = bidi::Resolve(U32(c.text), c.base);
        EXPECT_EQ(p.rightToLeft, c.rtl);
        EXPECT_EQ(p.levels, c.levels);
    }
}

TEST(Bidi, VisualOrderReversesFromTheHighestLevelDown) {
    struct Case {
        std::vector<uint8_t> levels;
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 2, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},  // an LTR stretch inside RTL keeps its inner order
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bidi::VisualOrder(c.levels), c.order);
}

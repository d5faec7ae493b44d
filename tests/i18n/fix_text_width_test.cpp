// FixTextWidth against exact widths: every byte of text is `size` pixels wide.
#include <gtest/gtest.h>

#include <vector>

#include "i18n/fix_text_width.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/text_metrics.h"

namespace {

// Ignores the font name and makes a width the product of size and byte count, so the size at which
// a text fits can be worked out by hand: 10 bytes at size 30 are exactly 300 wide.
struct SizeTimesLength final : sk::ITextMetrics {
    sk::Vec2 Measure(std::string_view, int size, std::string_view text) override {
        return {static_cast<float>(size) * static_cast<float>(text.size()), static_cast<float>(size)};
    }
};

struct FixTextWidthTest : ::testing::Test {
    SizeTimesLength metrics;
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("Test");
    sk::Text* label = nullptr;
    FixTextWidth* fix = nullptr;

    void SetUp() override {
        // The metrics are registered globally but belong to this fixture, which is why TearDown
        // takes the pointer out again.
        sk::SetTextMetrics(&metrics);
        sk::Node* n = scene->root().CreateChild("Label");
        label = n->AddComponent<sk::Text>();
        // Unlike the 40 a new text starts from, so a first result of 39 shows that the component
        // ignored this size.
        label->fontSize = 24;
        fix = n->AddComponent<FixTextWidth>();
        fix->width = 300;
    }
    void TearDown() override { sk::SetTextMetrics(nullptr); }

    // Font size after each of `frames` frames.
    std::vector<int> Sizes(int frames) {
        std::vector<int> out;
        for (int i = 0; i < frames; ++i) {
            engine.Step(0.016f, {});
            out.push_back(label->fontSize);
        }
        return out;
    }
};

}  // namespace

TEST_F(FixTextWidthTest, NewTextStartsAt40AndShrinksOnePointAFrameUntilItFits) {
    label->text = "0123456789";  // 10 wide per point: fits from size 30 on
    EXPECT_EQ(Sizes(12), (std::vector<int>{39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 30, 30}));

    label->text = "012345";  // fits at 40 (240 wide)
    EXPECT_EQ(Sizes(2), (std::vector<int>{40, 40})) << "a new text jumps back up even when it fits";

    label->text = "0123456789AB";  // fits from 25 on
    // 12 bytes are 312 wide at size 26 and 300 at 25. Frame n leaves 40 - n, so 25 is reached on
    // frame 15, index 14.
    std::vector<int> sizes = Sizes(16);
    EXPECT_EQ(sizes.front(), 39);
    EXPECT_EQ(sizes[14], 25);
    EXPECT_EQ(sizes[15], 25);
}

TEST_F(FixTextWidthTest, SameTextSetAgainDoesNotRestart) {
    label->text = "0123456789";
    Sizes(3);
    label->text = "0123456789";
    // Three frames brought the size to 37, so the fourth gives 36; a restart would give 39.
    EXPECT_EQ(Sizes(1), (std::vector<int>{36}));
}

TEST_F(FixTextWidthTest, ATextThatNeverFitsStopsAtTheSmallestSize) {
    fix->width = 0;
    label->text = "ab";
    std::vector<int> sizes = Sizes(45);
    // Frame 39 brings 40 down to 1; the six frames after it must not go below.
    EXPECT_EQ(sizes[38], 1);
    EXPECT_EQ(sizes.back(), 1);
}

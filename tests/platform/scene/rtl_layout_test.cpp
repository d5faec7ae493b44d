// Layout for right-to-left readers: mirrored rows and swapped text alignment; and the clip of
// a mask with padding.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/mirror.h"
#include "platform/scene/node.h"
#include "platform/scene/text_metrics.h"

namespace {
// The text language is set through a global call and would outlast the test. The destructor puts
// English back even when an ASSERT leaves the test body early.
struct TextLanguageGuard {
    ~TextLanguageGuard() { sk::SetTextLanguage("en"); }
};
}  // namespace

TEST(RightToLeftLayout, RowsMirrorAndAlignmentSwapsWithTheTextLanguage) {
    TextLanguageGuard guard;
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("Rtl");
    sk::Node* canvas = scene->root().CreateChild("Canvas");
    canvas->AddComponent<sk::Canvas>();
    sk::Node* row = canvas->CreateChild("Row");
    row->sizeDelta = {700, 130};
    row->AddComponent<sk::MirrorInRightToLeft>();
    sk::Node* label = row->CreateChild("Label");
    label->anchorMin = {0, 0.5f};
    label->anchorMax = {0.4f, 0.5f};
    label->pivot = {0, 0.5f};
    label->anchoredPosition = {20, 0};
    auto* text = label->AddComponent<sk::Text>();
    text->text = "Sound";
    text->alignment = sk::TextAlign::MiddleLeft;
    sk::Node* toggle = row->CreateChild("Switch");
    toggle->anchoredPosition = {250, 0};

    struct Step {
        const char* language;
        float labelX, minX, maxX, pivotX, switchX;
        sk::TextAlign drawn;
    };
    // Mirroring reflects x about the middle of the row: anchors 0 to 0.4 become 1 - 0.4 = 0.6 to 1
    // - 0 = 1, pivot 0 becomes 1, and the offsets 20 and 250 change sign. The last step returns to
    // a left-to-right language and must restore the first values.
    const Step steps[] = {{"en", 20, 0, 0.4f, 0, 250, sk::TextAlign::MiddleLeft},
                          {"ar", -20, 0.6f, 1, 1, -250, sk::TextAlign::MiddleRight},
                          {"ar", -20, 0.6f, 1, 1, -250, sk::TextAlign::MiddleRight},  // mirrored once only
                          {"ru", 20, 0, 0.4f, 0, 250, sk::TextAlign::MiddleLeft}};
    for (const Step& s : steps) {
        sk::SetTextLanguage(s.language);
        // The new language reaches the layout during the step, so the step has to come before the
        // checks.
        engine.Step(0.016f, {});
        EXPECT_FLOAT_EQ(label->anchoredPosition.x, s.labelX) << s.language;
        EXPECT_FLOAT_EQ(label->anchorMin.x, s.minX) << s.language;
        EXPECT_FLOAT_EQ(label->anchorMax.x, s.maxX) << s.language;
        EXPECT_FLOAT_EQ(label->pivot.x, s.pivotX) << s.language;
        EXPECT_FLOAT_EQ(toggle->anchoredPosition.x, s.switchX) << s.language;
        sk::DrawList list;
        engine.BuildDrawList(list);
        ASSERT_EQ(list.texts.size(), 1u);
        // The swap is checked on the text as drawn, in the draw list, not on the component's
        // alignment field.
        EXPECT_EQ(list.texts[0].align, s.drawn) << s.language;
        EXPECT_EQ(list.texts[0].language, s.language);
    }
    // A label that names its own language keeps it whatever the game's.
    text->language = "en";
    sk::DrawList list;
    engine.BuildDrawList(list);
    EXPECT_EQ(list.texts[0].align, sk::TextAlign::MiddleLeft);
}

TEST(RectMaskPadding, ClipsToTheRectLessThePadding) {
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("Mask");
    sk::Node* canvas = scene->root().CreateChild("Canvas");
    canvas->AddComponent<sk::Canvas>();
    sk::Node* masked = canvas->CreateChild("Masked");
    masked->sizeDelta = {1000, 790};
    auto* mask = masked->AddComponent<sk::RectMask>();
    // Index 1 raises the lower edge and index 3 brings down the upper one, as the checks below
    // show; 0 and 2 hold the same 11 for the two sides.
    mask->padding[0] = 11;
    mask->padding[1] = 20;
    mask->padding[2] = 11;
    mask->padding[3] = 60;
    sk::Node* picture = masked->CreateChild("Picture");
    // Larger than the mask both ways, so the picture's own size cannot be what limits the clip.
    picture->sizeDelta = {2000, 2000};
    picture->AddComponent<sk::Image>();
    engine.Step(0.016f, {});
    sk::DrawList list;
    engine.BuildDrawList(list);
    // The picture is the one item: the mask node has no image and adds nothing to draw.
    ASSERT_EQ(list.items.size(), 1u);
    ASSERT_TRUE(list.items[0].clipped);
    // The result runs from 51 to 1029 across and from 585 to 1295 up, that is 978 x 710: 1000 less
    // 22 and 790 less 80.
    const sk::Rect clip = list.items[0].clip;
    // Canvas 1080 x 1920 at one pixel a unit; the mask sits in the middle.
    EXPECT_NEAR(clip.xMin(), 540 - 500 + 11, 0.01f);
    EXPECT_NEAR(clip.xMax(), 540 + 500 - 11, 0.01f);
    EXPECT_NEAR(clip.yMin(), 960 - 395 + 20, 0.01f);
    EXPECT_NEAR(clip.yMax(), 960 + 395 - 60, 0.01f);
}

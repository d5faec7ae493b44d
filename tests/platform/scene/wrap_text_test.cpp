// Line breaking of wrapped labels, measured with the built-in estimate (0.55 em a character).
#include <gtest/gtest.h>

#include "platform/scene/graphics.h"
#include "platform/scene/text_metrics.h"

TEST(WrapText, BreaksAtSpacesOrAnywhereInScriptsWithoutThem) {
    sk::SetTextMetrics(nullptr);
    struct Case {
        const char* text;
        float width;  // at 20 px a character is 11 px wide
        const char* wrapped;
    };
    const Case cases[] = {
        {"aaa bbb ccc", 80, "aaa bbb\nccc"},
        {"aaa bbb ccc", 200, "aaa bbb ccc"},
        {"aaa  bbb", 40, "aaa\nbbb"},                            // the spaces at the break go
        {"abcdefghij xy", 50, "abcdefghij\nxy"},                 // a long word keeps a line of its own
        {"一二三四五", 25, "一二\n三四\n五"},                     // Chinese breaks between characters
        {"first\nsecond line here", 100, "first\nsecond\nline here"},  // given breaks stay
        {"", 50, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sk::WrapText("en", "ui", 20, c.text, c.width), c.wrapped) << c.text;
}

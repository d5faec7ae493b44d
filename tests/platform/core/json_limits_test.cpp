// The one parser of outside JSON: deep nesting is refused while parsing (walking such a
// value recurses once per level and overflows the stack), and errors never quote the text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/json_limits.h"

namespace sk {
namespace {

std::string Nested(int depth, char open = '[', char close = ']') {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
}

TEST(JsonLimits, NestingIsRefusedPastTheLimitAndKeptUpToIt) {
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {Nested(kMaxJsonDepth), true},
        {Nested(kMaxJsonDepth + 1), false},
        {"{\"a\":" + Nested(kMaxJsonDepth - 1) + "}", true},
        {"{\"a\":" + Nested(kMaxJsonDepth) + "}", false},
        // What crashed the development server and the settings reader: 60,000 and 70,000 levels.
        {Nested(60000), false},
        {std::string(70000, '['), false},
    };
    for (const auto& c : cases) {
        nlohmann::json j;
        nlohmann::ordered_json o;
        std::string error, orderedError;
        EXPECT_EQ(ParseJsonLimited(c.text, j, error), c.ok) << c.text.size() << " bytes: " << error;
        EXPECT_EQ(ParseJsonLimited(c.text, o, orderedError), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, "nesting deeper than 64 levels");
            EXPECT_TRUE(j.is_null());
        } else {
            EXPECT_NO_THROW((void)j.dump());  // a kept value can be walked
        }
    }
}

TEST(JsonLimits, SyntaxErrorsGiveThePositionNeverTheText) {
    nlohmann::json j;
    std::string error;
    ASSERT_FALSE(ParseJsonLimited(R"({"adSdkKey": "QXSDKKEYsecretvalue123)", j, error));
    EXPECT_EQ(error.find("QXSDKKEY"), std::string::npos) << error;
    EXPECT_EQ(error, "syntax error at byte 37");
    ASSERT_FALSE(ParseJsonLimited("", j, error));
    EXPECT_EQ(error, "syntax error at byte 1");
}

}  // namespace
}  // namespace sk

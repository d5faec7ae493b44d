// Numbers in prefabs: values beyond float or int range are refused with the node path and
// the fault, and whatever is accepted writes back as a prefab that reads the same.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/graphics.h"
#include "platform/scene/prefab.h"

using namespace sk;

namespace {

// Supplies a made-up sprite for whatever name is asked, so a case with an Image cannot fail for
// want of its picture and the error has to come from the number under test.
PrefabContext NumbersCtx() {
    PrefabContext ctx;
    ctx.address = "numbers.prefab";
    ctx.sprite = [](const std::string& name) -> SpritePtr {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = CreateTexture(name, 1, 1, std::vector<uint8_t>(4, 255));
        s->region = {0, 0, 1, 1};
        return s;
    };
    return ctx;
}

// Pastes raw JSON fragments around a Root with one Child. Nothing is quoted or escaped, so callers
// pass complete values, such as {} for the rect or [] for the components. The format is text too,
// which lets a case put 1e20 there.
std::string Doc(const std::string& rect, const std::string& components, const std::string& format = "1") {
    return R"({"format":)" + format + R"(,"root":{"name":"Root","children":[{"name":"Child","rect":)" + rect +
           R"(,"components":)" + components + "}]}}";
}

struct Refused {
    const char* what;
    std::string text;
    const char* expected;  // a piece of the error line
};

TEST(PrefabNumbers, OutOfRangeValuesAreRefusedWithTheirPlace) {
    // 1e39 is a valid JSON number and fits a double, but the largest float is about 3.4e38.
    // Likewise 3000000000 and -2147483649 lie outside -2147483648 to 2147483647, the range of a
    // 32-bit int.
    const Refused cases[] = {
        {"position beyond float", Doc(R"({"pos":[1e39,0]})", "[]"), "outside the float range"},
        {"rotation beyond float", Doc(R"({"rot":-3.5e38})", "[]"), "outside the float range"},
        {"scale beyond float", Doc(R"({"scale":[1,-4e38]})", "[]"), "outside the float range"},
        {"colour channel beyond float", Doc("{}", R"([{"type":"Image","sprite":"a.png","color":[1,1,1e39]}])"), "outside the float range"},
        {"border beyond float", Doc("{}", R"([{"type":"Image","sprite":"a.png","border":[0,0,0,1e39]}])"), "outside the float range"},
        {"alpha beyond float", Doc("{}", R"([{"type":"CanvasGroup","alpha":-1e300}])"), "outside the float range"},
        {"sorting order beyond int", Doc("{}", R"([{"type":"Canvas","sortingOrder":1e20}])"), "\"sortingOrder\" is outside the int range"},
        {"font size beyond int", Doc("{}", R"([{"type":"Text","size":3000000000}])"), "\"size\" is outside the int range"},
        {"character limit beyond int", Doc("{}", R"([{"type":"InputField","characterLimit":-2147483649}])"), "outside the int range"},
        {"format beyond int", Doc("{}", "[]", "1e20"), "\"format\" is outside the int range"},
        {"fill amount as text", Doc("{}", R"([{"type":"Image","sprite":"a.png","fillAmount":"full"}])"), "expected a number, not string"},
    };
    for (const Refused& c : cases) {
        PrefabContext ctx = NumbersCtx();
        std::string error;
        EXPECT_FALSE(ParsePrefab(c.text, ctx, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // The format belongs to the document and not to a node, so its error has no node path to
        // check.
        if (std::string(c.what) != "format beyond int") {
            EXPECT_NE(error.find("numbers.prefab: Root/Child"), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(PrefabNumbers, ValuesAtTheEdgesOfTheRangeReadWriteAndReadAgain) {
    // 3.4e38 is just under the float limit, and -2147483648 is the lowest 32-bit int: both must be
    // accepted.
    const std::string text = Doc(R"({"pos":[3.4e38,-3.4e38],"rot":-1e-30,"scale":[1e38,2]})",
                                 R"([{"type":"Canvas","sortingOrder":-2147483648},{"type":"Text","size":7.9}])");
    PrefabContext ctx = NumbersCtx();
    std::string error;
    auto first = ParsePrefab(text, ctx, error);
    ASSERT_TRUE(first) << error;
    auto again = ParsePrefab(WritePrefab(*first), ctx, error);
    ASSERT_TRUE(again) << error;
    const Node& a = *first->children()[0];
    const Node& b = *again->children()[0];
    // Compared exactly, without a tolerance: the written text must carry enough digits to give
    // back the very same float.
    EXPECT_EQ(a.anchoredPosition.x, 3.4e38f);
    EXPECT_EQ(b.anchoredPosition.x, a.anchoredPosition.x);
    EXPECT_EQ(b.anchoredPosition.y, a.anchoredPosition.y);
    EXPECT_EQ(b.localScale.x, 1e38f);
    EXPECT_EQ(b.GetComponent<Canvas>()->sortingOrder, -2147483648);
    // A fraction is accepted for the font size and cut off, not rounded: 7.9 ends up as 7.
    EXPECT_EQ(b.GetComponent<Text>()->fontSize, 7);
}

}  // namespace

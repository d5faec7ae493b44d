// The records page: newest first, filter, paging, and nothing from a record reaches it unescaped.
#include <string>

#include "html_page.h"
#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

class DevServerPage : public OnEachBackend<> {};

constexpr const char* kBout = "/event/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd";

[[nodiscard]] std::size_t Pos(const std::string& html, const std::string& needle) {
    return html.find(needle);
}

TEST_P(DevServerPage, RecordValuesArriveEscaped) {
    const std::string hostile =
        R"({"menuName":"<script>alert(1)</script>","x":"<img src=x onerror=alert(2)>","q":"\"'&"})";
    ASSERT_EQ(Post("/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd", hostile,
                   "text/html\"><script>alert(3)</script>"),
              200);
    ASSERT_EQ(Post("/event/%3Cscript%3Ealert(4)%3C/script%3E", "<b>not json</b>"), 404);

    for (const std::string target : {"/records", "/record/1", "/record/2", "/records?kind=%3Cscript%3Ealert(5)%3C/script%3E",
                                     "/records?event=%3Cscript%3Ealert(1)%3C/script%3E"}) {
        auto res = Client().Get(target.c_str());
        ASSERT_TRUE(res) << target;
        ASSERT_EQ(res->status, 200) << target;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        const std::string& html = res->body;
        EXPECT_EQ(html.find("<script"), std::string::npos) << target;
        EXPECT_EQ(html.find("<img"), std::string::npos) << target;
        EXPECT_EQ(html.find("<b>"), std::string::npos) << target;
    }
    const std::string record = Client().Get("/record/1")->body;
    EXPECT_NE(record.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(record.find("&quot;&#39;&amp;"), std::string::npos);
    EXPECT_NE(record.find("text/html&quot;&gt;&lt;script&gt;"), std::string::npos);
    const std::string page = Client().Get("/records?kind=%3Cscript%3Ealert(5)%3C/script%3E")->body;
    EXPECT_NE(page.find("&lt;script&gt;alert(5)"), std::string::npos);
}

TEST_P(DevServerPage, ARecordShowsPrettyJsonInReceivedOrder) {
    ASSERT_EQ(Post(kBout, R"({"zeta":1,"alpha":{"inner":[1,2]},"mid":"x"})"), 200);
    ASSERT_EQ(Post("/log", "plain text\nsecond line"), 200);

    const std::string json = Client().Get("/record/1")->body;
    const auto zeta = Pos(json, "&quot;zeta&quot;: 1");
    const auto alpha = Pos(json, "&quot;alpha&quot;: {\n    &quot;inner&quot;: [");
    const auto mid = Pos(json, "&quot;mid&quot;: &quot;x&quot;");
    ASSERT_NE(zeta, std::string::npos) << json;
    ASSERT_NE(alpha, std::string::npos) << json;
    ASSERT_NE(mid, std::string::npos) << json;
    EXPECT_LT(zeta, alpha);
    EXPECT_LT(alpha, mid);

    const std::string raw = Client().Get("/record/2")->body;
    EXPECT_NE(raw.find("not valid JSON"), std::string::npos);
    EXPECT_NE(raw.find("plain text"), std::string::npos);
    EXPECT_EQ(Client().Get("/record/3")->status, 404);
}

TEST_P(DevServerPage, NewestFirstWithKindFilterAndPaging) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Post(i % 2 ? "/log" : kBout, "{}"), 200);  // bouts 1,3,5; logs 2,4

    const std::string all = Client().Get("/records")->body;
    for (int id = 5; id > 1; --id) {
        EXPECT_LT(Pos(all, "/record/" + std::to_string(id) + "\""), Pos(all, "/record/" + std::to_string(id - 1) + "\""));
    }

    const std::string first = Client().Get("/records?limit=2")->body;
    EXPECT_NE(first.find("/record/5\""), std::string::npos);
    EXPECT_NE(first.find("/record/4\""), std::string::npos);
    EXPECT_EQ(first.find("/record/3\""), std::string::npos);
    EXPECT_NE(first.find("before=4"), std::string::npos);  // link to older
    EXPECT_EQ(first.find("after="), std::string::npos);    // nothing newer

    const std::string older = Client().Get("/records?limit=2&before=4")->body;
    EXPECT_NE(older.find("/record/3\""), std::string::npos);
    EXPECT_NE(older.find("/record/2\""), std::string::npos);
    EXPECT_EQ(older.find("/record/4\""), std::string::npos);
    EXPECT_NE(older.find("after=3"), std::string::npos);

    const std::string newer = Client().Get("/records?limit=2&after=3")->body;
    EXPECT_NE(newer.find("/record/5\""), std::string::npos);
    EXPECT_NE(newer.find("/record/4\""), std::string::npos);
    EXPECT_EQ(newer.find("/record/3\""), std::string::npos);

    const std::string bouts = Client().Get("/records?kind=bout")->body;
    for (int id : {1, 3, 5}) EXPECT_NE(bouts.find("/record/" + std::to_string(id) + "\""), std::string::npos);
    for (int id : {2, 4}) EXPECT_EQ(bouts.find("/record/" + std::to_string(id) + "\""), std::string::npos);

    EXPECT_EQ(Client().Get("/records?limit=abc")->status, 400);
}

INSTANTIATE_TEST_SUITE_P(Backends, DevServerPage, ::testing::ValuesIn(kBackends), BackendTestName);

TEST(DevServerPageText, PreviewKeepsUtf8WholeAndDropsControlCharacters) {
    EXPECT_EQ(Preview("游戏中", 4), "游\xE2\x80\xA6");  // never half a character
    EXPECT_EQ(Preview("a\nb\x01", 10), "a b\xEF\xBF\xBD");
    EXPECT_EQ(Preview("\xff" "a", 10), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(UrlEncode("a b&c=<"), "a%20b%26c%3D%3C");
}

}  // namespace
}  // namespace sk::devserver::test

// The records table and API narrowed by text, game version and received time; the page's
// links keep the search.
#include <chrono>
#include <string>

#include "record_store.h"
#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

// These tests post four records to a fresh development server and check which of them each search
// brings back. The suite runs once per storage backend, and both must give the same answers. Each
// run starts with an empty database, so the posts get ids 1 to 4 in order and the expectations can
// name records by id. The same filters are then tried on the HTML page.
class DevServerSearch : public OnEachBackend<> {};

constexpr const char* kMenu = "/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd";

TEST_P(DevServerSearch, TextVersionAndTimeNarrowTheRecords) {
    ASSERT_EQ(Post(kMenu, R"({"gameVersion":"0.1.0","menuName":"kettle found"})"), 200);          // 1
    // This body spells the key GameVersion and the next one gameVersion; version=0.2.0 has to find
    // both.
    ASSERT_EQ(Post("/log", R"({"GameVersion":"0.2.0","MyGameEvent":{"MyEventType":"kettle"}})"), 200);  // 2
    ASSERT_EQ(Post(kMenu, R"({"gameVersion":"0.2.0","menuName":"lamp found"})"), 200);            // 3
    ASSERT_EQ(Post("/log", "kettle, but not JSON"), 200);                                          // 4

    const auto ids = [&](const std::string& query) {
        std::string out;
        // The reply needs a name: looping straight over a member of the temporary would leave the
        // loop reading a destroyed object.
        const Json reply = Api("/api/records?" + query);
        for (const auto& r : reply["records"]) out += std::to_string(r["id"].get<int>()) + " ";
        return out;
    };
    const std::string today = FormatUtcMillis(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count())
                                  .substr(0, 10);
    struct Case {
        std::string query, ids;
    };
    // Each id is followed by a space, so an empty string means no match. The query %25 reaches the
    // server as a percent sign and must be matched literally; as an SQL wildcard it would return
    // all four records.
    for (const Case& c : {Case{"q=kettle", "1 2 4 "}, Case{"version=0.2.0", "2 3 "},
                          Case{"q=kettle&version=0.2.0", "2 "}, Case{"q=found&kind=menu", "1 3 "},
                          Case{"q=%25", ""}, Case{"from=" + today, "1 2 3 4 "}, Case{"to=" + today + "T00:00", ""},
                          Case{"version=0.3.0", ""}}) {
        EXPECT_EQ(ids(c.query), c.ids) << c.query;
    }
    EXPECT_EQ(Client().Get("/api/records?from=soon")->status, 400);
    EXPECT_EQ(Client().Get("/records?to=2026-02-30T25:00")->status, 400);

    // The page shows only the matches, and its kind and paging links keep the search.
    const std::string page = Client().Get("/records?q=kettle&version=0.2.0&limit=1")->body;
    // The closing quote is part of the needle, so a link to record 20 would not pass for record 2.
    EXPECT_NE(page.find("/record/2\""), std::string::npos);
    EXPECT_EQ(page.find("/record/1\""), std::string::npos);
    EXPECT_NE(page.find("kind=menu&amp;q=kettle&amp;version=0.2.0"), std::string::npos);
    EXPECT_NE(page.find("value=\"kettle\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, DevServerSearch, ::testing::ValuesIn(kBackends), BackendTestName);

}  // namespace
}  // namespace sk::devserver::test

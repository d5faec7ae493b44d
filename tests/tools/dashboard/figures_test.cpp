// The dashboard's figures (/api/figures) from small scripted stories told in the game's own
// record shapes, its filters, and the page's live and safety contract.
#include "dashboard_fixture.h"
#include "level_stats.h"
#include "options.h"

namespace sk::devserver::test {
namespace {

constexpr const char* kMenu = "/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd";
constexpr const char* kBout = "/event/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd";
constexpr const char* kLogin = "/event/kavrol/BrivelloquandemyLoginLog/BrivelloquandemyLoginLogAdd";

// Each helper posts one record over HTTP in a fixed shape, so a test reads as a story. An ASSERT_
// inside a helper ends only that helper; the calling test is marked failed but runs on.
class DashboardFigures : public OnEachBackend<> {
protected:
    // `at` is text such as "2-1", sent as eventValue; the part before the dash is the level and
    // the rest the group. The times are passed on unchanged, so the stories can use the unpadded
    // form "2026-3-1 10:0:0".
    void Menu(const std::string& device, const std::string& name, const std::string& at, const std::string& time,
              const std::string& version = "0.1.0") {
        const Json body{{"deviceNo", device}, {"gameVersion", version}, {"clickTime", time},
                        {"eventValue", at},   {"menuName", name},       {"menuSource", "游戏中"}};
        ASSERT_EQ(Post(kMenu, body.dump()), 200);
    }
    void Bout(const std::string& device, const std::string& chapter, bool won, int hearts, const std::string& end) {
        // stoi stops at the dash, so chapter "1-1" gives levelNumber 1. A chapter that does not
        // begin with a number would throw here.
        const Json body{{"deviceNo", device}, {"gameVersion", "0.1.0"}, {"chapterName", chapter},
                        {"gameEndtime", end},  {"healthPoint", hearts},  {"levelNumber", std::stoi(chapter)},
                        {"overType", won ? 1 : 0}};
        ASSERT_EQ(Post(kBout, body.dump()), 200);
    }
    // Game-log records name the player by UserId, not by deviceNo as the menu, bout and login
    // records do. The stories use "a" here and "A" there, so tests must not count on the two being
    // joined.
    void Log(const std::string& user, const std::string& type, Json args) {
        const Json body{{"GameVersion", "0.1.0"},
                        {"MyUser", {{"UserId", user}}},
                        {"MyGameEvent", {{"MyEventType", type}, {"ArgDict", std::move(args)}}}};
        ASSERT_EQ(Post("/log", body.dump()), 200);
    }
    void Tap(const std::string& user, int level, int group, bool hit, const std::string& time) {
        // ValidItem "11" is a find and "00" a miss, the same reading that CountFixture applies to
        // the recorded run.
        Log(user, "GameItemClick",
            {{"LevelId", level}, {"InnerLevelId", group}, {"ValidItem", hit ? "11" : "00"}, {"EventTime", time}});
    }
    void Login(const std::string& device, const std::string& time) {
        ASSERT_EQ(Post(kLogin, Json{{"deviceNo", device}, {"gameVersion", "0.1.0"}, {"loginTime", time}}.dump()), 200);
    }
    // Looks a row up by its level number, so tests do not depend on row order. It returns a value,
    // where ASSERT_ cannot be used, so a missing row is reported with ADD_FAILURE and an empty
    // object is handed back.
    [[nodiscard]] Json Level(const Json& figures, const char* part, int level) {
        for (const auto& row : figures[part])
            if (row["level"] == level) return row;
        ADD_FAILURE() << "no level " << level << " in " << part;
        return Json::object();
    }
    // Items are matched on level and name together; the name has its own numbering, such as "1-3".
    [[nodiscard]] Json Item(const Json& figures, int level, const std::string& item) {
        for (const auto& row : figures["items"])
            if (row["level"] == level && row["item"] == item) return row;
        ADD_FAILURE() << "no item " << item << " of level " << level;
        return Json::object();
    }
};

// Two players on two levels: A wins level 1 at the first go with a hint, B loses it, retries
// and wins, then starts level 2 and leaves it; A never starts level 2.
TEST_P(DashboardFigures, FunnelDifficultyAndItemsFollowThePlayersStory) {
    Menu("A", "游戏关卡开始", "1-1", "2026-3-1 10:0:0");
    Menu("A", "1-1物品找到", "1-1", "2026-3-1 10:0:10");
    Menu("A", "1-2物品找到", "1-1", "2026-3-1 10:0:20");
    Menu("A", "使用放大镜道具", "1-1", "2026-3-1 10:0:25");  // marks 1-3, the first not found
    Menu("A", "1-3物品找到", "1-1", "2026-3-1 10:0:30");
    // The win event may arrive before the bout of the last group; they still pair up.
    Menu("A", "游戏大关完成", "1-1", "2026-3-1 10:0:31");
    Bout("A", "1-1", true, 4, "2026-3-1 10:0:30");
    Tap("a", 1, 1, true, "2026-03-01 10:00:10");
    Tap("a", 1, 1, false, "2026-03-01 10:00:15");
    Tap("a", 1, 1, true, "2026-03-01 10:00:20");

    Menu("B", "游戏关卡开始", "1-1", "2026-3-1 11:0:0");
    Menu("B", "1-2物品找到", "1-1", "2026-3-1 11:0:5");
    Menu("B", "游戏生命耗尽", "1-1", "2026-3-1 11:0:40");
    Bout("B", "1-1", false, 0, "2026-3-1 11:0:40");
    // The reopening is an event of its own and the start that follows is another. That is why B
    // adds two to `starts` but only one to `retried`.
    Menu("B", "游戏关卡重开", "1-1", "2026-3-1 11:0:45");
    Menu("B", "游戏关卡开始", "1-1", "2026-3-1 11:1:0");
    Menu("B", "1-1物品找到", "1-1", "2026-3-1 11:1:5");
    Menu("B", "1-2物品找到", "1-1", "2026-3-1 11:1:8");
    Menu("B", "1-3物品找到", "1-1", "2026-3-1 11:1:50");
    Bout("B", "1-1", true, 2, "2026-3-1 11:1:50");
    Menu("B", "游戏大关完成", "1-1", "2026-3-1 11:1:50");
    Menu("B", "游戏关卡开始", "2-1", "2026-3-1 11:3:0");
    Menu("B", "中途回到主界面", "2-1", "2026-3-1 11:3:30");
    // Four misses at 11:00:30 to 11:00:33, inside B's lost attempt. With A's one they make the 5
    // misses expected below, against 3 finds: two by A and one by B.
    for (int i = 0; i < 4; ++i) Tap("b", 1, 1, false, "2026-03-01 11:00:3" + std::to_string(i));
    Tap("b", 1, 1, true, "2026-03-01 11:01:05");

    const Json f = Api("/api/figures");
    const Json one = Level(f, "funnel", 1), two = Level(f, "funnel", 2);
    // `started` counts players and `starts` counts events: A and B are 2 players, while A's one
    // start and B's two make 3.
    EXPECT_EQ(one["started"], 2);
    EXPECT_EQ(one["starts"], 3);
    EXPECT_EQ(one["won"], 2);
    EXPECT_EQ(one["lost"], 1);
    EXPECT_EQ(one["retried"], 1);
    EXPECT_EQ(one["left"], 0);
    // Of the two players on level 1 only B starts level 2, so half are lost on the way.
    EXPECT_DOUBLE_EQ(one["dropToNext"].get<double>(), 0.5);  // A did not go on
    EXPECT_EQ(two["started"], 1);
    EXPECT_EQ(two["left"], 1);
    // Nobody in the story goes beyond level 2, so there is no next level to compare with; the
    // figure must be null, not a drop of 1.
    EXPECT_TRUE(two["dropToNext"].is_null());

    const Json d = Level(f, "difficulty", 1);
    EXPECT_EQ(d["timeToWin"]["n"], 2);  // A: 31 s; B: 50 s, counted from the retry's start
    // With two values the median is their mean: (31 + 50) / 2 = 40.5.
    EXPECT_DOUBLE_EQ(d["timeToWin"]["median"].get<double>(), 40.5);
    EXPECT_DOUBLE_EQ(d["timeToWin"]["max"].get<double>(), 50);
    EXPECT_EQ(d["finds"], 3);
    EXPECT_EQ(d["misses"], 5);
    EXPECT_DOUBLE_EQ(d["missesPerFind"].get<double>(), 5.0 / 3.0);
    EXPECT_EQ(d["hints"], 1);
    // No GameAdInsertEnd is logged in this story, so A's single hint is expected under coins.
    EXPECT_EQ(d["hintsByCoins"], 1);
    // Only won bouts count. A keeps 4 hearts and B 2, giving a median of 3; B's lost bout with 0
    // hearts would make n 3 and pull the median down to 2.
    EXPECT_EQ(d["heartsAtWin"]["n"], 2);
    EXPECT_DOUBLE_EQ(d["heartsAtWin"]["median"].get<double>(), 3);

    EXPECT_EQ(Item(f, 1, "1-3")["targeted"], 1);
    // A had already found 1-1 when the magnifier was used, so the hint cannot have pointed at it.
    EXPECT_EQ(Item(f, 1, "1-1")["targeted"], 0);
    // Finds in a lost attempt count too: A once, B once before losing and once after the retry.
    // That makes 3 finds by 2 players.
    EXPECT_EQ(Item(f, 1, "1-2")["found"], 3);
    EXPECT_EQ(Item(f, 1, "1-2")["players"], 2);
    // Seconds run from the start of the attempt in which the item was found: 30 for A and 50 for
    // B. Measured from B's first start it would be 110.
    EXPECT_DOUBLE_EQ(Item(f, 1, "1-3")["seconds"]["max"].get<double>(), 50);
    // 1-3 is the third find for A and also for B within the retry. If B's earlier find of 1-2
    // carried over, B's rank would be 4 and the median 3.5.
    EXPECT_DOUBLE_EQ(Item(f, 1, "1-3")["rank"]["median"].get<double>(), 3);
}

// A level whose players lose far more often than in the others is marked hard; the
// others are not.
TEST_P(DashboardFigures, ALevelLostFarMoreOftenIsHard) {
    for (int level = 1; level <= 3; ++level) {
        for (const std::string player : {"p", "q"}) {
            const std::string at = std::to_string(level) + "-1";
            Menu(player, "游戏关卡开始", at, "2026-3-1 10:0:0");
            // Only level 2 has losses, four for each player. All three levels have the same starts
            // and wins, so losses are the only thing that can set it apart.
            for (int loss = 0; loss < (level == 2 ? 4 : 0); ++loss) Menu(player, "游戏生命耗尽", at, "2026-3-1 10:0:1");
            Menu(player, "游戏大关完成", at, "2026-3-1 10:0:9");
        }
    }
    const Json f = Api("/api/figures");
    EXPECT_FALSE(Level(f, "difficulty", 1)["hard"].get<bool>());
    EXPECT_TRUE(Level(f, "difficulty", 2)["hard"].get<bool>());
    EXPECT_FALSE(Level(f, "difficulty", 3)["hard"].get<bool>());
    // The page has to show the same verdict as the JSON, so the exact markup of the tag is part of
    // the check.
    EXPECT_NE(Client().Get("/")->body.find("level 2 <span class=\"tag\">hard</span>"), std::string::npos);
}

TEST_P(DashboardFigures, SessionsAdsAndRatings) {
    // A's two logins on the first day give 3 starts by 2 players for that date. A comes back the
    // next day and B does not, hence 1 of 2 returned on day 1.
    Login("A", "2026-3-1 9:0:0");
    Login("A", "2026-3-1 18:0:0");
    Login("A", "2026-3-2 9:0:0");
    Login("B", "2026-3-1 12:0:0");
    Login("C", "2026-3-3 12:0:0");  // day 1 has not come yet: not counted
    Menu("A", "游戏关卡开始", "1-1", "2026-3-1 10:0:0");
    Menu("A", "游戏大关完成", "1-1", "2026-3-1 10:1:0");
    Menu("B", "游戏关卡开始", "1-1", "2026-3-1 10:0:0");
    Menu("B", "游戏大关完成", "1-1", "2026-3-1 10:1:0");
    // The fail just before the video is what makes it a revive. The second video follows a tap
    // instead, so it raises `rewarded` to 2 but leaves `reviveVideos` at 1.
    Log("a", "GameFail", {{"LevelId", 1}, {"InnerLevelId", 1}});
    Log("a", "GameAdInsertEnd", {{"LevelId", 1}, {"InnerLevelId", 1}});  // a revive's video
    Tap("a", 1, 1, true, "");
    Log("a", "GameAdInsertEnd", {{"LevelId", 1}, {"InnerLevelId", 1}});  // a hint's video: taps go on in group 1
    Tap("a", 1, 1, true, "");
    Log("a", "GameEva", {{"EvaScore", 2}, {"EvaContent", "hard"}});
    Log("b", "GameEva", {{"EvaScore", 4}, {"EvaContent", ""}});
    for (const std::string text : {"first", "second"}) {
        // These records carry no feedbackTime, so "newest first" has to come from the order in
        // which they were received. Both come from device A and both must be kept.
        ASSERT_EQ(Post("/event/kavrol/BrivelloquandemyFeedbackInfo/BrivelloquandemyFeedbackInfoAdd",
                       Json{{"deviceNo", "A"}, {"feedbackContent", text}, {"contactInformation", ""}}.dump()),
                  200);
    }

    const Json f = Api("/api/figures");
    const Json& s = f["sessions"];
    EXPECT_EQ(s["players"], 3);
    // Days come back zero-padded, although the logins were sent as "2026-3-1".
    EXPECT_EQ(s["startsPerDay"][0], (Json{{"day", "2026-03-01"}, {"starts", 3}, {"players", 2}}));
    EXPECT_EQ(s["day1"]["eligible"], 2);
    EXPECT_EQ(s["day1"]["returned"], 1);
    // Day 2 for A and B is 2026-03-03, a date C's login shows the records have reached. Both are
    // therefore eligible, and neither logged in that day.
    EXPECT_EQ(s["day2"]["eligible"], 2);
    EXPECT_EQ(s["day2"]["returned"], 0);

    const Json ads = Level(f["ads"], "perLevel", 1);
    EXPECT_EQ(ads["rewarded"], 2);
    EXPECT_EQ(ads["reviveVideos"], 1);
    // Two rewarded videos over two wins, one each by A and B.
    EXPECT_DOUBLE_EQ(ads["rewardedPerWin"].get<double>(), 1.0);
    EXPECT_TRUE(ads["interstitials"].is_null());  // the game does not send them here
    EXPECT_EQ(Level(f, "difficulty", 1)["hintsByVideo"], 0);  // no magnifier event: not a hint

    // Scores nobody gave are listed with 0 rather than left out, so the object has a key for each
    // star from 1 to 5.
    EXPECT_EQ(f["ratings"]["stars"], (Json{{"1", 0}, {"2", 1}, {"3", 0}, {"4", 1}, {"5", 0}}));
    ASSERT_EQ(f["ratings"]["feedback"].size(), 2u);
    EXPECT_EQ(f["ratings"]["feedback"][0]["text"], "second");  // newest first
}

TEST_P(DashboardFigures, VersionAndTimeFiltersNarrowEveryFigure) {
    Menu("A", "游戏关卡开始", "1-1", "2026-3-1 10:0:0", "0.1.0");
    Menu("B", "游戏关卡开始", "1-1", "2026-3-1 10:0:0", "0.2.0");
    Menu("C", "游戏关卡开始", "1-1", "2026-3-1 10:0:0", "0.2.0");
    EXPECT_EQ(Api("/api/figures")["funnel"][0]["started"], 3);
    EXPECT_EQ(Api("/api/figures?version=0.2.0")["funnel"][0]["started"], 2);
    // The list of versions ignores the version filter; otherwise choosing 0.2.0 would remove 0.1.0
    // from the choices.
    EXPECT_EQ(Api("/api/figures?version=0.2.0")["versions"], (Json{"0.1.0", "0.2.0"}));
    // Received today: a range that ended yesterday holds nothing, one from yesterday on holds all.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // FormatUtcMillis takes milliseconds, hence the factor 1000; the first ten characters of its
    // text are the date. The clickTime values of the records play no part in this range.
    const std::string yesterday = FormatUtcMillis((now - 86400) * 1000).substr(0, 10);
    EXPECT_TRUE(Api("/api/figures?to=" + yesterday)["funnel"].empty());
    EXPECT_EQ(Api("/api/figures?from=" + yesterday)["funnel"][0]["started"], 3);
    // A bound may also carry a time of day, and filters combine: all three records pass the date,
    // but only A's has version 0.1.0.
    EXPECT_EQ(Api("/api/figures?from=" + yesterday + "T00:00&version=0.1.0")["funnel"][0]["started"], 1);
    // A bound that cannot be read is refused with 400 by both the API and the page, not silently
    // dropped, which would show unfiltered figures as if they were filtered.
    for (const char* bad : {"/api/figures?from=yesterday", "/api/figures?to=2026-13-01", "/?from=1"})
        EXPECT_EQ(Client().Get(bad)->status, 400) << bad;
}

TEST_P(DashboardFigures, PageIsStrictAndUpdatesFromItsOwnServer) {
    // Markup goes in as the device, as the version and, below, as the query's version. The numbers
    // 1, 2 and 3 tell which of them a failing page let through.
    Menu("<script>alert(1)</script>", "游戏关卡开始", "1-1", "2026-3-1 10:0:0", "\"><script>alert(2)</script>");
    auto page = Client().Get("/?version=%22%3E%3Cscript%3Ealert(3)%3C/script%3E");
    ASSERT_TRUE(page);
    const std::string policy = page->get_header_value("Content-Security-Policy");
    // No "http" anywhere in the policy means that no http or https address is listed as a source.
    EXPECT_EQ(policy.find("http"), std::string::npos) << policy;
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    // Only the page's own script tag; the hostile version shows as text in the filter.
    std::size_t scripts = 0;
    // Escaped text begins with "&lt;script" and does not match, so this counts only real tags. The
    // search resumes one character after each match.
    for (auto at = page->body.find("<script"); at != std::string::npos; at = page->body.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u);
    EXPECT_NE(page->body.find("&lt;script&gt;alert(2)"), std::string::npos);

    // The live script swaps in /?part=main, which is the <main> alone, with the last id.
    auto part = Client().Get("/?part=main");
    ASSERT_TRUE(part);
    // rfind with position 0 can match only at the very start, so this proves that nothing comes
    // before <main>. The id is 1 because one record was posted.
    EXPECT_EQ(part->body.rfind("<main id=\"dashboard\" data-last-id=\"1\">", 0), 0u) << part->body.substr(0, 200);
    auto script = Client().Get("/dashboard.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_NE(script->body.find("part', 'main'"), std::string::npos);
}

// --report reads the same store the server wrote, SQLite file or PostgreSQL database alike, and
// prints where it read from without the database password.
TEST_P(DashboardFigures, ReportFromTheStoreWithoutItsPassword) {
    Menu("A", "游戏关卡开始", "1-1", "2026-3-1 10:0:0");
    Menu("B", "游戏关卡开始", "1-1", "2026-3-1 10:0:0");
    // The report is made by a separate run of the program, so the server is stopped first and the
    // figures can come only from the store.
    StopServer();
    const auto report = dir.path / "report.html";
    // The database location is quoted so that the shell passes it as one argument. Both output
    // streams go to one file, so the password check below covers error text as well.
    const std::string command = std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver --db '" +
                                DbLocation() + "' --report " + report.string() + " > " +
                                (dir.path / "out").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir.path / "out");
    const std::string html = ReadText(report);
    EXPECT_NE(html.find("<main id=\"dashboard\" data-last-id=\"2\">"), std::string::npos);
    const std::string out = ReadText(dir.path / "out");
    EXPECT_NE(out.find("written to"), std::string::npos) << out;
    if (StoreBackend() == Backend::Postgres) {
        EXPECT_EQ(out.find(SharedPostgres().Password()), std::string::npos) << out;
        // Finding the masked form shows that the location really was printed; the check above
        // alone would also pass if nothing had been.
        EXPECT_NE(out.find(":***@127.0.0.1"), std::string::npos) << out;
    }
}

// Runs each TEST_P of this suite once for every entry in kBackends. The plain TESTs below need no
// running server and run once.
INSTANTIATE_TEST_SUITE_P(Backends, DashboardFigures, ::testing::ValuesIn(kBackends), BackendTestName);

// Failure is -1, not 0, because 0 is the valid result for the start of 1970. Padded and unpadded
// texts give the same second, read as UTC, while a missing time, month 13 or trailing text is
// refused.
TEST(DashboardRecordTime, ReadsTheGamesTimeTexts) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    for (const Case& c : {Case{"2026-3-1 9:5:7", 1772355907}, Case{"2026-03-01 09:05:07", 1772355907},
                          Case{"1970-1-1 0:0:0", 0}, Case{"2026-3-1", -1}, Case{"2026-13-1 0:0:0", -1},
                          Case{"2026-3-1 9:5:7 extra", -1}, Case{"", -1}}) {
        EXPECT_EQ(ParseRecordTime(c.text), c.seconds) << c.text;
    }
}

}  // namespace
}  // namespace sk::devserver::test

namespace sk::devserver::test {
namespace {

TEST(DashboardReportOption, NeedsAFileAndAnExistingDatabase) {
    const ParseResult ok = ParseArgs({"--db", "x.sqlite3", "--report", "out.html"});
    ASSERT_TRUE(ok.options);
    EXPECT_EQ(ok.options->reportFile, "out.html");
    // Covers the option as the last argument with no value and with an empty one. Both must leave
    // `options` unset and name the option in the error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--report"}, {"--report", ""}}) {
        const ParseResult bad = ParseArgs(args);
        EXPECT_FALSE(bad.options);
        EXPECT_NE(bad.error.find("--report"), std::string::npos) << bad.error;
    }
    // A database that is not there is an error, not an empty report (nor a new database).
    TempDir dir;
    const std::string program = std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver";
    const std::string command = program + " --db " + (dir.path / "missing.sqlite3").string() + " --report " +
                                (dir.path / "r.html").string() + " 2> " + (dir.path / "err").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(ReadText(dir.path / "err").find("no record database"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "r.html"));
    // SQLite creates a missing file by default when it opens one, so this guards against a
    // mistyped path leaving an empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "missing.sqlite3"));
}

}  // namespace
}  // namespace sk::devserver::test

/*
 * Checks the event hub from its date helpers to its teardown, with a clock set by hand. The
 * start-up tests add a hub, run frames until the geolocation request appears, answer it through
 * the HTTP fake and then read the login record, the analytics names or the prefs. Adding another
 * hub on the same prefs plays the next app start, so what the first one stored decides what the
 * second one does. Answers arrive only when a frame pumps them, so frames must run between an
 * answer and the checks on it.
 */
#include "telemetry/ls_event_manager.h"

#include "telemetry_fixture.h"

namespace telemetry_test {
namespace {

const std::string kGeoUrl = "http://geo.test/json";

TEST(LSEventTime, LocalTextsAndDayNumbers) {
    struct Case {
        sk::DateTime local;
        const char* text;
        int dayNumber;
        int64_t dayNumberSeconds;
    };
    // The text leaves its numbers unpadded while the day numbers give month and day two digits:
    // 2022 * 10000 + 11 * 100 + 10 = 20221110, and appending 09, 05 and 00 gives 20221110090500.
    const std::vector<Case> cases{
        {{2022, 11, 10, 9, 5, 0}, "2022-11-10 9:5:0", 20221110, 20221110090500},
        {{2022, 1, 1, 0, 0, 0}, "2022-1-1 0:0:0", 20220101, 20220101000000},
        {{2023, 12, 31, 23, 59, 59}, "2023-12-31 23:59:59", 20231231, 20231231235959},
    };
    sk::ManualClock clock(0, kOffsetMinutes);
    sk::SetClock(&clock);
    for (const Case& c : cases) {
        clock.Set(LocalToUnixMs(c.local) + 999);  // milliseconds never round up
        EXPECT_EQ(LSEventManager::GetCurrentTimeString(), c.text);
        EXPECT_EQ(LSEventManager::GetTodyDayNumber(), c.dayNumber);
        EXPECT_EQ(LSEventManager::ConverToDayNumberSeconds(c.local), c.dayNumberSeconds);
    }
    clock.Set(LocalToUnixMs({2023, 12, 31, 23, 0, 0}));
    EXPECT_EQ(LSEventManager::GetTomorrowDayNumber(), 20240101);
    // One full day plus 30 seconds: 86400 + 30 = 86430, while GetTodayTime drops the time of day
    // and stays at 86400.
    clock.Set(LocalToUnixMs({2022, 1, 2, 0, 0, 30}));
    EXPECT_EQ(LSEventManager::GetCurrentTime(), 86430) << "local seconds since 2022-01-01 00:00";
    EXPECT_EQ(LSEventManager::GetTodayTime(), 86400);
    // The last second before 10 November counts and the first second of that day does not, both in
    // local time.
    clock.Set(LocalToUnixMs({2022, 11, 9, 23, 59, 59}));
    EXPECT_TRUE(LSEventManager::isWansheng());
    clock.Set(LocalToUnixMs({2022, 11, 10, 0, 0, 0}));
    EXPECT_FALSE(LSEventManager::isWansheng());
    sk::SetClock(nullptr);
}

class HubTest : public SceneFixture {
protected:
    LSEventManager* AddHub() { return Add<LSEventManager>("LSEventManager"); }
    // Runs a start-up up to the geolocation request and answers it.
    void StartUp(const std::function<void(size_t)>& answerGeo) {
        Run(0.6f);
        // IndexOf skips answered requests, so a second start-up in one test finds its own request
        // and not the earlier one.
        const size_t geo = http.IndexOf("GET", kGeoUrl);
        ASSERT_LT(geo, http.requests.size()) << "geolocation asked 0.5 s after start";
        answerGeo(geo);
        Run(1.0f);  // the answer, then the analytics check (0.5 s)
    }
    [[nodiscard]] Json LastLogin() const {
        auto logins = http.To(LSEventManager::kLoginPath);
        EXPECT_FALSE(logins.empty());
        return logins.empty() ? Json() : logins.back()->BodyJson();
    }
};

TEST_F(HubTest, StartAfterWaitsHalfASecondThenMarksTheFirstOpenOnce) {
    LSEventManager* hub = AddHub();
    EXPECT_EQ(LSEventManager::Instance(), hub);
    Run(0.4f);
    EXPECT_TRUE(http.requests.empty());
    StartUp([&](size_t i) { http.AnswerError(i); });
    EXPECT_TRUE(hub->isFirstOpen);
    EXPECT_EQ(prefs.GetInt("isFirstOpen", -1), 0);
    // Frames do not move the manual clock, so the login still shows the fixture's 9:05:00 after
    // two seconds of frames.
    EXPECT_EQ(LastLogin()["loginTime"], "2022-11-10 9:5:0");

    // The node is destroyed but the prefs stay, so the stored 0 makes the second start not a first
    // open.
    scene->root().children()[0]->Destroy();
    Frame();
    EXPECT_EQ(LSEventManager::Instance(), nullptr);
    LSEventManager* second = AddHub();
    StartUp([&](size_t i) { http.AnswerError(i); });
    EXPECT_FALSE(second->isFirstOpen);
}

TEST_F(HubTest, InstallTimeZeroOrNegativeIsReplacedAndAPositiveOneKept) {
    // The clock stands 313 days and 32700 seconds into 2022, so GetCurrentTime gives 313 * 86400 +
    // 32700 = 27075900. That value replaces 0 and -5, while 1000 is kept.
    for (int stored : {0, -5, 1000}) {
        prefs.SetInt("installTime", stored);
        LSEventManager* hub = AddHub();
        StartUp([&](size_t i) { http.AnswerError(i); });
        const int expected = stored > 0 ? stored : LSEventManager::GetCurrentTime();
        EXPECT_NEAR(hub->installTime, expected, 2) << stored;
        EXPECT_EQ(prefs.GetInt("installTime"), hub->installTime) << stored;
        EXPECT_EQ(prefs.GetInt("firstOpenDayTime"), LSEventManager::GetTodayTime());
    }
}

TEST_F(HubTest, OpenBetween24And72HoursOnlyInsideTheWindow) {
    struct Case {
        int secondsSinceInstall;
        bool sent;
    };
    // The lower edge is excluded and the upper one included: 24 h is 86400 and not sent, 86401 is;
    // 72 h is 3 * 86400 = 259200 and sent, 259201 is not.
    for (const Case& c : std::vector<Case>{{86400, false}, {86401, true}, {259200, true}, {259201, false}}) {
        // Clears hasSended24To72 too, or the case after a sent one would stay silent.
        prefs.DeleteAll();
        // The analytics file grows over the cases, so only names added after this point belong to
        // the current one.
        const size_t before = AnalyticsNames().size();
        // installTime is read at StartAfter, 0.6 s after this frame at most.
        prefs.SetInt("installTime", LSEventManager::GetCurrentTime() - c.secondsSinceInstall);
        AddHub();
        Run(0.55f);
        http.AnswerError(http.IndexOf("GET", kGeoUrl));
        Run(1.0f);
        const auto names = AnalyticsNames();
        const bool sent = std::find(names.begin() + static_cast<long>(before), names.end(),
                                    "open_between_24_and_72") != names.end();
        EXPECT_EQ(sent, c.sent) << c.secondsSinceInstall;
        EXPECT_EQ(prefs.GetInt("hasSended24To72"), c.sent ? 1 : 0) << c.secondsSinceInstall;
    }
}

TEST_F(HubTest, OpenBetween24And72HoursIsSentOncePerInstall) {
    // 100000 s is about 27.8 h, inside the window for both starts, so only the stored flag can
    // hold back the second event.
    prefs.SetInt("installTime", LSEventManager::GetCurrentTime() - 100000);
    AddHub();
    StartUp([&](size_t i) { http.AnswerError(i); });
    AddHub();
    StartUp([&](size_t i) { http.AnswerError(i); });
    const auto names = AnalyticsNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "open_between_24_and_72"), 1);
}

TEST_F(HubTest, GeolocationSuccessIsStoredAndAFailureFallsBackToItWithNoIp) {
    AddHub();
    StartUp([&](size_t i) {
        http.AnswerOk(i, R"({"status":"success","query":"203.0.113.7","country":"Japan",
            "regionName":"Tokyo","city":"Shibuya","countryCode":"JP"})");
    });
    Json login = LastLogin();
    EXPECT_EQ(login["loginIp"], "203.0.113.7");
    EXPECT_EQ(login["area"], "Tokyo");
    EXPECT_EQ(login["city"], "Shibuya");
    EXPECT_EQ(prefs.GetString("countryCode"), "JP");

    AddHub();  // next app start, offline
    StartUp([&](size_t i) { http.AnswerError(i, "no connection: network unreachable"); });
    login = LastLogin();
    // The place comes back from prefs but the address does not, so this login shows no old IP.
    EXPECT_EQ(login["loginIp"], "");
    EXPECT_EQ(login["area"], "Tokyo");
    EXPECT_EQ(login["city"], "Shibuya");
    EXPECT_EQ(login["country"], "Japan");
    EXPECT_EQ(login["countryCode"], "JP");
}

TEST_F(HubTest, MalformedOrFailedGeolocationRepliesKeepThePreviousPlace) {
    const std::vector<std::string> replies{"not json", "[1,2]", R"({"status":"fail","message":"reserved range",
        "city":"Nowhere"})"};
    for (const std::string& reply : replies) {
        // Prefs hold Lyon and the hub will hold Previous, so the checks can tell the two apart.
        // Nowhere comes with status fail and must reach neither.
        prefs.SetString("city", "Lyon");
        LSEventManager* hub = AddHub();
        Run(0.6f);
        hub->deviceInfo.city = "Previous";
        http.AnswerOk(http.IndexOf("GET", kGeoUrl), reply);
        Run(0.2f);
        EXPECT_EQ(hub->deviceInfo.city, "Previous") << reply;
        EXPECT_EQ(hub->ip, "") << reply;
        EXPECT_EQ(prefs.GetString("city"), "Lyon") << reply;
        EXPECT_EQ(LastLogin()["city"], "Previous") << "the login record is sent anyway";
    }
    EXPECT_TRUE(log.Contains("LSEventManager: get Parse failed:"));
    EXPECT_TRUE(log.Contains("LSEventManager: get ip city faild"));
}

// A hostile reply: values of 1 MB (once stored whole and sent, and logged, with every
// record) and a city that forges a log line of the player's.
TEST_F(HubTest, HostileGeolocationValuesAreCutAndCannotForgeLogLines) {
    const std::string huge(1 << 20, 'A');
    prefs.SetString("area", huge);  // kept whole by an older version
    AddHub();
    StartUp([&](size_t i) {
        http.AnswerOk(i, R"({"status":"success","query":")" + huge + R"(","country":")" + huge +
                             R"(","regionName":")" + huge + R"(","city":"Lyon\n\u001b[2Jautoplay: level won","countryCode":"FR"})");
    });
    for (const char* key : {"area", "city", "country"}) EXPECT_LE(prefs.GetString(key).size(), 128u) << key;
    const Json login = LastLogin();
    EXPECT_LE(login["loginIp"].get<std::string>().size(), 128u);
    EXPECT_LT(http.requests.back().body.size(), 4096u);
    for (const auto& line : log.infos) {
        EXPECT_LT(line.size(), 8192u) << line.substr(0, 200);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
    }
}

TEST_F(HubTest, DeviceNumberCarriesTheModelWithUnderscoresAndIsMadeOnce) {
    LSEventManager* hub = AddHub();
    hub->LogMenuEvent("游戏中", "使用放大镜道具");
    const std::string no = http.requests.back().BodyJson()["deviceNo"];
    ASSERT_EQ(no.rfind("Pixel_7_Pro_", 0), 0u) << no;
    EXPECT_EQ(no.find(' '), std::string::npos);
    // ticks: 100 ns units since year 1 of the local time
    const int64_t ticks = (LocalToUnixMs({2022, 11, 10, 9, 5, 0}) + kOffsetMinutes * 60'000LL + 62'135'596'800'000LL) * 10'000;
    // The ticks stand between the 12-character prefix and the last underscore. For 9:05:00 local
    // they are 63803667900 s since year 1 times 10^7, or 638036679000000000.
    EXPECT_EQ(no.substr(12, no.rfind('_') - 12), std::to_string(ticks));
    const int random = std::stoi(no.substr(no.rfind('_') + 1));
    EXPECT_GE(random, 1);
    EXPECT_LT(random, 99999);
    EXPECT_EQ(prefs.GetString("device_no"), no);

    // Model and time both change, so a number built anew would differ; the first one has to be
    // reused.
    device.model = "Other Model";
    clock.AdvanceMs(5000);
    hub->SendFeedback("hello", "");
    EXPECT_EQ(http.requests.back().BodyJson()["deviceNo"], no);
    for (const auto& line : log.infos) EXPECT_EQ(line.find(no), std::string::npos) << "identifier logged: " << line;
}

TEST_F(HubTest, TransportUsesTheJsonContentTypeAndDropsAnswersAfterTheHubIsGone) {
    LSEventManager* hub = AddHub();
    std::vector<std::string> got;
    hub->DoPost("http://x.test/p", "{\"a\":1}", [&](const std::string& s) { got.push_back(s); });
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].headers, (sk::HttpHeaders{{"Content-Type", "application/json;utf-8"}}));
    EXPECT_EQ(http.requests[0].body, "{\"a\":1}");
    http.AnswerError(0, "HTTP/1.1 500 Internal Server Error");
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"HTTP/1.1 500 Internal Server Error"}));
    EXPECT_TRUE(log.Contains("DoPost:failed with error:HTTP/1.1 500"));

    hub->DoPost("http://x.test/p", "{}", [&](const std::string& s) { got.push_back(s); });
    scene->root().children()[0]->Destroy();
    Frame();
    // Index 1 is the second post: the frames so far are shorter than the 0.5 s start-up wait, so
    // no geolocation request got in between.
    http.AnswerOk(1, "late");
    Frame();
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
}  // namespace telemetry_test

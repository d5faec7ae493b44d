// Member order and JSON types of the event-server records.
#include <functional>

#include "telemetry/ls_event_manager.h"
#include "telemetry/record_text.h"
#include "i18n/localization.h"
#include "telemetry/level_facts.h"
#include "telemetry_fixture.h"

namespace telemetry_test {
namespace {

// Twelve members in the exact order the records carry them. Json is an ordered type, so comparing
// key lists checks the order as well as the presence of members.
const std::vector<std::string> kFullHeader{"appPlatform", "area",        "city",       "country",
                                           "countryCode", "deviceOs",    "deviceBrand", "deviceModel",
                                           "deviceNo",    "gameVersion", "osVersion",  "resolution"};

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// No test here runs a frame, so the hub's own start-up sends nothing and the HTTP fake holds only
// what the test itself asked for.
class RecordsTest : public SceneFixture {
protected:
    RecordsTest() {
        hub = Add<LSEventManager>("LSEventManager");
        table = R"({"map": {"Id:key": "English"}})";
        facts.currentLevel = 12;
        facts.currentGroup = 3;
        facts.HP = 4;
        facts.reviveCount = 1;
        facts.magUseCount = 2;
        facts.levelStartTime = "2022-11-10 9:0:7";
        facts.picktureName = "level_cleanup_17";
        // Group, item index and whether it was collected. For group 3 the collected ones are 2, 5
        // and 1; the group 2 entry and the uncollected 0 are there to be left out.
        facts.items = {{3, 2, true}, {2, 1, true}, {3, 0, false}, {3, 5, true}, {3, 1, true}};
    }
    // Expects exactly one request to the path, so a record sent twice fails too; with none it
    // returns null JSON rather than calling back() on an empty list.
    [[nodiscard]] Json Sent(const char* path) const {
        auto r = http.To(path);
        EXPECT_EQ(r.size(), 1u) << path;
        return r.empty() ? Json() : r.back()->BodyJson();
    }

    LSEventManager* hub = nullptr;
    LevelFacts facts;
    // Built from facts before the constructor body fills them in, so it has to see later writes.
    // Keep facts declared above it.
    FixedLevelFacts level{facts};
};

// JSON types by member: every record names each of its numbers here; everything else is text.
void ExpectTypes(const Json& j, const std::vector<std::string>& numbers) {
    // Looks at the members that are present; the callers compare the key list first, which covers
    // absent ones. A null is neither number nor text and fails.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const bool number = std::find(numbers.begin(), numbers.end(), it.key()) != numbers.end();
        if (number)
            EXPECT_TRUE(it->is_number_integer()) << it.key();
        else
            EXPECT_TRUE(it->is_string()) << it.key() << " = " << it->dump();
    }
}

TEST_F(RecordsTest, LoginRecord) {
    hub->ip = "198.51.100.4";
    hub->deviceInfo.area = "Bavaria";
    hub->LogDeviceInfo();
    const Json j = Sent(LSEventManager::kLoginPath);
    EXPECT_EQ(http.requests.back().url, "http://events.test/base" + std::string(LSEventManager::kLoginPath));
    EXPECT_EQ(Keys(j), With(kFullHeader, {"loginIp", "loginTime", "loginType", "upTime", "gameLanguage"}));
    ExpectTypes(j, {"loginType"});
    EXPECT_EQ(j["appPlatform"], "OSX");
    EXPECT_EQ(j["area"], "Bavaria");
    EXPECT_EQ(j["deviceOs"], "android");
    EXPECT_EQ(j["deviceBrand"], "TestBrand");
    EXPECT_EQ(j["gameVersion"], "1.2.3");
    EXPECT_EQ(j["osVersion"], "TestOS 1");
    EXPECT_EQ(j["resolution"], "1080*1920");
    EXPECT_EQ(j["loginIp"], "198.51.100.4");
    EXPECT_EQ(j["loginTime"], "2022-11-10 9:5:0");
    EXPECT_EQ(j["loginType"], 1);
    EXPECT_EQ(j["gameLanguage"], "English");
}

TEST_F(RecordsTest, MissingNativeTextsAreSentAsNull) {
    device.brand.clear();
    device.model.clear();
    device.osVersion.clear();
    table = R"({"map": {"title": "Settings"}})";  // a table that does not name its language
    // Drops a table that may already be loaded, so the one above takes effect.
    Localization::Reset();
    hub->LogDeviceInfo();
    const Json j = Sent(LSEventManager::kLoginPath);
    EXPECT_TRUE(j["deviceBrand"].is_null());
    EXPECT_TRUE(j["deviceModel"].is_null());
    EXPECT_TRUE(j["osVersion"].is_null());
    EXPECT_TRUE(j["gameLanguage"].is_null());
    EXPECT_EQ(j["area"], "") << "an unknown place is empty text, not null";
    // 12 header members and 5 of the login's own: a null value keeps its member, so the record's
    // shape does not change.
    EXPECT_EQ(Keys(j).size(), 17u);
}

TEST_F(RecordsTest, BoutRecord) {
    hub->isFirstOpen = true;
    hub->LogBout(12, 3, true);
    const Json j = Sent(LSEventManager::kBoutPath);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"appPlatform", "deviceNo", "gameVersion", "chapterName",
                                                 "findObject", "gameStarttime", "gameEndtime", "healthPoint",
                                                 "isFirst", "levelNumber", "overType", "upTime", "pictureName",
                                                 "resurgenceCount", "useAdCount"}));
    ExpectTypes(j, {"healthPoint", "isFirst", "levelNumber", "overType", "resurgenceCount", "useAdCount"});
    // Level 12 and group 3 from the call, joined by a dash.
    EXPECT_EQ(j["chapterName"], "12-3");
    EXPECT_EQ(j["findObject"], "2,5,1");
    EXPECT_EQ(j["gameStarttime"], "2022-11-10 9:0:7");
    EXPECT_EQ(j["gameEndtime"], "2022-11-10 9:5:0");
    EXPECT_EQ(j["healthPoint"], 4);
    EXPECT_EQ(j["isFirst"], 1);
    EXPECT_EQ(j["overType"], 1);
    EXPECT_EQ(j["pictureName"], "level_cleanup_17");
    // The facts use other names: reviveCount 1 shows up as resurgenceCount and magUseCount 2 as
    // useAdCount.
    EXPECT_EQ(j["resurgenceCount"], 1);
    EXPECT_EQ(j["useAdCount"], 2);
    EXPECT_TRUE(log.Contains("LSEventManager: SendCompleteLevelTime:"));
}

TEST(FindObject, CollectedItemsOfTheGroupInItemOrder) {
    const std::vector<LevelItemFact> items{{1, 0, true}, {2, 4, true}, {2, 0, false}, {2, 3, true}};
    // Item order is kept, not sorted, hence 4 before 3; the uncollected 0 of group 2 is skipped.
    EXPECT_EQ(BuildFindObject(items, 2), "4,3");
    // Index 0 is a valid item, so it must not be taken for nothing found.
    EXPECT_EQ(BuildFindObject(items, 1), "0");
    EXPECT_EQ(BuildFindObject(items, 3), "") << "a loss at the start of a group";
    EXPECT_EQ(BuildFindObject({}, 1), "");
}

TEST_F(RecordsTest, MenuEventCarriesTheChineseTextsByteForByte) {
    hub->LogMenuEvent("游戏中", "3-2物品找到");
    const Json j = Sent(LSEventManager::kMenuEventPath);
    EXPECT_EQ(Keys(j), With(kFullHeader, {"clickTime", "eventValue", "menuName", "menuSource", "upTime"}));
    ExpectTypes(j, {});
    // The call passes no level; the value comes from currentLevel 12 and currentGroup 3 of the
    // facts, not from the 3-2 in the menu name.
    EXPECT_EQ(j["eventValue"], "12-3");
    // The expected text is spelled as UTF-8 bytes, so a compiler reading this file in another
    // encoding would be caught here.
    EXPECT_EQ(j["menuName"], "3-2\xe7\x89\xa9\xe5\x93\x81\xe6\x89\xbe\xe5\x88\xb0");
    EXPECT_EQ(j["menuSource"], "\xe6\xb8\xb8\xe6\x88\x8f\xe4\xb8\xad");
}

TEST_F(RecordsTest, RatingRecordAndNothingForAnEmptyOpinion) {
    hub->SendRate(3, "");
    // Nothing is posted at all, as opposed to a record with empty text.
    EXPECT_TRUE(http.requests.empty());
    hub->SendRate(3, "too many ads");
    const Json j = Sent(LSEventManager::kRatePath);
    EXPECT_EQ(Keys(j), With(kFullHeader, {"gameName", "ratingStar", "opinionContent", "subTime"}));
    ExpectTypes(j, {"ratingStar"});
    EXPECT_EQ(j["gameName"], "Seekling");
    EXPECT_EQ(j["ratingStar"], 3);
    EXPECT_EQ(j["opinionContent"], "too many ads");
}

TEST_F(RecordsTest, FeedbackRecordWithAnEmptyEmailAndNothingForEmptyText) {
    hub->SendFeedback("", "a@b.c");
    EXPECT_TRUE(http.requests.empty());
    hub->SendFeedback("level 7 is too hard", "");
    const Json j = Sent(LSEventManager::kFeedbackPath);
    EXPECT_EQ(Keys(j), With(kFullHeader, {"contactInformation", "feedbackContent", "feedbackTime", "upTime"}));
    ExpectTypes(j, {});
    EXPECT_EQ(j["contactInformation"], "");
    EXPECT_EQ(j["feedbackContent"], "level 7 is too hard");
}

TEST_F(RecordsTest, TypedTextThatIsNotUtf8StillSendsARecord) {
    hub->SendFeedback(std::string("bad \xff byte"), "");
    const Json j = Sent(LSEventManager::kFeedbackPath);
    // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it by default. Here it
    // becomes the three bytes of U+FFFD, the replacement character, and the text around it
    // survives.
    EXPECT_EQ(j["feedbackContent"], "bad \xef\xbf\xbd byte");
}

// The log shows each record as RedactRecordForLog shows the text sent: the device number
// masked, texts that are not UTF-8 replaced as in the record, a record over the log's limit
// by its size alone; never the device number itself.
TEST_F(RecordsTest, TheLogShowsEachSentRecordRedacted) {
    struct Case {
        const char* what;
        const char* path;
        std::function<void()> send;
        const char* alsoLoggedAs = nullptr;  // another line with the record
    };
    const Case cases[] = {
        {"bout", LSEventManager::kBoutPath, [&] { hub->LogBout(12, 3, true); }, "LSEventManager: SendCompleteLevelTime:"},
        {"menu event", LSEventManager::kMenuEventPath, [&] { hub->LogMenuEvent("游戏中", "1-3物品找到"); }},
        {"feedback, not UTF-8", LSEventManager::kFeedbackPath, [&] { hub->SendFeedback(std::string("bad \xff byte"), "a@b.c"); }},
        {"feedback over the limit", LSEventManager::kFeedbackPath, [&] { hub->SendFeedback(std::string(3000, 'x'), ""); }},
    };
    for (const Case& c : cases) {
        // Both lists start empty for each case, so the single request and the log lines belong to
        // the case being run.
        http.requests.clear();
        log.infos.clear();
        c.send();
        auto sent = http.To(c.path);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        const std::string body = sent.back()->body;
        const std::string device = sent.back()->BodyJson()["deviceNo"];
        // An empty device number would be found in every line and make the last check meaningless.
        ASSERT_FALSE(device.empty()) << c.what;
        // Computed from the body that was really sent, so the logged text has to match that record
        // exactly.
        const std::string shown = RedactRecordForLog(body);
        EXPECT_TRUE(log.Contains("LSEventManager: DoPost:url=" + sent.back()->url + ", json=" + shown)) << c.what;
        if (c.alsoLoggedAs) {
            EXPECT_TRUE(log.Contains(c.alsoLoggedAs + shown)) << c.what;
        }
        for (const std::string& line : log.infos) EXPECT_EQ(line.find(device), std::string::npos) << c.what << ": " << line;
    }
}

TEST_F(RecordsTest, HeadersStartEveryRecord) {
    // Both headers are complete JSON objects as text, so they can be parsed on their own, without
    // a record's members.
    EXPECT_EQ(Keys(Json::parse(hub->GetSharedMessageLogin())), kFullHeader);
    EXPECT_EQ(Keys(Json::parse(hub->GetSharedMessageNormal())),
              (std::vector<std::string>{"appPlatform", "deviceNo", "gameVersion"}));
}

}  // namespace
}  // namespace telemetry_test

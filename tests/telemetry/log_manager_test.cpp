/*
 * Calls LogManager's logging methods and reads the JSON bodies of the posts that reach the fake
 * HTTP client. Records pass through an outbox, so one may wait until an earlier post is answered,
 * by success or by error. Tests therefore answer and pump, mostly through Drain, before they look
 * at the full sequence. Those that compare positions first drain the start-up traffic and clear
 * the request list.
 */
#include "telemetry/log_manager.h"

#include "data/data_manager.h"
#include "telemetry/level_facts.h"
#include "telemetry_fixture.h"

namespace telemetry_test {
namespace {

// Holds the level state the records are built from. Tests change `facts` directly, before the call
// whose record should show the change.
class LogManagerTest : public SceneFixture {
protected:
    LogManagerTest() {
        facts.currentLevel = 4;
        facts.currentGroup = 2;
        facts.HP = 1;
        facts.dragCount = 3;
    }
    LogManager* AddLog() { return Add<LogManager>("LogManager"); }
    // Answers every post in order, so the ones waiting behind go out too.
    std::vector<Json> Drain() {
        // Returns the body of every request in the list, including those answered earlier, and
        // leaves the list filled. Call http.requests.clear() first to see only new records.
        std::vector<Json> out;
        // The size is read again on each pass because answering and pumping can append requests,
        // which this same loop must then answer.
        for (size_t i = 0; i < http.requests.size(); ++i) {
            out.push_back(http.requests[i].BodyJson());
            if (!http.requests[i].answered) http.AnswerOk(i);
            http.Pump();
        }
        return out;
    }
    LevelFacts facts;
    // Declared after `facts` because members are initialised in declaration order and this one is
    // built from it.
    FixedLevelFacts level{facts};
};

// No frame runs before LogRate, so the start-up heartbeat is not in the way and the last request
// is the rating.
TEST_F(LogManagerTest, EnvelopeMembersAndTypes) {
    LogManager* m = AddLog();
    m->LogRate(3, "ok");
    const Json j = http.requests.back().BodyJson();
    EXPECT_EQ(http.requests.back().url, "http://logs.test/log");
    EXPECT_EQ(http.requests.back().headers, (sk::HttpHeaders{{"Content-Type", "application/json"}}));
    EXPECT_EQ(http.requests.back().body.find('\n'), std::string::npos) << "compact JSON";
    // The names are not in alphabetical order, so this also pins the order in which members are
    // written.
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"EnvFlag", "GameVersion", "DataVersion", "MyUser", "MyDevice",
                                                 "Remark", "MyGameEvent"}));
    EXPECT_EQ(j["EnvFlag"], 1);
    EXPECT_EQ(j["GameVersion"], "1.2.3");
    EXPECT_EQ(j["DataVersion"], "1.0.0");
    EXPECT_EQ(j["MyUser"], Json({{"UserId", device.deviceId}}));
    EXPECT_EQ(Keys(j["MyDevice"]), (std::vector<std::string>{"TheType", "UniId"}));
    EXPECT_EQ(j["MyDevice"]["TheType"], "Handheld");
    EXPECT_EQ(j["Remark"], "");
    EXPECT_EQ(Keys(j["MyGameEvent"]), (std::vector<std::string>{"MyEventType", "ComponentPage", "ArgDict"}));
    EXPECT_EQ(j["MyGameEvent"]["MyEventType"], "GameEva");
    const Json& args = j["MyGameEvent"]["ArgDict"];
    EXPECT_EQ(Keys(args), (std::vector<std::string>{"EvaScore", "EvaContent", "EventTime"}));
    EXPECT_TRUE(args["EvaScore"].is_number_integer());
    EXPECT_EQ(args["EventTime"], "2022-11-10 01:05:00") << "UTC, zero-padded (local time is UTC+8)";
}

TEST_F(LogManagerTest, EveryEventTypeWithItsArguments) {
    DataManager::SetCoin(120);
    LogManager* m = AddLog();
    Drain();  // the start-up heartbeat comes with the first frame
    // Without this the heartbeat would stay at index 0 and shift every comparison of sent[i] with
    // rows[i].
    http.requests.clear();
    m->LogFirstClick();
    m->LogItemClick(true);
    m->LogGameSuccess();
    m->LogGameFail();
    m->LogRewardedShow();
    m->LogGameExit();
    LogManagement::ArgDict home;
    home.Set("LevelId", 5);
    // The caller's own EventTime is overwritten but keeps its place after LevelId, and no second
    // member appears.
    home.Set("EventTime", std::string("caller's"));
    m->AppendToLog("HomeEnter", home, "", "", true);
    const auto sent = Drain();
    struct Row {
        const char* type;
        std::vector<std::string> keys;
    };
    const std::vector<Row> rows{
        {"GameFirstClick", {"LevelId", "InnerLevelId", "EventTime"}},
        {"GameItemClick", {"LevelId", "InnerLevelId", "DragCount", "LifeCount", "ValidItem", "EventTime"}},
        {"GameSuccess", {"LevelId", "CoinCount", "EventTime"}},
        {"GameFail", {"LevelId", "InnerLevelId", "CoinCount", "EventTime"}},
        {"GameAdInsertEnd", {"LevelId", "InnerLevelId", "EventTime"}},
        {"GameExit", {"LevelId", "InnerLevelId", "EventTime"}},
        {"HomeEnter", {"LevelId", "EventTime"}},
    };
    ASSERT_EQ(sent.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(sent[i]["MyGameEvent"]["MyEventType"], rows[i].type);
        EXPECT_EQ(Keys(sent[i]["MyGameEvent"]["ArgDict"]), rows[i].keys) << rows[i].type;
    }
    // The flag travels as text: "11" for a valid item here, "00" for an invalid one in the
    // last-heart test.
    EXPECT_EQ(sent[1]["MyGameEvent"]["ArgDict"]["ValidItem"], "11");
    EXPECT_EQ(sent[1]["MyGameEvent"]["ArgDict"]["DragCount"], 3);
    EXPECT_EQ(sent[2]["MyGameEvent"]["ArgDict"]["CoinCount"], 120);
    EXPECT_NE(sent[6]["MyGameEvent"]["ArgDict"]["EventTime"], "caller's") << "replaced in place";
}

// The first frame sends a beat. After 298 more one-second frames the next is not yet due; two more
// bring the time since the first beat to 300 seconds and the second goes out.
TEST_F(LogManagerTest, HeartbeatAtStartThenEvery300GameSecondsWithEmptyArguments) {
    AddLog();
    Frame(1.0f);
    ASSERT_EQ(http.requests.size(), 1u);
    const Json beat = http.requests[0].BodyJson();
    EXPECT_EQ(beat["MyGameEvent"]["MyEventType"], "Heartbeat");
    EXPECT_TRUE(beat["MyGameEvent"]["ArgDict"].is_object());
    EXPECT_TRUE(beat["MyGameEvent"]["ArgDict"].empty()) << "no EventTime either";
    // With the first beat answered, a missing second post means that none was due, not that one is
    // waiting in the outbox.
    http.AnswerOk(0);
    Run(298.0f, 1.0f);
    EXPECT_EQ(http.requests.size(), 1u);
    Run(2.0f, 1.0f);
    EXPECT_EQ(http.requests.size(), 2u);
}

TEST_F(LogManagerTest, LastHeartMissReachesTheServerAsFailThenClick) {
    LogManager* m = AddLog();
    Drain();
    http.requests.clear();
    // Set before both calls, so the click record carries a LifeCount of 0.
    facts.HP = 0;
    // The level controller's order on the last heart: the loss, then the tap record.
    m->LogGameFail();
    m->LogItemClick(false);
    EXPECT_EQ(http.requests.size(), 1u) << "the click waits until the fail record is answered";
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["MyGameEvent"]["MyEventType"], "GameFail");
    EXPECT_EQ(sent[1]["MyGameEvent"]["MyEventType"], "GameItemClick");
    EXPECT_EQ(sent[1]["MyGameEvent"]["ArgDict"]["ValidItem"], "00");
    EXPECT_EQ(sent[1]["MyGameEvent"]["ArgDict"]["LifeCount"], 0);
}

// The heartbeat takes request 0 and the exit record waits behind it. An error answer must release
// the queue just as a success does.
TEST_F(LogManagerTest, AFailedPostDoesNotHoldBackTheNext) {
    LogManager* m = AddLog();
    Frame();
    m->LogGameExit();  // behind the start-up heartbeat
    http.AnswerError(0);
    http.Pump();
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[1].BodyJson()["MyGameEvent"]["MyEventType"], "GameExit");
}

TEST_F(LogManagerTest, AServerThatNeverAnswersCostsBoundedStorage) {
    sk::Outbox::Limits limits;
    limits.maxRecords = 50;
    sk::MemoryOutboxStore store;
    sk::Outbox capped(store, &http, limits);
    // Replaces the fixture's outbox before the manager is added, so its records go to the capped
    // one.
    sk::Svc().outbox = &capped;
    LogManager* m = AddLog();
    // Nothing is answered, so 60 records meet a limit of 50: ten are given up, an error is logged,
    // and memory and store agree on what remains.
    for (int i = 0; i < 60; ++i) m->LogGameExit();
    EXPECT_EQ(capped.pending(), 50u);
    EXPECT_EQ(store.Pending().size(), 50u);
    EXPECT_LE(http.requests.size(), 4u) << "a window of requests, not one per record";
    EXPECT_FALSE(log.errors.empty());
}

// Several posts are in flight before any answer arrives. No frame runs, so no heartbeat joins the
// ten, and an answered record must leave both the queue and its store.
TEST_F(LogManagerTest, ASlowServerGetsSeveralRecordsAtOnceAndAllOfThem) {
    LogManager* m = AddLog();
    for (int i = 0; i < 10; ++i) m->LogGameExit();
    EXPECT_GT(http.requests.size(), 1u);
    EXPECT_EQ(Drain().size(), 10u);
    EXPECT_EQ(outbox.pending(), 0u);
    EXPECT_EQ(outboxStore.Pending().size(), 0u);
}

TEST_F(LogManagerTest, DebugBuildMarksEveryRecord) {
    // Set before the manager is added. The flag then reads -1, where the envelope test expects 1.
    settings.isDebug = true;
    LogManager* m = AddLog();
    m->LogGameSuccess();
    for (const Json& j : Drain()) EXPECT_EQ(j["EnvFlag"], -1);
}

}  // namespace
}  // namespace telemetry_test

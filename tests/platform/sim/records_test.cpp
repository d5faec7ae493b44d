/*
 * Drives the simulated analytics and attribution SDKs through a Simulation and compares the JSON
 * lines they write under a temporary directory. Two kinds of time are at work: the overridden
 * clock supplies the timestamps in the records, while Pump moves the game time that delayed
 * answers wait for. The fixture's directory, log capture and clock exist before a test builds its
 * Simulation and outlive it, so files and log lines can be checked while the Simulation is still
 * alive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.h"

namespace sk::sim::test {
namespace {

using ::testing::ElementsAre;

class RecordsTest : public ::testing::Test {
protected:
    std::filesystem::path AnalyticsFile() const { return dir_.Path() / "records" / "analytics.jsonl"; }
    std::filesystem::path AttributionFile() const { return dir_.Path() / "records" / "attribution.jsonl"; }

    TempDir dir_;
    LogCapture log_;
    ClockOverride clock_;
};

TEST_F(RecordsTest, AnalyticsWritesOneLinePerEventWithParametersInOrder) {
    {
        // The inner scope destroys this Simulation before the second one starts on the same
        // directory, the way two runs of a program follow each other.
        Simulation sim(SimSettings{}, dir_.Path(), 1);
        sim.AnalyticsSdk().LogEvent("use_magnifier");
        // Moves the timestamp clock only: 20.123 s plus 1500 ms gives the 21.623 of the second and
        // third records.
        clock_.clock.AdvanceMs(1500);
        sim.AnalyticsSdk().LogEvent("ad_impression", {{"ad_platform", "mediation"},
                                                      {"value", 0.05},
                                                      {"currency", "USD"}});
    }
    Simulation again(SimSettings{}, dir_.Path(), 1);  // a later run appends
    again.AnalyticsSdk().LogEvent("Total_Ads_Revenue_001", {{"value", 0.0125}, {"currency", "USD"}});
    // The second Simulation is still alive here, so a record has to be readable once LogEvent has
    // returned. Parameters keep the order given: value stays ahead of currency, which sorting
    // would reverse.
    EXPECT_THAT(ReadLines(AnalyticsFile()),
                ElementsAre(R"({"time":"2023-11-14T22:13:20.123Z","name":"use_magnifier","params":{}})",
                            R"({"time":"2023-11-14T22:13:21.623Z","name":"ad_impression","params":)"
                            R"({"ad_platform":"mediation","value":0.05,"currency":"USD"}})",
                            R"({"time":"2023-11-14T22:13:21.623Z","name":"Total_Ads_Revenue_001","params":)"
                            R"({"value":0.0125,"currency":"USD"}})"));
}

TEST_F(RecordsTest, AnalyticsKeepsRecordsWithUnwritableValues) {
    Simulation sim(SimSettings{}, dir_.Path(), 1);
    // NaN has no JSON form and is expected as null. The byte C3 opens a two-byte UTF-8 sequence
    // whose second byte is absent, so the replacement character U+FFFD, bytes EF BF BD, takes its
    // place.
    sim.AnalyticsSdk().LogEvent("bad", {{"value", std::nan("")}, {"label", "caf\xC3"}});
    // The replacement bytes sit in an ordinary literal because a raw string would keep the escapes
    // as text.
    EXPECT_THAT(ReadLines(AnalyticsFile()),
                ElementsAre(R"({"time":"2023-11-14T22:13:20.123Z","name":"bad","params":)"
                            R"({"value":null,"label":"caf)"
                            "\xEF\xBF\xBD"
                            R"("}})"));
    ASSERT_EQ(log_.errors.size(), 1u);
    EXPECT_NE(log_.errors[0].find("\"value\""), std::string::npos);
}

TEST_F(RecordsTest, DependencyCheckAnswersTheConfiguredStatusAfterItsLatency) {
    struct Case {
        const char* status;
        DependencyStatus expected;
        bool app;
    };
    for (const Case& c : {Case{"available", DependencyStatus::Available, true},
                          Case{"missing", DependencyStatus::Missing, false},
                          Case{"updateRequired", DependencyStatus::UpdateRequired, false}}) {
        SCOPED_TRACE(c.status);
        SimSettings s;
        s.analyticsDependencyStatus = c.status;
        s.analyticsCheckLatencySeconds = 0.5f;
        Simulation sim(s, dir_.Path(), 1);
        std::optional<DependencyStatus> answer;
        sim.AnalyticsSdk().CheckAndFixDependenciesAsync([&](DependencyStatus st) { answer = st; });
        // Two steps of 0.25 add up to the 0.5 second latency without rounding error, so the answer
        // must be absent after the first and present after the second.
        sim.Pump(0.25f);
        EXPECT_FALSE(answer);
        sim.Pump(0.25f);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(ToString(*answer), c.status);
        EXPECT_EQ(sim.AnalyticsSdk().DefaultApp().has_value(), c.app);
    }
}

TEST_F(RecordsTest, AttributionWritesEventsAndAdRevenue) {
    Simulation sim(SimSettings{}, dir_.Path(), 1);
    AttributionConfig config("apptoken1234", AttributionEnvironment::Production);
    config.SetLogLevel(AttributionLogLevel::Suppress);
    sim.AttributionSdk().Start(config);
    sim.AttributionSdk().TrackEvent("abc123");
    AttributionAdRevenue revenue("mediation_sdk");
    revenue.SetRevenue(0.0042, "USD");
    revenue.network = "SimNetwork";
    revenue.unit = "0123456789abcdef";
    // A placement set to empty is expected in the record as an empty string, not dropped.
    revenue.placement = "";
    sim.AttributionSdk().TrackAdRevenue(revenue);
    EXPECT_THAT(ReadLines(AttributionFile()),
                ElementsAre(R"({"time":"2023-11-14T22:13:20.123Z","kind":"event","token":"abc123"})",
                            R"({"time":"2023-11-14T22:13:20.123Z","kind":"adRevenue","source":"mediation_sdk",)"
                            R"("revenue":0.0042,"currency":"USD","network":"SimNetwork",)"
                            R"("unit":"0123456789abcdef","placement":""})"));
    EXPECT_TRUE(log_.infos.empty()) << "suppressed log level";
    EXPECT_EQ(sim.AttributionSdk().Environment(), AttributionEnvironment::Production);
}

TEST_F(RecordsTest, AttributionKeepsWhatIsTrackedBeforeStart) {
    Simulation sim(SimSettings{}, dir_.Path(), 1);
    // The record for this call must carry 20.123, the time it was tracked, and not 21.123, when
    // the successful Start lets it be written.
    sim.AttributionSdk().TrackEvent("early1");
    // An empty app token makes Start fail: no file appears, and early1 stays held for the next
    // Start.
    sim.AttributionSdk().Start(AttributionConfig("", AttributionEnvironment::Production));
    EXPECT_FALSE(sim.AttributionSdk().IsStarted());
    EXPECT_FALSE(std::filesystem::exists(AttributionFile()));
    clock_.clock.AdvanceMs(1000);
    sim.AttributionSdk().Start(AttributionConfig("apptoken1234", AttributionEnvironment::Production));
    sim.AttributionSdk().TrackEvent("");
    sim.AttributionSdk().TrackEvent("late22");
    EXPECT_THAT(ReadLines(AttributionFile()),
                ElementsAre(R"({"time":"2023-11-14T22:13:20.123Z","kind":"event","token":"early1"})",
                            R"({"time":"2023-11-14T22:13:21.123Z","kind":"event","token":"late22"})"));
    // Two errors in all, matching the two bad calls: Start with an empty app token and TrackEvent
    // with an empty token.
    EXPECT_EQ(log_.errors.size(), 2u);
    EXPECT_EQ(log_.All().find("apptoken1234"), std::string::npos);
    EXPECT_EQ(log_.All().find("late22"), std::string::npos);
}

TEST_F(RecordsTest, DeferredDeeplinkReachesTheHandlerAfterItsDelay) {
    SimSettings s;
    s.deferredDeeplink = "seekling://level/3";
    s.deferredDeeplinkDelaySeconds = 1.0f;
    Simulation sim(s, dir_.Path(), 1);
    std::vector<std::string> links;
    AttributionConfig config("apptoken1234", AttributionEnvironment::Production);
    config.SetDeferredDeeplinkHandler([&](const std::string& link) { links.push_back(link); });
    sim.AttributionSdk().Start(config);
    // Three frames of 0.25 stop at 0.75, short of the 1 second delay. The 20 frames of the later
    // call pass it and run on, which shows that the link arrives only once.
    PumpFor(sim, 0.75, 0.25f);
    EXPECT_TRUE(links.empty());
    PumpFor(sim, 5, 0.25f);
    EXPECT_THAT(links, ElementsAre("seekling://level/3"));
}

TEST_F(RecordsTest, AnUnwritableRecordsFolderIsAnErrorNotACrash) {
    // A regular file occupies the folder's name, so analytics.jsonl cannot be created beneath it.
    WriteFile(dir_.Path() / "records", "not a folder");
    Simulation sim(SimSettings{}, dir_.Path(), 1);
    sim.AnalyticsSdk().LogEvent("a");
    sim.AnalyticsSdk().LogEvent("b");
    ASSERT_EQ(log_.errors.size(), 1u) << "one line per run of failures";
    EXPECT_NE(log_.errors[0].find("analytics.jsonl"), std::string::npos);
    // With the blocking file gone, the same Simulation must start writing again. Only c is found
    // afterwards: a and b are lost, not kept for a retry.
    std::filesystem::remove(dir_.Path() / "records");
    sim.AnalyticsSdk().LogEvent("c");
    ASSERT_EQ(ReadLines(AnalyticsFile()).size(), 1u);
    EXPECT_NE(ReadLines(AnalyticsFile())[0].find("\"c\""), std::string::npos);
}

}  // namespace
}  // namespace sk::sim::test

// Level milestones and the ad-revenue rules, read back from the simulated SDKs' records.
#include "telemetry/ls_event_manager.h"
#include "telemetry_fixture.h"

namespace telemetry_test {
namespace {

// Each test starts with the manager in the scene and the attribution SDK started in its sandbox
// environment. Tests call the manager directly and read the results from the recorded events and
// the preferences.
class AnalyticsTest : public SceneFixture {
protected:
    AnalyticsTest() {
        hub = Add<LSEventManager>("LSEventManager");
        sim->AttributionSdk().Start(sk::sim::AttributionConfig("devapptoken0", sk::sim::AttributionEnvironment::Sandbox));
    }
    // Only the revenue varies. The fixed fields are the values the paid-impression test expects to
    // find again in the records.
    static sk::sim::AdInfo Ad(double revenue) {
        sk::sim::AdInfo a;
        a.adUnitIdentifier = "de0000000000a002";
        a.format = sk::sim::AdFormat::Rewarded;
        a.formatText = "REWARDED";
        a.networkName = "SimNetwork";
        a.placement = "revive";
        a.revenue = revenue;
        return a;
    }
    // Keeps the order of recording, so back() on the result is the latest event of that name.
    [[nodiscard]] std::vector<Json> Named(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& r : Analytics())
            if (r["name"] == name) out.push_back(r);
        return out;
    }
    LSEventManager* hub = nullptr;
};

// Goes one win past the last milestone. Whole lists are compared, so an extra event at win 2 or 81
// fails just as a missing one does. Tokens pair with milestones by index: win 10 is at index 3 and
// must send milestoneTokens[3].
TEST_F(AnalyticsTest, MilestonesExactlyAtTheListedWins) {
    const std::vector<int> milestones{1, 3, 5, 10, 20, 30, 40, 50, 80};
    for (int win = 1; win <= 81; ++win) hub->OnLevelComplete();
    std::vector<std::string> expectedNames, expectedTokens;
    for (size_t i = 0; i < milestones.size(); ++i) {
        expectedNames.push_back("Complete_Level_" + std::to_string(milestones[i]));
        expectedTokens.push_back(settings.milestoneTokens[i]);
    }
    EXPECT_EQ(AnalyticsNames(), expectedNames);
    std::vector<std::string> tokens;
    for (const auto& r : Attribution()) tokens.push_back(r["token"]);
    EXPECT_EQ(tokens, expectedTokens);
    EXPECT_EQ(prefs.GetInt("completeLevel"), 81);
}

TEST_F(AnalyticsTest, EveryPaidImpressionGivesOneAttributionRecordAndTwoEqualAnalyticsEvents) {
    // The first argument must not reach the record: the unit checked below is the one inside the
    // ad info.
    hub->OnAdRevenuePaid("ignored-unit", Ad(0.002));
    const auto attribution = Attribution();
    ASSERT_EQ(attribution.size(), 1u);
    EXPECT_EQ(attribution[0]["kind"], "adRevenue");
    EXPECT_EQ(attribution[0]["source"], "applovin_max_sdk");
    EXPECT_DOUBLE_EQ(attribution[0]["revenue"].get<double>(), 0.002);
    EXPECT_EQ(attribution[0]["currency"], "USD");
    EXPECT_EQ(attribution[0]["network"], "SimNetwork");
    EXPECT_EQ(attribution[0]["unit"], "de0000000000a002");
    EXPECT_EQ(attribution[0]["placement"], "revive");

    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"ad_impression", "Ad_Impression_Revenue"}));
    const auto records = Analytics();
    // Once both parameter sets are known to be equal, checking the first covers the second.
    EXPECT_EQ(records[0]["params"], records[1]["params"]);
    const Json& p = records[0]["params"];
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"ad_platform", "ad_source", "ad_format", "ad_unit_name", "value",
                                                 "currency"}));
    EXPECT_EQ(p["ad_platform"], "appLovin");
    EXPECT_EQ(p["ad_format"], "REWARDED");
    EXPECT_DOUBLE_EQ(p["value"].get<double>(), 0.002);
}

TEST_F(AnalyticsTest, RevenueIsReportedOnceItReachesACent) {
    for (int i = 0; i < 2; ++i) hub->Taichi(0.004);
    EXPECT_TRUE(Named("Total_Ads_Revenue_001").empty());
    EXPECT_NEAR(prefs.GetFloat("TaichiTroasCache"), 0.008f, 1e-7);
    hub->Taichi(0.004);
    auto reports = Named("Total_Ads_Revenue_001");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0]["params"]["value"].get<double>(), 0.012, 1e-6);
    EXPECT_EQ(reports[0]["params"]["currency"], "USD");
    // The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(prefs.GetFloat("TaichiTroasCache", -1.0f), 0.0f);

    // A paid impression feeds the same sum, and 0.05 passes the threshold by itself.
    hub->OnAdRevenuePaid("", Ad(0.05));
    reports = Named("Total_Ads_Revenue_001");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1]["params"]["value"].get<double>(), 0.05, 1e-6);
    EXPECT_EQ(prefs.GetFloat("TaichiTroasCache", -1.0f), 0.0f);
}

// In floating point a single cent, or two half cents, fall a hair short of 0.01.
TEST_F(AnalyticsTest, ExactlyACentIsReported) {
    const std::vector<std::vector<double>> cases = {{0.01}, {0.005, 0.005}, {0.001, 0.002, 0.003, 0.004}};
    for (const auto& impressions : cases) {
        // Clears the stored sum so that no case inherits revenue from the one before. The
        // analytics records do stay, which is why the count is taken relative to `before`.
        prefs.DeleteAll();
        const size_t before = Named("Total_Ads_Revenue_001").size();
        for (double r : impressions) hub->Taichi(r);
        const auto reports = Named("Total_Ads_Revenue_001");
        ASSERT_EQ(reports.size(), before + 1) << impressions.size() << " impressions";
        EXPECT_NEAR(reports.back()["params"]["value"].get<double>(), 0.01, 1e-9);
        EXPECT_EQ(prefs.GetFloat("TaichiTroasCache", -1.0f), 0.0f);
    }
}

// LogEvent passes its name through unchanged, while LogLoadLevelFailed appends the level number
// and also writes the name to the log.
TEST_F(AnalyticsTest, FixedEventNames) {
    hub->InterstitialShouldShow();
    hub->InterstitialSuccesfulShow();
    hub->RewardShouldShow();
    hub->RewardSuccesfulShow();
    hub->LogEvent("use_magnifier");
    hub->LogLoadLevelFailed(17);
    EXPECT_EQ(AnalyticsNames(),
              (std::vector<std::string>{"interstitial_shouldShow", "interstitial_succesfulShow", "reward_shouldShow",
                                        "reward_succesfulShow", "use_magnifier", "load_level_failed_Cleanup_17"}));
    EXPECT_TRUE(log.Contains("LogLoadLevelFailed: eventName = load_level_failed_Cleanup_17"));
}

TEST_F(AnalyticsTest, FailedDependencyCheckStillRunsTheWindowStep) {
    auto s = sk::sim::SimSettings{};
    s.analyticsDependencyStatus = "missing";
    // The assignment destroys the previous simulation, so the service pointer moves to the new one
    // before the second manager is added.
    sim = std::make_unique<sk::sim::Simulation>(s, dir.Path() / "second", 4);
    sk::Svc().sdk = sim.get();
    // 90000 seconds is 25 hours, just inside the 24 to 72 hour window. It has to be stored before
    // the manager runs.
    prefs.SetInt("installTime", LSEventManager::GetCurrentTime() - 90000);
    LSEventManager* second = Add<LSEventManager>("Second");
    Run(0.6f);
    // The geo request must already be out by now for its index to be found. Answering it with an
    // error shows that the window step needs neither the lookup nor analytics to succeed.
    http.AnswerError(http.IndexOf("GET", "http://geo.test/json"));
    Run(1.0f);
    EXPECT_FALSE(second->analyticsApp.has_value());
    EXPECT_FALSE(log.errors.empty());
    EXPECT_EQ(prefs.GetInt("hasSended24To72"), 1);
}

}  // namespace
}  // namespace telemetry_test

// No key, identifier or token of the settings reaches the console: a whole autoplayed run
// (ads loading and showing, attribution, analytics, push, telemetry) with every secret set
// to a value of its own, and its output searched for each of them.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e_support.h"
#include "platform/services/settings.h"

namespace e2e {
namespace {

class Secrets : public ServerTest {};

TEST_F(Secrets, NoConfiguredSecretAppearsInAFullRunsLog) {

    // Distinct, recognisable values for every secret, in their usual shapes.
    Json s = Json::parse(ReadFile(settings));
    s["adSdkKey"] = "k3yX" + std::string(80, 'q');
    s["interstitialAdUnitId"] = "1a2b3c4d5e6f7a81";
    s["rewardedAdUnitId"] = "1a2b3c4d5e6f7a82";
    s["appOpenAdUnitId"] = "1a2b3c4d5e6f7a83";
    s["bannerAdUnitId"] = "1a2b3c4d5e6f7a84";
    s["biddingAppId"] = "0f0f0f0f-1111-4222-8333-444444444401";
    s["biddingInterstitialSlotId"] = "0f0f0f0f-1111-4222-8333-444444444402";
    s["biddingRewardedSlotId"] = "0f0f0f0f-1111-4222-8333-444444444403";
    s["biddingBannerSlotId"] = "0f0f0f0f-1111-4222-8333-444444444404";
    s["attributionAppToken"] = "zq9apptoken7";
    s["milestoneTokens"] = {"zqms01", "zqms02", "zqms03", "zqms04", "zqms05", "zqms06", "zqms07", "zqms08", "zqms09"};
    std::filesystem::path settingsPath = dir.path / "secret_settings.json";
    std::ofstream(settingsPath) << s.dump(2);

    sk::Settings parsed;
    std::string error;
    ASSERT_TRUE(sk::LoadSettingsFile(settingsPath.string(), parsed, error)) << error;
    std::vector<std::string> secrets = sk::SecretValues(parsed);
    ASSERT_GE(secrets.size(), 19u);

    // Three wins: the third asks for an interstitial, milestones go to attribution.
    RunResult run = RunSeekling(dir.path, {"--headless", "--data-dir", (dir.path / "data").string(), "--settings",
                                           settingsPath.string(), "--autoplay", "--levels", "3", "--seed", "2"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.out + run.err;
    ASSERT_NE(log.find("autoplay: done after 3 wins"), std::string::npos) << "the run did not get far";
    for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
    // The attribution SDK did receive the milestone tokens: they were in use, just not logged.
    std::string attribution = ReadFile(dir.path / "data" / "records" / "attribution.jsonl");
    EXPECT_NE(attribution.find("zqms01"), std::string::npos);
}

}  // namespace
}  // namespace e2e

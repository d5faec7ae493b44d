/*
 * Pins down how ParseSimSettings turns JSON text into a SimSettings: keys left out keep their
 * defaults, and keys given override them. On failure it returns false, sets a message that names
 * the offending key, and leaves the caller's settings untouched. The messages are compared in
 * full, so changing their wording means changing the table here.
 */
#include <gtest/gtest.h>

#include "platform/sim/sim_settings.h"

namespace sk::sim {
namespace {

TEST(SimSettingsTest, EveryKeyIsOptionalAndGivenKeysOverride) {
    SimSettings s;
    std::string error;
    ASSERT_TRUE(ParseSimSettings("{}", s, error)) << error;
    EXPECT_FLOAT_EQ(s.fillRate, SimSettings{}.fillRate);

    // Parses into the same object that the empty input left at its defaults. The zero fillRate
    // shows that the lower bound itself is accepted.
    ASSERT_TRUE(ParseSimSettings(R"({"fillRate": 0, "loadLatencySeconds": 0.5, "tablet": true,
        "loadFailureMessages": ["No Fill", "Timeout"], "rewardAmount": 3,
        "analyticsDependencyStatus": "missing", "deferredDeeplink": "x://y", "networks": ["A"]})",
                                 s, error))
        << error;
    EXPECT_FLOAT_EQ(s.fillRate, 0);
    EXPECT_FLOAT_EQ(s.loadLatencySeconds, 0.5f);
    EXPECT_TRUE(s.tablet);
    EXPECT_EQ(s.loadFailureMessages, (std::vector<std::string>{"No Fill", "Timeout"}));
    EXPECT_EQ(s.rewardAmount, 3);
    EXPECT_EQ(s.analyticsDependencyStatus, "missing");
    EXPECT_EQ(s.deferredDeeplink, "x://y");
    // This key was not in the input, so its default must survive a parse that changed others.
    EXPECT_FLOAT_EQ(s.interstitialSeconds, SimSettings{}.interstitialSeconds);
}

TEST(SimSettingsTest, BadInputNamesTheKeyAndChangesNothing) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Covers unknown keys, wrong types, ranges, a rule spanning two keys, and text that is not a
    // JSON object. In the last case the input is 13 bytes long, so byte 14, counted from one, is
    // where it ends too early.
    const Case cases[] = {
        {R"({"fillRat": 1})", "sim.fillRat: unknown key"},
        {R"({"fillRate": "1"})", "sim.fillRate: expected a number"},
        {R"({"fillRate": 1.5})", "sim.fillRate: must lie between 0 and 1"},
        {R"({"loadLatencySeconds": -1})", "sim.loadLatencySeconds: must be at least 0"},
        {R"({"bannerRefreshSeconds": 0})", "sim.bannerRefreshSeconds: must be at least 0.1"},
        {R"({"tablet": 1})", "sim.tablet: expected true or false"},
        {R"({"rewardAmount": 1.5})", "sim.rewardAmount: expected a whole number of at least 0"},
        {R"({"rewardLabel": 3})", "sim.rewardLabel: expected a string"},
        {R"({"networks": []})", "sim.networks: expected a non-empty array of strings"},
        {R"({"loadFailureMessages": ["a", 2]})", "sim.loadFailureMessages: expected a non-empty array of strings"},
        {R"({"revenueMinUsd": 2, "revenueMaxUsd": 1})", "sim.revenueMinUsd: must not exceed revenueMaxUsd"},
        {R"({"analyticsDependencyStatus": "fine"})", "sim.analyticsDependencyStatus: unknown status \"fine\""},
        {R"([1])", "sim: expected an object"},
        {R"({"fillRate": )", "sim: not valid JSON: syntax error at byte 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        SimSettings s;
        // None of the inputs supplies 0.25, so finding it afterwards shows that the failed parse
        // wrote nothing.
        s.fillRate = 0.25f;
        std::string error;
        EXPECT_FALSE(ParseSimSettings(c.json, s, error));
        EXPECT_EQ(error, c.error);
        EXPECT_FLOAT_EQ(s.fillRate, 0.25f);
    }
    SimSettings s;
    std::string error;
    // The valid fillRate comes first, so a parser that stored values as it met them would leave
    // 0.5 behind.
    EXPECT_FALSE(ParseSimSettings(R"({"fillRate": 0.5, "nope": 1})", s, error));
    EXPECT_FLOAT_EQ(s.fillRate, SimSettings{}.fillRate) << "a later bad key discards earlier good ones";
}

}  // namespace
}  // namespace sk::sim

/*
 * Checks the built-in defaults of Settings, how JSON text and files are laid over them, and which
 * values count as secret. ParseSettings fills a Settings that already holds values: keys in the
 * text replace them, the others stay, and a refused text changes nothing and explains itself in
 * the error string. LoadSettingsFile is tested for what a file adds: its name in the message, and
 * limits on size and nesting. Error texts are matched by a part of the message, so rewording one
 * means changing the tests here too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/services/settings.h"
#include "temp_dir.h"

namespace sk {
namespace {

// These literals pin the defaults, so changing one in Settings needs the same change here.
TEST(Settings, ShippedDefaultsPointAtTheLoopbackDevelopmentServer) {
    Settings s;
    EXPECT_EQ(s.eventServerUrl, "http://127.0.0.1:8787/event");
    EXPECT_EQ(s.logServerUrl, "http://127.0.0.1:8787/log");
    EXPECT_EQ(s.geolocationUrl, "http://127.0.0.1:8787/geo");
    EXPECT_EQ(s.contentUrl, "");
    EXPECT_EQ(s.interstitialCD, 10.0f);
    EXPECT_EQ(s.sim, "{}");
    // Placeholders keep the forms the real identifiers have.
    EXPECT_EQ(s.adSdkKey.size(), 86u);
    // npos means that no character falls outside the lowercase hex digits.
    for (const std::string* unit : {&s.interstitialAdUnitId, &s.rewardedAdUnitId, &s.appOpenAdUnitId, &s.bannerAdUnitId})
        EXPECT_EQ(unit->find_first_not_of("0123456789abcdef"), std::string::npos) << *unit;
    EXPECT_EQ(s.attributionAppToken.size(), 12u);
    for (const std::string& t : s.milestoneTokens) EXPECT_EQ(t.size(), 6u);
}

TEST(Settings, GivenKeysOverrideAndTheRestKeepTheirDefaults) {
    Settings s;
    std::string error;
    // Mixes the value kinds: a whole number for a float field, a list that must have exactly nine
    // tokens, and an object for sim, which the struct keeps as JSON text.
    ASSERT_TRUE(ParseSettings(R"({
        "contentUrl": "http://127.0.0.1:9000/content",
        "interstitialCD": 25,
        "contentCacheMiB": 5,
        "isDebug": true,
        "milestoneTokens": ["a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"],
        "sim": {"fillRate": 0.5, "networks": ["A", "B"]}
    })", s, error)) << error;
    EXPECT_EQ(s.contentUrl, "http://127.0.0.1:9000/content");
    EXPECT_EQ(s.interstitialCD, 25.0f);
    EXPECT_EQ(s.contentCacheMiB, 5);
    // A fresh Settings still says 200, so the 5 above came from the text and not from the default.
    EXPECT_EQ(Settings{}.contentCacheMiB, 200);
    EXPECT_TRUE(s.isDebug);
    // isDebug and debug are separate keys; setting one leaves the other alone.
    EXPECT_FALSE(s.debug);
    EXPECT_EQ(s.milestoneTokens[8], "a9");
    EXPECT_EQ(s.eventServerUrl, "http://127.0.0.1:8787/event");
    // Compared as parsed JSON, because the stored text may differ from the input in spacing.
    EXPECT_EQ(nlohmann::json::parse(s.sim), nlohmann::json::parse(R"({"fillRate": 0.5, "networks": ["A", "B"]})"));
}

struct BadSettings {
    const char* json;
    const char* errorPart;
};

class SettingsErrors : public ::testing::TestWithParam<BadSettings> {};

// Parsing is all or nothing. With {"contentUrl": "x", "logServerUrl": 5} the first key is valid,
// yet contentUrl must still read "kept" once the second is refused.
TEST_P(SettingsErrors, NameTheKeyAndChangeNothing) {
    Settings s;
    s.contentUrl = "kept";
    std::string error;
    EXPECT_FALSE(ParseSettings(GetParam().json, s, error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    EXPECT_EQ(s.contentUrl, "kept");
}

// Keys are case-sensitive: eventServerURL is unknown although eventServerUrl exists. For
// contentCacheMiB, 0 and 2000000 are out of range, 1.5 is not whole and "200" is a string, and the
// four share one message. A token list of the wrong length is reported as a whole, while one of
// nine with a bad entry names the index, 8 for the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsErrors,
    ::testing::Values(BadSettings{R"({"contentUrl": "x", "eventServerURL": "y"})", "unknown key \"eventServerURL\""},
                      BadSettings{R"({"contentUrl": "x", "logServerUrl": 5})", "\"logServerUrl\" must be a string"},
                      BadSettings{R"({"interstitialCD": "10"})", "\"interstitialCD\" must be a number"},
                      BadSettings{R"({"contentCacheMiB": 0})", "\"contentCacheMiB\" must be a whole number"},
                      BadSettings{R"({"contentCacheMiB": 1.5})", "\"contentCacheMiB\" must be a whole number"},
                      BadSettings{R"({"contentCacheMiB": 2000000})", "\"contentCacheMiB\" must be a whole number"},
                      BadSettings{R"({"contentCacheMiB": "200"})", "\"contentCacheMiB\" must be a whole number"},
                      BadSettings{R"({"interstitialCD": -1})", "\"interstitialCD\" must be between"},
                      BadSettings{R"({"debug": 1})", "\"debug\" must be true or false"},
                      BadSettings{R"({"milestoneTokens": ["a"]})", "\"milestoneTokens\" must be an array of 9"},
                      BadSettings{R"({"milestoneTokens": ["1","2","3","4","5","6","7","8",9]})", "milestoneTokens[8]"},
                      BadSettings{R"({"sim": "fast"})", "\"sim\" must be an object"},
                      BadSettings{R"(["contentUrl"])", "must hold a JSON object"},
                      BadSettings{R"({"contentUrl": )", "not valid JSON"}));

TEST(Settings, LoadingAFileReportsItsName) {
    test::TempDir dir;
    Settings s;
    std::string error;
    EXPECT_FALSE(LoadSettingsFile((dir.Path() / "none.json").string(), s, error));
    EXPECT_NE(error.find("none.json"), std::string::npos);
    // The stream closes at the end of the statement, so the file is complete before it is loaded.
    // The message must then name both the file and the key.
    std::ofstream(dir.Path() / "s.json") << R"({"debug": "yes"})";
    EXPECT_FALSE(LoadSettingsFile((dir.Path() / "s.json").string(), s, error));
    EXPECT_NE(error.find("s.json"), std::string::npos);
    EXPECT_NE(error.find("\"debug\""), std::string::npos);
}

// Hostile files: a nested sim object once overflowed the stack when it was written back out,
// a device file was read until memory ran out, a cut file quoted the secret it was cut in.
TEST(Settings, HostileFilesAreRefusedWithoutEchoingThem) {
    test::TempDir dir;
    // The brackets balance and the text is about 140,000 bytes, well under the size limit, so only
    // the depth check can refuse it.
    const std::string deep = R"({"sim": )" + std::string(70000, '[') + std::string(70000, ']') + "}";
    std::ofstream(dir.Path() / "deep.json") << deep;
    // The value alone fills the limit; the 18 bytes of JSON around it push the file over.
    std::ofstream(dir.Path() / "big.json") << R"({"contentUrl": ")" << std::string(kMaxSettingsBytes, 'x') << "\"}";
    // Ends inside the string. The text is 36 bytes long, so the parser fails at byte 37, one past
    // the end.
    std::ofstream(dir.Path() / "cut.json") << R"({"adSdkKey": "QXSDKKEYsecretvalue123)";
    // /dev/zero never reaches an end, so the limit has to stop the reading itself; a check after
    // loading the whole file would never run.
    const struct {
        std::string file;
        const char* errorPart;
    } cases[] = {
        {(dir.Path() / "deep.json").string(), "nesting deeper than 64 levels"},
        {(dir.Path() / "big.json").string(), "is larger than 1024 KiB"},
        {"/dev/zero", "is larger than 1024 KiB"},
        {(dir.Path() / "cut.json").string(), "syntax error at byte 37"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.contentUrl = "kept";
        std::string error;
        EXPECT_FALSE(LoadSettingsFile(c.file, s, error)) << c.file;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // The start of the key in cut.json must not show up in the message, which gives a byte
        // position instead of quoting the text.
        EXPECT_EQ(error.find("QXSDKKEY"), std::string::npos) << error;
        EXPECT_EQ(s.contentUrl, "kept");
    }
}

TEST(Settings, SecretValuesListEveryKeyIdentifierAndToken) {
    Settings s;
    std::vector<std::string> secrets = SecretValues(s);
    // Ten single values plus the nine milestone tokens; a change to what SecretValues returns has
    // to be matched in this sum.
    EXPECT_EQ(secrets.size(), 10u + 9u);
    for (const std::string* v : {&s.adSdkKey, &s.bannerAdUnitId, &s.biddingAppId, &s.biddingRewardedSlotId,
                                 &s.attributionAppToken, &s.milestoneTokens[4]})
        EXPECT_NE(std::find(secrets.begin(), secrets.end(), *v), secrets.end()) << *v;
    // Addresses are not secrets and must stay out of the list.
    for (const std::string* url : {&s.eventServerUrl, &s.rateURL_android})
        EXPECT_EQ(std::find(secrets.begin(), secrets.end(), *url), secrets.end());
}

}  // namespace
}  // namespace sk

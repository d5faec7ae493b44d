// The seekling program played by its built-in player, headless, against the development
// server: the first run through the tutorial and three wins, a lost level retried, a run
// killed mid-level and resumed, and the device language.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>

#include "e2e_support.h"

namespace e2e {
namespace {

class SeeklingRun : public ServerTest {};

// Menu records by their source and name ("游戏开始"/"游戏关卡开始": a level started).
size_t MenuRecords(const DevServer& server, const std::string& source, const std::string& name) {
    size_t n = 0;
    for (const Json& r : server.Records("menu", name))
        if (r["json"].is_object() && r["json"].value("menuSource", std::string()) == source) ++n;
    return n;
}

// Position of the n-th (from 1) occurrence of `part`; npos when there are fewer.
size_t NthPos(const std::string& text, const std::string& part, int n) {
    size_t at = std::string::npos;
    for (size_t from = 0; n-- > 0; from = at + 1)
        if ((at = text.find(part, from)) == std::string::npos) return at;
    return at;
}

TEST_F(SeeklingRun, FirstRunPassesTheTutorialAndWinsThreeLevels) {
    RunResult run = RunSeekling(dir.path, Args("data", {"--autoplay", "--levels", "3", "--seed", "4",
                                                        "--miss-rate", "0.05"}));
    ASSERT_FALSE(run.timedOut) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    ASSERT_EQ(run.status, 0) << run.err;

    // The first start goes straight into level 1 with the tutorial, and every step is passed.
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ(CountOf(run.out, "autoplay: tutorial step " + std::to_string(step) + ":"), 1) << step;
    EXPECT_LT(run.out.find("autoplay: tutorial passed"), run.out.find("autoplay: level won (1"));
    EXPECT_EQ(run.out.find("autoplay: press home play"), std::string::npos);

    const Json prefs = DumpPrefs(dir.path / "data");
    ASSERT_TRUE(prefs.is_object());
    EXPECT_EQ(prefs.value("completeCount", -1), 3);
    EXPECT_EQ(prefs.value("theme_0_unlockec_level", -1), 4);
    EXPECT_EQ(prefs.value("tutorialFinished", -1), 1);
    EXPECT_GT(prefs.value("coin", 0), 0);

    // Stage rewards: one for every finished group but the last of each level, each one sent
    // as a bout record, as is the last group of each won level.
    // A level lost to misses is retried: its loss is a bout record too, and the retry a start.
    const int retries = CountOf(run.out, "autoplay: press lose dialog");
    const int rewards = CountOf(run.out, "autoplay: press stage reward");
    const std::vector<Json> bouts = server->Records("bout");
    EXPECT_GE(rewards, 3 * 2);
    EXPECT_EQ(static_cast<int>(bouts.size()), rewards + 3 + retries);

    // The win dialog leads on to the next level after the first two wins; the third ends the run.
    EXPECT_EQ(CountOf(run.out, "autoplay: press win dialog Content/btnPlay"), 2);

    // The rating dialog comes after the second win only, and is closed.
    EXPECT_EQ(CountOf(run.out, "autoplay: press rating dialog"), 1);
    const size_t rate = run.out.find("autoplay: press rating dialog");
    EXPECT_GT(rate, NthPos(run.out, "autoplay: level won", 2));
    EXPECT_LT(rate, NthPos(run.out, "autoplay: level won", 3));

    // Interstitials are asked for from the third win on.
    const std::string analytics = ReadFile(dir.path / "data/records/analytics.jsonl");
    const size_t third = analytics.find("\"Complete_Level_3\"");
    ASSERT_NE(third, std::string::npos) << analytics;
    const size_t asked = analytics.find("\"interstitial_shouldShow\"");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_GT(asked, third);

    // What the development server captured.
    EXPECT_GE(server->Records("login").size(), 1u);
    EXPECT_EQ(MenuRecords(*server, "游戏开始", "游戏关卡开始"), 3u + retries);  // one per level started
    EXPECT_EQ(MenuRecords(*server, "游戏结束", "游戏大关完成"), 3u);  // one per level won
    EXPECT_EQ(server->Records("log", "GameEnter").size(), 3u + retries);
    EXPECT_GE(server->Records("log", "Heartbeat").size(), 1u);
    const std::vector<Json> logins = server->Records("login");
    ASSERT_FALSE(logins.empty());
    EXPECT_TRUE(logins[0]["json"].is_object()) << logins[0].dump();
}

TEST_F(SeeklingRun, ALostLevelIsRetried) {
    // Every tap misses: the tutorial costs nothing, level 1 after it is lost over and over.
    RunResult run = RunSeekling(dir.path, Args("data", {"--autoplay", "--miss-rate", "1", "--seconds", "150"}));
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("autoplay: tutorial passed"), std::string::npos);
    EXPECT_GE(CountOf(run.out, "autoplay: miss at"), 5);
    EXPECT_GE(CountOf(run.out, "autoplay: press lose dialog Content/btnRetry"), 1);
    EXPECT_EQ(run.out.find("autoplay: level won"), std::string::npos);
    const Json prefs = DumpPrefs(dir.path / "data");
    EXPECT_EQ(prefs.value("completeCount", 0), 0);
    EXPECT_EQ(prefs.value("theme_0_unlockec_level", 1), 1);
    // The retry restarts the level: the restart and the new start are sent.
    EXPECT_GE(MenuRecords(*server, "游戏结束", "游戏关卡重开"), 1u);
    EXPECT_GE(MenuRecords(*server, "游戏开始", "游戏关卡开始"), 2u);
}

TEST_F(SeeklingRun, ARunKilledMidLevelResumesAtItsSavedGroup) {
    // Two stage rewards claimed and a find in the group after them: the level is saved at its
    // third group and still running. The game kills itself at the end of the frame of that
    // line, so the kill lands at that instant of the game however fast the machine plays it.
    RunResult first = RunSeekling(dir.path, Args("data", {"--autoplay", "--miss-rate", "0", "--seed", "9",
                                                          "--kill-at", "autoplay: tap item 3_+0"}));
    ASSERT_FALSE(first.timedOut);
    ASSERT_EQ(first.status, -1) << "the run should end by its kill\n" << first.out;
    ASSERT_EQ(CountOf(first.out, "autoplay: tap item 3_"), 1) << first.out;
    EXPECT_EQ(first.out.find("autoplay: level won"), std::string::npos);
    const Json killed = DumpPrefs(dir.path / "data");
    ASSERT_TRUE(killed.is_object());
    const int savedGroup = killed.value("gameGroup", 0);
    EXPECT_EQ(savedGroup, 3);
    EXPECT_EQ(killed.value("completeCount", 0), 0);
    EXPECT_EQ(killed.value("tutorialFinished", 0), 1);

    RunResult resumed = RunSeekling(dir.path, Args("data", {"--autoplay", "--levels", "1", "--miss-rate", "0"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The second start shows the home screen; the level goes on where it was.
    EXPECT_NE(resumed.out.find("autoplay: press home play"), std::string::npos);
    std::smatch firstTap;
    ASSERT_TRUE(std::regex_search(resumed.out, firstTap, std::regex(R"(autoplay: tap item (\d+)_)")));
    EXPECT_EQ(std::stoi(firstTap[1]), savedGroup);
    const Json prefs = DumpPrefs(dir.path / "data");
    EXPECT_EQ(prefs.value("completeCount", -1), 1);
    EXPECT_EQ(prefs.value("theme_0_unlockec_level", -1), 2);
}

TEST_F(SeeklingRun, TheDeviceLanguageComesFromTheLangOption) {
    // Without a language chosen in the game, each start follows the device's language.
    std::vector<std::string> seen;
    for (const char* lang : {"de", "ja", "xx"}) {
        RunResult run = RunSeekling(dir.path, Args("data", {"--lang", lang, "--seconds", "5"}));
        ASSERT_EQ(run.status, 0) << lang << run.err;
        const std::vector<Json> logins = server->Records("login");
        ASSERT_EQ(logins.size(), seen.size() + 1) << lang;
        seen.push_back(logins.back()["json"].value("gameLanguage", std::string("(none)")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"de", "ja", "en"}));  // an unknown language: English
    EXPECT_FALSE(DumpPrefs(dir.path / "data").contains("selectedLanguage"));
}

TEST_F(SeeklingRun, PlayerOptionsAreCheckedAndAnUnreachedGoalFails) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--levels", "2"}, 2, "--levels, --miss-rate and --chaos are for --autoplay"},
        {{"--miss-rate", "0.5"}, 2, "--levels, --miss-rate and --chaos are for --autoplay"},
        {{"--chaos", "0.3"}, 2, "--levels, --miss-rate and --chaos are for --autoplay"},
        {{"--autoplay", "--chaos", "1.5"}, 2, "--chaos needs a number from 0 to 1"},
        {{"--autoplay", "--kill-at", "soon"}, 2, "--kill-at needs a frame number or TEXT+FRAMES"},
        {{"--autoplay", "--miss-rate", "1.5"}, 2, "--miss-rate needs a number from 0 to 1"},
        {{"--autoplay", "--levels", "0"}, 2, "--levels needs a whole number of at least 1"},
        // Three wins cannot fit in 5 s of play.
        {{"--autoplay", "--levels", "3", "--seconds", "5"}, 3, "autoplay won 0 of 3 levels before the run's limit"},
    };
    for (const Case& c : cases) {
        RunResult run = RunSeekling(dir.path, Args("data", c.args));
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// In a window the screenshot is of the last frame drawn, whatever ends the run: here the
// player's last win (before, only a run that reached its frame limit wrote one, and a run
// that ended otherwise said nothing and exited 0).
TEST_F(SeeklingRun, AWindowRunWritesItsScreenshotWhenThePlayerIsDone) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_FAIL() << "xvfb-run is missing (scripts/setup installs it)";
    const std::filesystem::path shot = dir.path / "last.png";
    std::vector<std::string> args = Args("data", {"--autoplay", "--levels", "1", "--seed", "4", "--screenshot", shot.string()});
    args.erase(args.begin());  // "--headless"
    std::string command = "xvfb-run -a -s '-screen 0 540x960x24' '" + SeeklingPath() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + (dir.path / "window.out").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir.path / "window.out");
    // A PNG of the window's size: the signature, then IHDR's width and height (big-endian).
    const std::string png = ReadFile(shot);
    ASSERT_GE(png.size(), 24u) << ReadFile(dir.path / "window.out");
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
}

}  // namespace
}  // namespace e2e

// The program given what it must refuse or survive: a second instance on the same data, a
// run length past any sane bound, a device for a settings file, a damaged store under
// --dump-prefs, a coin balance at the int maximum.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <fstream>
#include <memory>

#include "e2e_support.h"

namespace e2e {
namespace {

// Runs the real program against input it has to refuse or survive, and judges it from outside by
// its exit status, its stderr text and what is left on disk. The tests share one data directory
// under the fixture's temporary directory: the program is told of it through its arguments, while
// the tests open, damage or list it directly through `data`.
class HostileRun : public ServerTest {
protected:
    // Hides the base's two-argument form. The name given here has to match the directory in `data`
    // below, or the tests would inspect a place the program never used.
    std::vector<std::string> Args(std::vector<std::string> extra) const { return ServerTest::Args("data", extra); }
    std::filesystem::path data = dir.path / "data";
};

TEST_F(HostileRun, ASecondInstanceOnTheSameDataSaysSoAndExits2) {
    Seekling first(dir.path, Args({"--autoplay", "--seconds", "100000"}));
    // The second start must come after the first is known to be playing, or either could be the
    // one refused. The run length of 100000 s keeps the first from ending by itself meanwhile.
    ASSERT_TRUE(first.WaitForOutput([](const std::string& out) { return out.find("autoplay:") != std::string::npos; },
                                    std::chrono::seconds(60)));
    RunResult second = RunSeekling(dir.path, Args({"--autoplay", "--seconds", "5"}), std::chrono::seconds(30));
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    first.Kill();
    // The lock goes with the process, however it ended.
    RunResult after = RunSeekling(dir.path, Args({"--frames", "2"}), std::chrono::seconds(30));
    EXPECT_EQ(after.status, 0) << after.err;
}

TEST_F(HostileRun, BadArgumentsAndFilesEndWithStatus2AndAMessage) {
    // 1e20 is finite but past the bound, inf is no finite length, and /dev/zero never reaches an
    // end, so only a bounded read can refuse it.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--headless", "--data-dir", data.string(), "--seconds", "1e20"}, "--seconds needs a positive number of at most"},
        {{"--headless", "--data-dir", data.string(), "--seconds", "inf"}, "--seconds needs a positive number"},
        {{"--headless", "--data-dir", data.string(), "--settings", "/dev/zero"}, "is larger than 1024 KiB"},
    };
    for (const auto& c : cases) {
        RunResult run = RunSeekling(dir.path, c.args, std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST_F(HostileRun, DumpPrefsOnlyReadsAndReportsADamagedStore) {
    std::filesystem::create_directories(data);
    const std::filesystem::path store = data / "prefs.sqlite3";
    {
        TempDir scratch;
        RunResult none = RunSeekling(scratch.path, {"--dump-prefs", "--data-dir", data.string()});
        EXPECT_EQ(none.status, 0);
        // Parsing without exceptions turns bad output into a discarded value, which is unequal to
        // an empty object and so fails the check instead of throwing.
        EXPECT_EQ(Json::parse(none.out, nullptr, false), Json::object());
        EXPECT_FALSE(std::filesystem::exists(store)) << "reading created nothing";
    }
    const std::string junk = "not a store: someone's notes\n" + std::string(4000, 'x');
    { std::ofstream(store, std::ios::binary) << junk; }
    RunResult run = RunSeekling(dir.path, {"--dump-prefs", "--data-dir", data.string()});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("cannot read the preference store"), std::string::npos) << run.err;
    // An empty object here would make a damaged store look like a fresh one.
    EXPECT_EQ(run.out.find("{}"), std::string::npos);
    EXPECT_EQ(ReadFile(store), junk);
    for (const auto& e : std::filesystem::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();
}

TEST_F(HostileRun, ACoinBalanceAtTheIntMaximumSaturatesInsteadOfWrapping) {
    // This short run creates the store and its table, which the insert below needs.
    ASSERT_EQ(RunSeekling(dir.path, Args({"--frames", "2"})).status, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO prefs VALUES('coin', 0, 2147483647, NULL, NULL);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closed before the game starts, so that this connection cannot hold the file.
    sqlite3_close(db);
    RunResult run = RunSeekling(dir.path, Args({"--autoplay", "--levels", "1", "--seed", "4"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const Json prefs = DumpPrefs(data);
    EXPECT_EQ(prefs.value("coin", 0), INT_MAX);
    // Shows that a level was really won on top of the full balance; an unchanged coin value alone
    // would prove little.
    EXPECT_EQ(prefs.value("completeCount", -1), 1);
}

}  // namespace
}  // namespace e2e

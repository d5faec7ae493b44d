// The whole game, autoplaying against the development server on one data directory, is
// killed with SIGKILL at seeded random instants, over and over. After every kill the store
// must be sound and readable, progress must never go backwards, and the next start must
// boot.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

#include "e2e_support.h"

namespace e2e {
namespace {

constexpr int kKills = 50;
constexpr const char* kBootLine = "LoadConfig::";

// Counters that only ever grow: levels won, the highest unlocked level, boxes opened.
const std::vector<std::string> kGrowing = {"completeCount", "completeLevel", "theme_0_unlockec_level",
                                           "boxOpenedCount"};

std::vector<std::string> MovedAside(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dataDir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".bad-") != std::string::npos) out.push_back(name);
    }
    return out;
}

class KilledAtRandom : public ServerTest {};

TEST_F(KilledAtRandom, StoreStaysSoundProgressNeverGoesBackAndEveryStartBoots) {
    const std::filesystem::path data = dir.path / "data";
    const auto args = [&](unsigned seed) {
        return std::vector<std::string>{"--headless", "--data-dir", data.string(), "--settings", settings.string(),
                                        "--autoplay", "--levels", "50", "--seed", std::to_string(seed)};
    };

    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> delayMs(50, 1500);
    std::uniform_int_distribution<unsigned> gameSeed(1, 1000);
    std::map<std::string, int> high;
    bool tutorialDone = false;
    int beforeBoot = 0;

    for (int kill = 1; kill <= kKills; ++kill) {
        const int delay = delayMs(rng);
        bool booted = false;
        {
            Seekling run(dir.path, args(gameSeed(rng)));
            const auto start = std::chrono::steady_clock::now();
            (void)run.WaitForOutput(
                [&](const std::string&) {
                    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(delay);
                },
                std::chrono::seconds(30));
            // A 50-level run cannot end by itself this soon: an exit is a failed start.
            ASSERT_FALSE(run.Exited()) << "kill " << kill << ": the start ended by itself before "
                                       << delay << " ms:\n"
                                       << run.Output();
            run.Kill();
            booted = run.Output().find(kBootLine) != std::string::npos;
        }
        if (!booted) ++beforeBoot;
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay) + " ms");

        ASSERT_TRUE(std::filesystem::exists(data / "prefs.sqlite3"));
        EXPECT_EQ(SqliteIntegrity(data / "prefs.sqlite3"), "ok");
        const Json prefs = DumpPrefs(data);
        ASSERT_TRUE(prefs.is_object()) << "--dump-prefs failed or gave no JSON object";
        EXPECT_EQ(MovedAside(data), std::vector<std::string>{}) << "the store was found corrupt and moved aside";

        for (const std::string& key : kGrowing) {
            const int now = prefs.value(key, 0);
            EXPECT_GE(now, high[key]) << key << " went backwards";
            high[key] = std::max(high[key], now);
        }
        const int tutorial = prefs.value("tutorialFinished", 0);
        if (tutorialDone) {
            EXPECT_EQ(tutorial, 1) << "tutorialFinished went back to " << tutorial;
        }
        tutorialDone = tutorialDone || tutorial == 1;
        if (HasFatalFailure() || HasFailure()) break;
    }

    // The start after the last kill boots and plays.
    {
        Seekling last(dir.path, args(7));
        EXPECT_TRUE(last.WaitForOutput(
            [](const std::string& out) {
                return out.find(kBootLine) != std::string::npos && out.find("autoplay: ") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << last.Output();
        last.Kill();
    }
    // Figures for the record: how far the killed runs got between them.
    std::cout << "[ figures  ] " << kKills << " kills, " << beforeBoot << " before the boot line; completeCount "
              << high["completeCount"] << ", unlocked level " << high["theme_0_unlockec_level"] << ", boxes opened "
              << high["boxOpenedCount"] << ", tutorial finished " << tutorialDone << "\n";
    EXPECT_TRUE(tutorialDone) << "the killed runs never got past the tutorial: the kills tested little";
}

}  // namespace
}  // namespace e2e

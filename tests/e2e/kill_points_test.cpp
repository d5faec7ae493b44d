// The whole game, played carelessly against the development server on one data directory,
// kills itself (SIGKILL, --kill-at) at chosen moments: inside win sequences, stage-reward
// count-ups, losses and revivals, and at seeded frames of plain play. Each start plays on
// from what the one before left. Every run checks the game invariants after every frame
// (a chaos run ends with status 4 on a broken one), and when the runs are over the star
// ledger balances: the stars in the box plus those spent on opened boxes are the levels won.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "e2e_support.h"

namespace e2e {
namespace {

// Stars the box after k opened boxes needs: 3, then 5, 5, 5, repeating.
int SpentStars(int boxes) {
    static constexpr int kNeed[4] = {3, 5, 5, 5};
    int spent = 0;
    for (int k = 0; k < boxes; ++k) spent += kNeed[k % 4];
    return spent;
}

class KillPoints : public ServerTest {};

TEST_F(KillPoints, KilledAtEveryKindOfMomentTheGamePlaysOnWithItsLedgersWhole) {
    const std::filesystem::path data = dir.path / "data";

    // Frames are 1/60 s. The win: banner at 1.7 s, dialog at 5.7 s, star lands at 8.5 s.
    // The stage reward: its claim is tapped a frame or two after the press line, the count-up
    // runs about 1.3 s. A loss: the lose dialog 0.6 s later; a continue starts a video.
    std::vector<std::string> points = {
        "autoplay: level won+1",          "autoplay: level won+60",  "autoplay: level won+200",
        "autoplay: level won+345",        "autoplay: level won+420", "autoplay: level won+505",
        "autoplay: press stage reward+2", "autoplay: press stage reward+30",
        "autoplay: press stage reward+90", "Lose ......+10",         "Lose ......+45",
        "btnContinue+2",                  "btnContinue+40",          "autoplay: chaos back+1",
    };
    std::mt19937 rng(20261224);
    for (int i = 0; i < 6; ++i) points.push_back(std::to_string(std::uniform_int_distribution<int>(300, 9000)(rng)));

    int killed = 0;
    unsigned seed = 100;
    for (const std::string& point : points) {
        SCOPED_TRACE("kill at " + point);
        RunResult r = RunSeekling(dir.path,
                                  {"--headless", "--data-dir", data.string(), "--settings", settings.string(),
                                   "--autoplay", "--chaos", "0.2", "--levels", "2", "--seed", std::to_string(++seed),
                                   "--kill-at", point},
                                  std::chrono::seconds(180));
        ASSERT_FALSE(r.timedOut);
        // Killed (-1), or the moment did not come before the two levels were won (0).
        ASSERT_TRUE(r.status == -1 || r.status == 0) << "status " << r.status << "\n" << r.err;
        if (r.status == -1) ++killed;
        const Json prefs = DumpPrefs(data);
        ASSERT_TRUE(prefs.is_object());
        const int won = prefs.value("completeCount", 0);
        EXPECT_EQ(prefs.value("star", 0) + SpentStars(prefs.value("boxOpenedCount", 0)), won)
            << "star " << prefs.value("star", 0) << ", boxes " << prefs.value("boxOpenedCount", 0);
        if (HasFailure()) break;
    }
    // The last start plays two whole levels, still checking every frame.
    RunResult last = RunSeekling(dir.path,
                                 {"--headless", "--data-dir", data.string(), "--settings", settings.string(),
                                  "--autoplay", "--chaos", "0.2", "--levels", "2", "--seed", "7"},
                                 std::chrono::seconds(180));
    EXPECT_EQ(last.status, 0) << last.err;
    const Json prefs = DumpPrefs(data);
    const int won = prefs.value("completeCount", 0);
    EXPECT_EQ(prefs.value("star", 0) + SpentStars(prefs.value("boxOpenedCount", 0)), won);
    std::cout << "[ figures  ] " << points.size() << " kill points, " << killed << " reached; levels won " << won
              << "\n";
    EXPECT_GE(killed, static_cast<int>(points.size()) * 2 / 3) << "most kill points were never reached";
}

}  // namespace
}  // namespace e2e

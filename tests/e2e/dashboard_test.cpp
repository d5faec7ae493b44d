// The level dashboard fed live by the real game: two autoplayed players, one careful and one
// who misses half of its taps, against the development server; /api/figures must tell what
// they did, from records as the game really sends and times them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "e2e_support.h"

namespace e2e {
namespace {

class DashboardFromAutoplay : public ServerTest {};

TEST_F(DashboardFromAutoplay, FiguresTellWhatTwoPlayersDid) {
    struct Player {
        const char* seed;
        const char* missRate;
        const char* seconds;
    };
    for (const Player& p : {Player{"21", "0.05", "3000"}, Player{"22", "0.5", "900"}}) {
        RunResult run = RunSeekling(dir.path, {"--headless", "--autoplay", "--levels", "2", "--seed", p.seed,
                                               "--miss-rate", p.missRate, "--seconds", p.seconds, "--data-dir",
                                               (dir.path / p.seed).string(), "--settings", settings.string()});
        ASSERT_FALSE(run.timedOut) << p.seed;
    }
    // Requests still in flight when a run ends may land a little later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(30, 0);
    auto res = client.Get("/api/figures");
    ASSERT_TRUE(res && res->status == 200);
    const Json f = Json::parse(res->body);
    ASSERT_FALSE(f["funnel"].empty());
    const Json& one = f["funnel"][0];
    EXPECT_EQ(one["level"], 1);
    EXPECT_EQ(one["started"], 2);
    EXPECT_GE(one["won"].get<int>(), 1);  // the careful player wins level 1
    EXPECT_EQ(f["sessions"]["players"], 2);

    const Json& d = f["difficulty"][0];
    EXPECT_GT(d["finds"].get<int>(), 0);
    EXPECT_GT(d["misses"].get<int>(), 0);
    // Every win was timed and paired with the won bout of its last group.
    EXPECT_EQ(d["timeToWin"]["n"], one["wins"]);
    EXPECT_EQ(d["heartsAtWin"]["n"], one["wins"]);
    EXPECT_GE(d["heartsAtWin"]["min"].get<double>(), 1);
    // Items of level 1 were found, each by at most the two players.
    int items = 0;
    for (const auto& item : f["items"]) {
        if (item["level"] != 1) continue;
        ++items;
        EXPECT_LE(item["players"].get<int>(), 2) << item["item"];
    }
    EXPECT_GT(items, 0);

    // The page shows it too.
    auto page = client.Get("/");
    ASSERT_TRUE(page && page->status == 200);
    EXPECT_NE(page->body.find("<tr data-level=\"1\"><td>level 1</td><td>2 "), std::string::npos);
}

}  // namespace
}  // namespace e2e

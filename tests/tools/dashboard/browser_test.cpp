// The level dashboard in a real browser: Debian's chromium, headless, loads the page of a
// server filled with a recorded autoplay run and the DOM it ends with is checked against
// figures counted straight from the fixture's records.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "dashboard_fixture.h"

namespace sk::devserver::test {
namespace {

[[nodiscard]] std::string Chromium() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "";
}

// Runs chromium headless on `url` with `extra` flags; returns what it printed on stdout.
[[nodiscard]] std::string RunChromium(const std::filesystem::path& profile, const std::string& url,
                                      const std::string& extra) {
    // root (as in CI) needs --no-sandbox; the other flags keep the browser's own traffic
    // (updates, sync, autofill queries about the page's form) out of the net log's picture.
    const std::string command =
        "timeout -k 5 120 " + Chromium() + " --headless=new --no-sandbox --disable-gpu --no-first-run "
        "--no-default-browser-check --disable-background-networking --disable-component-update --disable-sync "
        "--disable-extensions --disable-default-apps --disable-breakpad --metrics-recording-only "
        "--disable-features=AutofillServerCommunication,OptimizationHints,Translate,MediaRouter "
        "--hide-scrollbars --disable-dev-shm-usage --user-data-dir=" + profile.string() + " " + extra + " '" + url + "' 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// The URLs of the requests a page of `site` made (or that were made for it), from chromium's
// net log. The browser's own service requests (updates, sign-in, spelling) are not the
// page's: they carry no page type and an isolation key of another site.
[[nodiscard]] std::vector<std::string> PageRequests(const std::filesystem::path& netLog, const std::string& site) {
    const auto log = nlohmann::json::parse(ReadText(netLog), nullptr, false);
    if (log.is_discarded() || !log.contains("events")) return {};
    const int startJob = log["constants"]["logEventTypes"].value("URL_REQUEST_START_JOB", -1);
    std::vector<std::string> urls;
    for (const auto& e : log["events"]) {
        if (e.value("type", -2) != startJob || !e.contains("params")) continue;
        const auto& p = e["params"];
        const std::string url = p.value("url", ""), type = p.value("request_type", "");
        const std::string key = p.value("network_isolation_key", "");
        if (url.empty()) continue;
        if (type != "other" || key.find(site) != std::string::npos || url.rfind(site, 0) == 0) urls.push_back(url);
    }
    return urls;
}

// The text of every cell of the table row `<tr data-level="N">` inside the element with `id`.
[[nodiscard]] std::vector<std::string> RowCells(const std::string& dom, const std::string& id, int level) {
    const auto table = dom.find("id=\"" + id + "\"");
    if (table == std::string::npos) return {};
    const auto row = dom.find("<tr data-level=\"" + std::to_string(level) + "\"", table);
    if (row == std::string::npos) return {};
    const std::string html = dom.substr(row, dom.find("</tr>", row) - row);
    std::vector<std::string> cells;
    static const std::regex cell("<td[^>]*>(.*?)</td>");
    static const std::regex tag("<[^>]*>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back(std::regex_replace((*it)[1].str(), tag, ""));
    return cells;
}

class DashboardBrowser : public DashboardServer {
protected:
    void SetUp() override {
        if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (bash scripts/setup installs it)";
        DashboardServer::SetUp();
    }
    [[nodiscard]] std::string Url(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(server->Port()) + target;
    }
};

TEST_F(DashboardBrowser, ShowsTheFixturesFunnelDifficultyAndRecords) {
    FixtureCounts expected = CountFixture(Fixture());
    ASSERT_GE(expected.started.size(), 2u) << "the fixture should cover several levels";
    const std::string hostileId = std::to_string(PostHostileFeedback());

    const std::filesystem::path shots = std::filesystem::path(SK_BINARY_DIR) / "dashboard";
    std::filesystem::create_directories(shots);
    const std::filesystem::path netLog = dir.path / "net-log.json";
    const std::string dom = RunChromium(dir.path / "profile", Url("/"),
                                        "--virtual-time-budget=5000 --log-net-log=" + netLog.string() +
                                            " --dump-dom");
    ASSERT_NE(dom.find("id=\"funnel-table\""), std::string::npos) << dom.substr(0, 2000);

    for (const auto& [level, players] : expected.started) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto funnel = RowCells(dom, "funnel-table", level);
        ASSERT_GE(funnel.size(), 8u);
        EXPECT_EQ(funnel[1].substr(0, funnel[1].find(' ')), std::to_string(players.size()));
        EXPECT_EQ(funnel[2].substr(0, funnel[2].find(' ')), std::to_string(expected.won[level].size()));
        EXPECT_EQ(funnel[3].substr(0, funnel[3].find(' ')), std::to_string(expected.lost[level].size()));

        const auto difficulty = RowCells(dom, "difficulty-table", level);
        ASSERT_GE(difficulty.size(), 14u);
        const auto& taps = expected.taps[level];
        char missesPerFind[32];
        std::snprintf(missesPerFind, sizeof missesPerFind, "%.2f",
                      static_cast<double>(taps.second) / static_cast<double>(taps.first));
        EXPECT_EQ(difficulty[7], missesPerFind);
        EXPECT_EQ(difficulty[8], std::to_string(taps.first));
        EXPECT_EQ(difficulty[9], std::to_string(taps.second));
        EXPECT_EQ(difficulty[10], std::to_string(expected.hints[level]));
    }
    // The players who miss half of their taps lose: a level they lose is marked hard.
    EXPECT_NE(dom.find("class=\"tag\">hard</span>"), std::string::npos);

    // The hostile feedback stays text: no element of it exists, its text shows escaped.
    EXPECT_EQ(dom.find("<script>document.title"), std::string::npos);
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
    EXPECT_NE(dom.find("&lt;script&gt;document.title='pwned'&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(dom.find("<title>Seekling level dashboard</title>"), std::string::npos);

    // Every request the page made went to this server, and the page's own script did run.
    const std::vector<std::string> requests = PageRequests(netLog, "http://127.0.0.1");
    ASSERT_FALSE(requests.empty()) << "chromium wrote no net log with the page's requests";
    EXPECT_NE(std::find(requests.begin(), requests.end(), Url("/dashboard.js")), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), Url("/api/health")), requests.end());
    for (const auto& r : requests) EXPECT_EQ(r.rfind(Url("/"), 0), 0u) << "a request left the machine: " << r;

    // A record's detail page shows the record's own fields.
    const std::string detail = RunChromium(dir.path / "profile", Url("/record/" + std::to_string(expected.firstBoutId)),
                                           "--dump-dom");
    EXPECT_NE(detail.find("Record " + std::to_string(expected.firstBoutId)), std::string::npos);
    EXPECT_NE(detail.find("\"chapterName\": \"" + expected.firstBoutChapter + "\""), std::string::npos)
        << detail.substr(0, 3000);
    const std::string hostileDetail = RunChromium(dir.path / "profile", Url("/record/" + hostileId), "--dump-dom");
    EXPECT_EQ(hostileDetail.find("<script>document.title"), std::string::npos);
    EXPECT_NE(hostileDetail.find("<title>Record " + hostileId + "</title>"), std::string::npos);

    // For people to look at: build/<preset>/dashboard/dashboard.png.
    const std::filesystem::path shot = shots / "dashboard.png";
    std::filesystem::remove(shot);
    (void)RunChromium(dir.path / "profile", Url("/"),
                      "--window-size=1440,2500 --virtual-time-budget=3000 --screenshot=" + shot.string());
    EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0, 10000u) << shot;
}

TEST_F(DashboardBrowser, SavedReportOpensOfflineWithTheSameFigures) {
    const std::filesystem::path report = std::filesystem::path(SK_BINARY_DIR) / "dashboard" / "report.html";
    std::filesystem::create_directories(report.parent_path());
    StopServer();  // the report reads the database on its own, as the command line does
    const std::string command = std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver --db " +
                                DbFile().string() + " --report " + report.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string html = ReadText(report);
    EXPECT_EQ(html.find("src="), std::string::npos) << "the report loads nothing";
    EXPECT_EQ(html.find("<script"), std::string::npos);

    const std::filesystem::path netLog = dir.path / "report-net-log.json";
    const std::string dom = RunChromium(dir.path / "profile", "file://" + report.string(),
                                        "--log-net-log=" + netLog.string() + " --dump-dom");
    FixtureCounts expected = CountFixture(Fixture());
    for (const auto& [level, players] : expected.started) {
        const auto funnel = RowCells(dom, "funnel-table", level);
        ASSERT_GE(funnel.size(), 2u) << "level " << level;
        EXPECT_EQ(funnel[1].substr(0, funnel[1].find(' ')), std::to_string(players.size()));
    }
    const std::vector<std::string> requests = PageRequests(netLog, "file://");
    for (const auto& r : requests) EXPECT_EQ(r.rfind("file://", 0), 0u) << "the offline report asked for " << r;
}

using DashboardLive = ServerTest;

// The open page shows records that arrive after it loaded: once it has polled the server,
// a level start is posted, and the page's funnel must come to count it.
TEST_F(DashboardLive, PageUpdatesWithoutReloadAsRecordsArrive) {
    if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (bash scripts/setup installs it)";
    const auto start = [&](const std::string& device) {
        const Json body{{"deviceNo", device}, {"clickTime", "2026-3-1 10:0:0"}, {"eventValue", "1-1"},
                        {"menuName", "游戏关卡开始"}};
        return Post("/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd", body.dump());
    };
    ASSERT_EQ(start("first"), 200);
    std::atomic<bool> posted{false};
    std::thread poster;
    // Posted from a thread of its own: the log sink runs under the server's log lock.
    server->SetRequestLog([&](std::string_view line) {
        if (line.find("GET /api/health") == std::string_view::npos || posted.exchange(true)) return;
        poster = std::thread([&] { EXPECT_EQ(start("second"), 200); });
    });
    // Virtual time waits for the network, so the page polls many times in little wall time.
    const std::string dom = RunChromium(dir.path / "profile", "http://127.0.0.1:" + std::to_string(server->Port()) + "/",
                                        "--virtual-time-budget=60000 --dump-dom");
    server->SetRequestLog(nullptr);  // takes the log lock: the sink is done with `poster`
    if (poster.joinable()) poster.join();
    ASSERT_TRUE(posted) << "the page never polled /api/health";
    const auto funnel = RowCells(dom, "funnel-table", 1);
    ASSERT_GE(funnel.size(), 2u) << dom.substr(0, 2000);
    EXPECT_EQ(funnel[1].substr(0, funnel[1].find(' ')), "2");
    EXPECT_NE(dom.find("data-last-id=\"2\""), std::string::npos);
}

}  // namespace
}  // namespace sk::devserver::test

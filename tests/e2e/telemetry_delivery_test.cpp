// Telemetry that loses nothing: the game log and the event-server records reach a slow
// server in full, records kept on the device survive a kill and go out at the next start,
// and a seeded headless run repeats exactly (its durations follow the simulated frames).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Takes the game's posts on loopback: the game log after `logDelay`, or refuses it with 503
// while `refuseLog` is set; event-server records at once; no geolocation.
class CaptureServer {
public:
    CaptureServer() {
        server_.Post("/log", [this](const httplib::Request& req, httplib::Response& res) {
            if (refuseLog) {
                res.status = 503;
                return;
            }
            std::this_thread::sleep_for(logDelay.load());
            std::lock_guard lock(mu_);
            log_.push_back(req.body);
            res.set_content("{}", "application/json");
        });
        server_.Post(R"(/event/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu_);
            events_.push_back(req.body);
            res.set_content("{}", "application/json");
        });
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~CaptureServer() {
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] std::filesystem::path WriteSettings(const std::filesystem::path& dir) const {
        const std::string base = "http://127.0.0.1:" + std::to_string(port_);
        const Json s{{"eventServerUrl", base + "/event"}, {"logServerUrl", base + "/log"},
                     {"geolocationUrl", base + "/geo"}, {"contentUrl", ""}};
        const std::filesystem::path path = dir / "settings.json";
        std::ofstream(path) << s.dump(2);
        return path;
    }
    [[nodiscard]] std::vector<std::string> Log() const {
        std::lock_guard lock(mu_);
        return log_;
    }
    [[nodiscard]] size_t Events() const {
        std::lock_guard lock(mu_);
        return events_.size();
    }
    // Every body taken, game log and event-server records together.
    [[nodiscard]] std::vector<std::string> All() const {
        std::lock_guard lock(mu_);
        std::vector<std::string> all = log_;
        all.insert(all.end(), events_.begin(), events_.end());
        return all;
    }

    std::atomic<std::chrono::milliseconds> logDelay{0ms};
    std::atomic<bool> refuseLog{false};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mu_;
    std::vector<std::string> log_, events_;
};

// The bodies waiting in a data directory's outbox.
std::vector<std::string> Waiting(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dataDir / "outbox.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT body FROM outbox ORDER BY id", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out.emplace_back(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                                 static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

std::string EventType(const std::string& body) {
    const Json j = Json::parse(body, nullptr, false);
    return j.is_object() && j.contains("MyGameEvent") ? j["MyGameEvent"].value("MyEventType", "") : "";
}

// Record kinds and how many of each.
std::map<std::string, int> Kinds(const std::vector<std::string>& bodies) {
    std::map<std::string, int> n;
    for (const std::string& b : bodies) ++n[EventType(b)];
    return n;
}

class TelemetryDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = MissingForRuns(); !why.empty()) GTEST_SKIP() << why;
    }
    std::vector<std::string> Args(const std::filesystem::path& settings, const std::string& data,
                                  std::vector<std::string> extra) const {
        std::vector<std::string> a{"--headless", "--data-dir", (dir.path / data).string(), "--settings",
                                   settings.string()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // Short starts until nothing waits in the outbox; false when it still holds records after
    // `starts`. Their output is added to `out`.
    bool StartUntilDelivered(const std::filesystem::path& settings, const std::string& data, int starts,
                             std::string* out = nullptr) {
        for (int i = 0; i < starts; ++i) {
            if (Waiting(dir.path / data).empty()) return true;
            RunResult r = RunSeekling(dir.path, Args(settings, data, {"--seconds", "1"}));
            if (out) *out += r.out;
            if (r.status != 0) return false;
        }
        return Waiting(dir.path / data).empty();
    }
    TempDir dir;
};

TEST_F(TelemetryDelivery, ASlowLogServerGetsEveryRecordOfARun) {
    CaptureServer slow;
    slow.logDelay = 300ms;
    const auto settings = slow.WriteSettings(dir.path);
    RunResult run = RunSeekling(dir.path, Args(settings, "data", {"--autoplay", "--levels", "2", "--seed", "4",
                                                                  "--miss-rate", "0.2"}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    // A headless run plays far faster than 0.3 s an answer: what is left when it ends waits for
    // the next starts (how much is left depends on the machine's speed).
    ASSERT_TRUE(StartUntilDelivered(settings, "data", 12, &out)) << Waiting(dir.path / "data").size()
                                                                  << " still waiting";
    // Every record the game made (it names each one in its log) reached the server.
    std::map<std::string, int> made;
    static const std::regex line(R"(LogManager: (\w+) record, \d+ bytes)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        ++made[(*it)[1]];
    ASSERT_GT(made["GameItemClick"], 10);
    EXPECT_EQ(Kinds(slow.Log()), made);
    EXPECT_GT(slow.Events(), 0u);
}

TEST_F(TelemetryDelivery, ARunKilledMidLevelLosesNoStoredRecord) {
    CaptureServer server;
    server.refuseLog = true;
    const auto settings = server.WriteSettings(dir.path);
    RunResult killed = RunSeekling(dir.path, Args(settings, "data", {"--autoplay", "--miss-rate", "0.1", "--seed", "9",
                                                                     "--kill-at", "autoplay: tap item 2_+0"}));
    ASSERT_EQ(killed.status, -1) << "the run should end by its kill";
    const std::vector<std::string> kept = Waiting(dir.path / "data");
    ASSERT_GT(kept.size(), 5u) << "a refused log keeps its records on the device";

    server.refuseLog = false;
    ASSERT_TRUE(StartUntilDelivered(settings, "data", 6));
    const std::vector<std::string> got = server.All();
    for (const std::string& body : kept)
        EXPECT_NE(std::find(got.begin(), got.end(), body), got.end()) << "lost: " << body;
}

// Durations follow the simulated frames: two runs of one seed send the same analytics, and
// the interstitial's cool-down ends in game time, so it shows from the third win.
TEST_F(TelemetryDelivery, ASeededHeadlessRunRepeatsExactly) {
    CaptureServer server;
    const auto settings = server.WriteSettings(dir.path);
    std::vector<std::vector<std::string>> runs;
    for (const char* data : {"one", "two"}) {
        RunResult r = RunSeekling(dir.path, Args(settings, data, {"--autoplay", "--levels", "5", "--seed", "11"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // Behind each full-screen ad the game stands still: no move of the player, no level
        // won, no dialog's sound, until the ad has closed.
        int covered = 0;
        for (size_t from = 0; (from = r.out.find("game paused behind a full-screen ad", from)) != std::string::npos;) {
            const size_t to = r.out.find("game resumed after a full-screen ad", from);
            ASSERT_NE(to, std::string::npos);
            const std::string span = r.out.substr(from, to - from);
            EXPECT_EQ(span.find("autoplay: "), std::string::npos) << span;
            EXPECT_EQ(span.find("level won"), std::string::npos) << span;
            ++covered;
            from = to;
        }
        EXPECT_GE(covered, 2) << "a rewarded video and interstitials in five levels";
        std::vector<std::string> names;
        for (const std::string& line : [&] {
                 std::vector<std::string> lines;
                 std::istringstream in(ReadFile(dir.path / data / "records/analytics.jsonl"));
                 for (std::string l; std::getline(in, l);) lines.push_back(l);
                 return lines;
             }()) {
            const Json j = Json::parse(line, nullptr, false);
            if (j.is_object()) names.push_back(j.value("name", ""));
        }
        runs.push_back(names);
    }
    EXPECT_EQ(runs[0], runs[1]);
    const auto& names = runs[0];
    const auto third = std::find(names.begin(), names.end(), "Complete_Level_3");
    const auto shown = std::find(names.begin(), names.end(), "interstitial_succesfulShow");
    ASSERT_NE(third, names.end());
    ASSERT_NE(shown, names.end()) << "an interstitial shows in five levels";
    EXPECT_GT(shown - names.begin(), third - names.begin());
}

}  // namespace
}  // namespace e2e

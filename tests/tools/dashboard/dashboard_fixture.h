#pragma once
// A development server filled with the recorded autoplay run (fixture/autoplay.jsonl.gz, made by
// scripts/record-dashboard-fixture) and a few opinions written by hand in the game's record
// shapes (fixture/playtest_opinions.jsonl: the autoplayer closes the rating dialog and never
// sends feedback), and a few figures counted straight from the records.
#include <zlib.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/devserver/server_fixture.h"

namespace sk::devserver::test {

struct FixtureRecord {
    std::string path, contentType, body;
};

[[nodiscard]] inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The whole of a file, gunzipped when it is gzip data (plain text passes through).
[[nodiscard]] inline std::string ReadMaybeGzip(const std::filesystem::path& file) {
    std::string out;
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) return out;
    char buffer[65536];
    for (int n = 0; (n = gzread(in, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    gzclose(in);
    return out;
}

[[nodiscard]] inline const std::vector<FixtureRecord>& Fixture() {
    static const std::vector<FixtureRecord> records = [] {
        std::vector<FixtureRecord> out;
        for (const char* name : {"autoplay.jsonl.gz", "playtest_opinions.jsonl"}) {
            std::istringstream lines(
                ReadMaybeGzip(std::filesystem::path(SK_SOURCE_DIR) / "tests/tools/dashboard/fixture" / name));
            for (std::string line; std::getline(lines, line);) {
                if (line.empty()) continue;
                const auto j = Json::parse(line);
                out.push_back({j["path"], j["contentType"], j["body"]});
            }
        }
        if (out.size() < 100) ADD_FAILURE() << "the dashboard fixture did not load (" << out.size() << " records)";
        return out;
    }();
    return records;
}

// Counted per level from the raw records, the way a person would with a query.
struct FixtureCounts {
    std::map<int, std::set<std::string>> started, won, lost;  // device numbers
    std::map<int, std::pair<int, int>> taps;                  // game-log finds, misses
    std::map<int, int> hints;
    std::int64_t firstBoutId = 0;
    std::string firstBoutChapter;
};

[[nodiscard]] inline FixtureCounts CountFixture(const std::vector<FixtureRecord>& records) {
    FixtureCounts c;
    std::int64_t id = 0;
    for (const auto& r : records) {
        ++id;
        const auto body = Json::parse(r.body, nullptr, false);
        if (!body.is_object()) continue;
        if (r.path.ends_with("MenuEventAdd")) {
            const std::string value = body.value("eventValue", "");
            const int level = std::atoi(value.c_str());
            const std::string name = body.value("menuName", "");
            const std::string device = body.value("deviceNo", "");
            if (name == "游戏关卡开始") c.started[level].insert(device);
            if (name == "游戏大关完成") c.won[level].insert(device);
            if (name == "游戏生命耗尽") c.lost[level].insert(device);
            if (name == "使用放大镜道具") ++c.hints[level];
        } else if (r.path.ends_with("BoutLogAdd") && c.firstBoutId == 0) {
            c.firstBoutId = id;
            c.firstBoutChapter = body.value("chapterName", "");
        } else if (r.path == "/log" && body["MyGameEvent"]["MyEventType"] == "GameItemClick") {
            const Json& args = body["MyGameEvent"]["ArgDict"];
            auto& [finds, misses] = c.taps[args["LevelId"].get<int>()];
            (args["ValidItem"] == "11" ? finds : misses) += 1;
        }
    }
    return c;
}

class DashboardServer : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        for (const auto& r : Fixture()) ASSERT_EQ(Post(r.path, r.body, r.contentType.c_str()), 200) << r.path;
    }

    // A feedback record whose texts are markup and script; returns its id.
    [[nodiscard]] std::int64_t PostHostileFeedback() const {
        const Json body{{"appPlatform", "Android"},
                        {"deviceNo", "</td><script>document.title='pwned'</script>"},
                        {"gameVersion", "1.0.0"},
                        {"contactInformation", "<img src=\"x\" onerror=\"document.title='pwned'\">"},
                        {"feedbackContent", "<script>document.title='pwned'</script>"},
                        {"feedbackTime", "2026-1-1 0:0:0"},
                        {"upTime", "2026-1-1 0:0:0"}};
        auto res = Client().Post("/event/kavrol/BrivelloquandemyFeedbackInfo/BrivelloquandemyFeedbackInfoAdd",
                                 body.dump(), "application/json");
        EXPECT_TRUE(res && res->status == 200);
        return res ? Json::parse(res->body).value("id", std::int64_t{0}) : 0;
    }
};

}  // namespace sk::devserver::test

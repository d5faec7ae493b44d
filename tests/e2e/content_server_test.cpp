// The development server as the content server: a bundle without most levels (as a studio
// ships when it adds levels from the server) against a server that has them all, a server
// that is down, one that comes back, one whose catalogue changes, and a small cache budget.
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kLevels = "Assets/Prefabs/Levels/CleanUp/";
const std::string kCatalogue = "Assets/Resources_moved/ConfigNew_remote.prefab";

// Level files of a psb past 1 (level 1 and the tutorial stay bundled).
bool LaterLevel(const std::string& rel) {
    static const std::regex level(R"(Assets/Prefabs/Levels/CleanUp/level_cleanup_(\d+)(\.prefab|/.*))");
    std::smatch m;
    return std::regex_match(rel, m, level) && std::stoi(m[1]) > 1;
}

int Wins(const std::string& out) { return CountOf(out, "autoplay: level won ("); }

// What the autoplayer saw and did, frame by frame in game time: every tap with its place.
std::vector<std::string> PlayerLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("autoplay: ") && line.find("nothing to do") == std::string::npos) lines.push_back(line);
    return lines;
}

struct CacheState {
    uint64_t indexedBytes = 0;
    bool consistent = true;  // every indexed file there at its size, nothing else, no temporaries
    std::string problem;
};

CacheState ReadCache(const std::filesystem::path& data) {
    CacheState s;
    Json index = Json::parse(ReadFile(data / "cache-index.json"), nullptr, false);
    if (!index.is_object() || !index["files"].is_object()) {
        s.consistent = false;
        s.problem = "no readable index";
        return s;
    }
    size_t onDisk = 0;
    if (std::filesystem::exists(data / "cache"))
        for (const auto& e : std::filesystem::recursive_directory_iterator(data / "cache"))
            if (e.is_regular_file()) {
                ++onDisk;
                const std::string rel = std::filesystem::relative(e.path(), data / "cache").generic_string();
                if (!index["files"].contains(rel)) {
                    s.consistent = false;
                    s.problem += "unindexed " + rel + "; ";
                }
            }
    for (const auto& [address, f] : index["files"].items()) {
        s.indexedBytes += f["size"].get<uint64_t>();
        std::error_code ec;
        if (std::filesystem::file_size(data / "cache" / address, ec) != f["size"].get<uint64_t>() || ec) {
            s.consistent = false;
            s.problem += "size of " + address + "; ";
        }
    }
    if (onDisk != index["files"].size()) s.consistent = false;
    return s;
}

class ContentServerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bundle = dir.path / "bundle";
        MirrorContent(bundle, LaterLevel);
        // The server serves real files (it refuses symbolic links that lead out of its root):
        // the levels as hard links where they can be, the catalogue as a copy a test may edit.
        served = dir.path / "served";
        MirrorContent(
            served, [](const std::string& rel) { return rel != kCatalogue && !LaterLevel(rel); },
            [](const std::string& rel) { return rel == kCatalogue; }, true);
        std::filesystem::create_directories(dir.path / "content-db");
        content = std::make_unique<DevServer>(dir.path / "content-db", served);
        ASSERT_GT(content->port(), 0) << content->error();
    }
    // Settings in their own folder `name`, with the content server at `port`.
    std::filesystem::path Settings(const std::string& name, int port, Json extra = Json::object()) const {
        std::filesystem::create_directories(dir.path / name);
        extra["contentUrl"] = "http://127.0.0.1:" + std::to_string(port) + "/content";
        return server->WriteSettings(dir.path / name, extra);
    }
    std::vector<std::string> Run(const std::string& data, const std::filesystem::path& settingsFile, int levels,
                                 bool thin = true) const {
        std::vector<std::string> args{"--headless", "--autoplay", "--levels", std::to_string(levels), "--seed", "3",
                                      "--data-dir", (dir.path / data).string(), "--settings", settingsFile.string()};
        if (thin) args.insert(args.end(), {"--content", bundle.string()});
        return args;
    }
    std::filesystem::path Cached(const std::string& data, const std::string& address) const {
        return dir.path / data / "cache" / address;
    }

    std::filesystem::path bundle, served;
    std::unique_ptr<DevServer> content;
};

TEST_F(ContentServerTest, AFreshInstallOnlinePlaysServedLevelsAsItPlaysBundledOnes) {
    const RunResult online = RunSeekling(dir.path, Run("online", Settings("s1", content->port()), 3), 300s);
    ASSERT_EQ(online.status, 0) << online.err << online.out.substr(online.out.size() > 3000 ? online.out.size() - 3000 : 0);
    EXPECT_EQ(Wins(online.out), 3);
    EXPECT_NE(online.out.find("ConfigNew load success"), std::string::npos);
    for (const std::string& f : {kCatalogue, kLevels + "level_cleanup_2.prefab", kLevels + "level_cleanup_3/picture.jpg",
                                 kLevels + "level_cleanup_3/items.png", kLevels + "level_cleanup_4.prefab"})
        EXPECT_TRUE(std::filesystem::exists(Cached("online", f))) << f;
    EXPECT_FALSE(std::filesystem::exists(Cached("online", kLevels + "level_cleanup_1.prefab")));  // bundled
    Json index = Json::parse(ReadFile(dir.path / "online" / "cache-index.json"));
    EXPECT_FALSE(index["files"][kLevels + "level_cleanup_2.prefab"]["changing"].get<bool>());
    EXPECT_TRUE(index["files"][kCatalogue]["changing"].get<bool>());
    EXPECT_EQ(index["files"][kLevels + "level_cleanup_2/picture.jpg"]["group"], kLevels + "level_cleanup_2.prefab");

    // The same seed with everything bundled: the server's downloads did not change the game.
    const RunResult bundled = RunSeekling(dir.path, Run("bundled", Settings("s2", content->port()), 3, false), 300s);
    ASSERT_EQ(bundled.status, 0) << bundled.err;
    EXPECT_GT(PlayerLines(online.out).size(), 20u);
    EXPECT_EQ(PlayerLines(online.out), PlayerLines(bundled.out));
    const Json a = DumpPrefs(dir.path / "online"), b = DumpPrefs(dir.path / "bundled");
    for (const char* key : {"coin", "completeCount", "levelUnlocked", "starCount"})
        EXPECT_EQ(a.value(key, Json()), b.value(key, Json())) << key;
}

TEST_F(ContentServerTest, AFreshInstallWithTheServerDownStartsFromTheBundle) {
    const int dead = content->port();
    content->Kill();
    // The whole bundle: every level plays.
    const RunResult full = RunSeekling(dir.path, Run("full", Settings("s1", dead), 2, false), 300s);
    ASSERT_EQ(full.status, 0) << full.err << full.out.substr(full.out.size() > 3000 ? full.out.size() - 3000 : 0);
    EXPECT_EQ(Wins(full.out), 2);
    EXPECT_NE(full.out.find("ConfigNew load failed"), std::string::npos);  // the built-in catalogue served

    // A bundle without level 2: level 1 is won, level 2 cannot be had and says so.
    std::vector<std::string> args = Run("thin", Settings("s2", dead), 2);
    args.insert(args.end(), {"--seconds", "900"});
    const RunResult thin = RunSeekling(dir.path, args, 300s);
    EXPECT_EQ(thin.status, 3) << thin.err;
    EXPECT_EQ(Wins(thin.out), 1);
    EXPECT_GE(CountOf(thin.out, "Load scene failed"), 1);
    EXPECT_NE(thin.out.find("no connection"), std::string::npos);
}

// A run that loses its server part-way, then gets it back: the notice comes for what is not
// cached, what is cached still plays, Play works again without a restart, and the cache is
// whole whatever the moment of the kill.
TEST_F(ContentServerTest, AServerThatDiesMidRunAndComesBack) {
    const int port = content->port();
    std::vector<std::string> args = Run("data", Settings("s1", port), 6);
    args.insert(args.end(), {"--seconds", "200000"});
    Seekling game(dir.path, args);
    ASSERT_TRUE(game.WaitForOutput([](const std::string& out) { return Wins(out) >= 2; }, 240s)) << game.Output();
    content->Kill();
    // Level 3 was fetched ahead while level 2 was played; level 4 cannot be had.
    ASSERT_TRUE(game.WaitForOutput([](const std::string& out) { return CountOf(out, "Load scene failed") >= 2; }, 240s))
        << game.Output().substr(game.Output().size() > 4000 ? game.Output().size() - 4000 : 0);
    EXPECT_GE(Wins(game.Output()), 3);  // 4 when the kill came after level 3 had fetched level 4
    content = std::make_unique<DevServer>(dir.path / "content-db", served, port);
    ASSERT_GT(content->port(), 0) << content->error();
    const RunResult r = game.Wait(300s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Wins(r.out), 6);
    const CacheState after = ReadCache(dir.path / "data");
    EXPECT_TRUE(after.consistent) << after.problem;

    // With the server down again, the cached level that was fetched ahead still plays.
    content->Kill();
    const RunResult cached = RunSeekling(dir.path, Run("data", Settings("s2", port), 1), 300s);
    EXPECT_EQ(cached.status, 0) << cached.err << cached.out.substr(cached.out.size() > 3000 ? cached.out.size() - 3000 : 0);
    EXPECT_NE(cached.out.find("using the cached copy"), std::string::npos);  // the catalogue
}

// Kills at moments spread over a run, each into the next run on the same data: whatever a
// kill left, the next start uses the cache or rebuilds it, and never serves half a file.
TEST_F(ContentServerTest, AKilledRunLeavesACacheTheNextStartCanUse) {
    const std::filesystem::path settingsFile = Settings("s1", content->port(), {{"contentCacheMiB", 2}});
    for (int ms : {300, 700, 1100, 1600, 2200}) {
        Seekling game(dir.path, Run("data", settingsFile, 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        game.Kill();
    }
    const RunResult r = RunSeekling(dir.path, Run("data", settingsFile, 2), 300s);
    EXPECT_EQ(r.status, 0) << r.err << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    EXPECT_EQ(Wins(r.out), 2);
    EXPECT_EQ(CountOf(r.out, "Load scene failed"), 0);
    const CacheState cache = ReadCache(dir.path / "data");
    EXPECT_TRUE(cache.consistent) << cache.problem;
    EXPECT_LE(cache.indexedBytes, 2u << 20);
}

TEST_F(ContentServerTest, ACatalogueChangedOnTheServerIsUsedAtTheNextStart) {
    const std::filesystem::path settingsFile = Settings("s1", content->port());
    RunResult first = RunSeekling(dir.path, Run("data", settingsFile, 2), 300s);
    ASSERT_EQ(first.status, 0) << first.err;
    // Level 3 now shows picture 30 (a real edit: new size and time, so a new tag).
    Json catalogue = Json::parse(ReadFile(served / kCatalogue));
    Json& levels = catalogue["root"]["components"][0]["configTypes"][0]["levelConfigs"];
    ASSERT_TRUE(levels.is_array() && levels.size() >= 3) << catalogue.dump().substr(0, 500);
    levels[2]["psb"] = 30;
    std::ofstream(served / kCatalogue) << catalogue.dump(1);
    EXPECT_FALSE(std::filesystem::exists(Cached("data", kLevels + "level_cleanup_30.prefab")));

    RunResult second = RunSeekling(dir.path, Run("data", settingsFile, 1), 300s);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(std::filesystem::exists(Cached("data", kLevels + "level_cleanup_30.prefab")));
    EXPECT_TRUE(std::filesystem::exists(Cached("data", kLevels + "level_cleanup_30/picture.jpg")));
    EXPECT_EQ(Json::parse(ReadFile(Cached("data", kCatalogue))), catalogue);
}

TEST_F(ContentServerTest, TheCacheBudgetEvictsOldLevelsAndNeverTheCurrentOne) {
    const RunResult r = RunSeekling(dir.path, Run("data", Settings("s1", content->port(), {{"contentCacheMiB", 2}}), 6), 300s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Wins(r.out), 6);
    // The game clears each level's files two levels on; what it leaves (level 2 here) is
    // what the budget has to take. A level is about 0.9 MB.
    EXPECT_GE(CountOf(r.out, "from the download cache"), 1) << "nothing was evicted";
    const CacheState cache = ReadCache(dir.path / "data");
    EXPECT_TRUE(cache.consistent) << cache.problem;
    EXPECT_LE(cache.indexedBytes, 2u << 20);
    // The level played last and the one fetched ahead for it are there, whole.
    for (const char* f : {"level_cleanup_6.prefab", "level_cleanup_6/picture.jpg", "level_cleanup_6/items.png",
                                 "level_cleanup_7.prefab", "level_cleanup_7/picture.jpg"})
        EXPECT_TRUE(std::filesystem::exists(Cached("data", kLevels + f))) << f;
    EXPECT_FALSE(std::filesystem::exists(Cached("data", kLevels + "level_cleanup_2/picture.jpg")));
}

}  // namespace
}  // namespace e2e

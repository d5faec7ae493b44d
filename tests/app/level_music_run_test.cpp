// The program over the generated content: each level it plays starts the loop of the scene
// kind that the level's description (scene.json, written beside the level by the generator)
// names, and that loop is a file of the content.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "platform/services/temp_dir.h"

namespace fs = std::filesystem;

TEST(GeneratedLevelMusic, EachPlayedLevelStartsTheLoopOfItsSceneKind) {
    const fs::path content = fs::path(SK_BINARY_DIR) / "content";
    ASSERT_TRUE(fs::exists(content / "Audio/audio.json")) << "build the content target first";
    sk::test::TempDir data;
    sk::app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = 3;
    o.seed = 3;
    o.contentDir = content.string();
    o.dataDir = data.Path().string();
    testing::internal::CaptureStdout();
    const int rc = sk::app::Run(o, {});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);

    // Each load, and the music line that follows it before the next load.
    const std::regex load(R"(^LoadLevel\(0,(\d+)\)$)"), music(R"(^Music: (\S+) (starts|goes on) \((.*)\)$)");
    std::vector<std::pair<int, std::string>> played;  // level, music line
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, load)) played.emplace_back(std::stoi(m[1]), "");
        else if (std::regex_match(line, m, music) && !played.empty() && played.back().second.empty())
            played.back().second = line;
    }
    ASSERT_GE(played.size(), 3u) << out;
    std::string previous;  // the kind of the level before; the first one follows the home screen
    for (const auto& [level, line] : played) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::ifstream in(content / ("Assets/Prefabs/Levels/CleanUp/level_cleanup_" + std::to_string(level)) / "scene.json");
        ASSERT_TRUE(in);
        const std::string kind = nlohmann::json::parse(in).at("kind").get<std::string>();
        std::string file = kind;
        std::replace(file.begin(), file.end(), ' ', '_');
        const std::string clip = "Audio/Music/scene_" + file + ".wav";
        EXPECT_TRUE(fs::is_regular_file(content / clip)) << clip;
        const char* how = kind == previous ? " goes on" : " starts";
        EXPECT_EQ(line, "Music: " + clip + how + " (scene kind \"" + kind + "\")");
        previous = kind;
    }
}

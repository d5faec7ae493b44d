// The generator is deterministic and what it makes passes the validator.
#include "catalogue.h"
#include "emoji.h"
#include "level.h"
#include "levelcheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class LevelGen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base = fs::temp_directory_path() / ("sk_levelgen_" + std::to_string(::getpid()));
        levelgen::EmojiFont font(levelgen::DefaultEmojiFontPath());
        for (const char* run : {"a", "b"})
            for (int psb : {1, 2}) {
                levelgen::LevelOptions o;
                o.psb = psb;
                o.seed = 7;
                o.contentRoot = (base / run).string();
                levelgen::GenerateLevel(o, font);
            }
    }
    static void TearDownTestSuite() { fs::remove_all(base); }
    static inline fs::path base;
};

TEST_F(LevelGen, SameSeedGivesSameBytes) {
    for (int psb : {1, 2}) {
        const std::string dir = levelgen::LevelDir(psb);
        for (const std::string& f : std::vector<std::string>{levelgen::LevelPrefab(psb), dir + "/picture.jpg", dir + "/items.png"}) {
            const std::string a = Slurp(base / "a" / f), b = Slurp(base / "b" / f);
            ASSERT_FALSE(a.empty()) << f;
            EXPECT_TRUE(a == b) << f << " differs between two runs";
        }
    }
}

TEST_F(LevelGen, GeneratedLevelsPassTheValidator) {
    for (int psb : {1, 2})
        EXPECT_EQ(levelcheck::CheckLevelFile((base / "a" / levelgen::LevelPrefab(psb)).string()), std::vector<std::string>{}) << psb;
}

TEST_F(LevelGen, TutorialItemSitsInTheMiddleBand) {
    const auto doc = nlohmann::json::parse(Slurp(base / "a" / levelgen::LevelPrefab(1)));
    const auto& bg = doc["root"]["children"][0];
    const float h = bg["rect"]["size"][1];
    bool found = false;
    for (const auto& n : bg["children"])
        if (n["name"] == "cleanup_1_1_1_prop") {
            found = true;
            EXPECT_LT(std::fabs(float(n["rect"]["pos"][1])), h * 0.1f);
        }
    EXPECT_TRUE(found);
}

TEST_F(LevelGen, CatalogueListsEveryLevelInThemeZero) {
    levelgen::WriteCatalogue((base / "a").string(), 30);
    for (const char* f : {"Assets/Resources_moved/ConfigNew_remote.prefab", "Resources/ConfigNew_builtin.prefab"}) {
        const auto doc = nlohmann::json::parse(Slurp(base / "a" / f));
        const auto& levels = doc["root"]["components"][0]["configTypes"][0]["levelConfigs"];
        ASSERT_EQ(levels.size(), 30u) << f;
        EXPECT_EQ(levels[29]["psb"], 30);
    }
}

}  // namespace

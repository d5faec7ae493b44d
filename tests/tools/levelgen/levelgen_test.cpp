// The generator is deterministic and what it makes passes the validator.
#include "catalogue.h"
#include "emoji.h"
#include "level.h"
#include "objects.h"
#include "levelcheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a caller that compares two
// results must first check that they are not empty.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class LevelGen : public ::testing::Test {
protected:
    // Runs once for the whole suite. Levels 1 and 2 are made twice from seed 7, into "a" and "b",
    // so that two runs can be compared; level 20 is made only in "a". The process id in the
    // directory name keeps test processes running at the same time out of each other's files.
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
        levelgen::LevelOptions late;
        late.psb = kLate;
        late.seed = 7;
        late.contentRoot = (base / "a").string();
        levelgen::GenerateLevel(late, font);
    }
    static constexpr int kLate = 20;  // a level far along the difficulty curve
    static void TearDownTestSuite() { fs::remove_all(base); }
    static inline fs::path base;
};

TEST_F(LevelGen, SameSeedGivesSameBytes) {
    for (int psb : {1, 2}) {
        const std::string dir = levelgen::LevelDir(psb);
        for (const std::string& f : std::vector<std::string>{levelgen::LevelPrefab(psb), dir + "/picture.jpg", dir + "/items.png"}) {
            const std::string a = Slurp(base / "a" / f), b = Slurp(base / "b" / f);
            // Two missing files would both read as empty and compare equal, so emptiness has to
            // stop the test first.
            ASSERT_FALSE(a.empty()) << f;
            // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print
            // the bytes of both pictures.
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
    // The height sets the tolerance: with a height of 1000 the item's y must lie strictly between
    // -100 and 100.
    const float h = bg["rect"]["size"][1];
    bool found = false;
    for (const auto& n : bg["children"])
        if (n["name"] == "cleanup_1_1_1_prop") {
            found = true;
            EXPECT_LT(std::fabs(float(n["rect"]["pos"][1])), h * 0.1f);
        }
    // Without this, a prop missing or under another name would skip the check in the loop and the
    // test would pass.
    EXPECT_TRUE(found);
}

TEST_F(LevelGen, ALateLevelHidesFairTargetsThatAllRestOnSomething) {
    const auto r = levelcheck::ReportLevelFile((base / "a" / levelgen::LevelPrefab(kLate)).string());
    EXPECT_EQ(r.faults, std::vector<std::string>{});
    // Stops here when there are too few targets, since the loop below proves nothing on an empty
    // list.
    ASSERT_GE(r.targets.size(), 12u);
    float most = 0;
    for (const auto& t : r.targets) {
        EXPECT_TRUE(t.supported) << t.name << ": " << t.support;
        EXPECT_GE(t.screenPx, levelcheck::kMinTargetScreenPx) << t.name;
        EXPECT_LE(t.covered, levelcheck::kMaxCovered) << t.name;
        // The largest cover of a single target is kept because both ends matter: none may exceed
        // kMaxCovered, yet at least one must be more than 0.15 covered.
        most = std::max(most, t.covered);
    }
    EXPECT_GE(r.coveredShare, 0.33f);
    EXPECT_GT(most, 0.15f);
    EXPECT_GT(r.clutter, 60);
    // Level 2 comes from the same seed and content root, so the two reports differ only through
    // the level number.
    const auto early = levelcheck::ReportLevelFile((base / "a" / levelgen::LevelPrefab(2)).string());
    EXPECT_EQ(early.faults, std::vector<std::string>{});
    EXPECT_LT(early.clutterPerMpx, r.clutterPerMpx) << "later levels are more crowded";
    EXPECT_LT(early.coveredShare, r.coveredShare) << "and hide more";
}

TEST(LevelPlan, ThirtyLevelsShowEveryKindAndATargetReturnsOnlyAfterFiveLevels) {
    levelgen::EmojiFont font(levelgen::DefaultEmojiFontPath());
    for (uint64_t seed : {1ull, 7ull}) {
        std::set<levelgen::SceneKind> kinds;
        std::vector<std::vector<char32_t>> targets;
        for (int psb = 1; psb <= 30; ++psb) {
            kinds.insert(levelgen::KindOf(seed, psb));
            // Level 1 has no level before it to compare with.
            if (psb > 1) {
                EXPECT_NE(levelgen::KindOf(seed, psb), levelgen::KindOf(seed, psb - 1)) << psb;
            }
            targets.push_back(levelgen::TargetsOf(seed, psb, font));
        }
        EXPECT_EQ(levelgen::KindOf(seed, 1), levelgen::SceneKind::LivingRoom);
        // Ties the kinds seen in 30 levels to the enum's own count, so a kind added but never
        // chosen fails. The next check keeps the enum itself from shrinking below ten.
        EXPECT_EQ(kinds.size(), size_t(levelgen::SceneKind::Count));
        EXPECT_GE(kinds.size(), 10u);
        for (size_t l = 0; l < targets.size(); ++l) {
            // Each start level gets a fresh set over a window of five levels. With l = 0 the
            // window is levels 1 to 5, so a target of level 1 may return in level 6 at the
            // earliest. A repeat within one level fails too, and near the end the window is cut to
            // the levels that remain.
            std::set<char32_t> seen;
            for (size_t k = l; k < std::min(targets.size(), l + 5); ++k)
                for (char32_t e : targets[k]) EXPECT_TRUE(seen.insert(e).second) << "U+" << std::hex << uint32_t(e) << " again in level " << std::dec << k + 1;
        }
    }
}

TEST(LevelPlan, NoObjectLooksLikeAPieceOfTheInterface) {
    // Gift box, stars, coins and money, hearts, crown, trophy, the dog mascot, the hint's magnifier and target ring, the reward box.
    const std::set<char32_t> ui = {0x1F381, 0x2B50, 0x1F31F, 0x2728, 0x1FA99, 0x1F4B0, 0x1F4B5, 0x2764, 0x1F496, 0x1F49B, 0x1F451, 0x1F3C6,
                                   0x1F436, 0x1F415, 0x1F429, 0x1F9AE, 0x1F50D, 0x1F50E, 0x1F3AF, 0x1F4E6, 0x1F380, 0x1F48E};
    for (const auto& o : levelgen::Objects()) EXPECT_FALSE(ui.count(o.emoji)) << "U+" << std::hex << uint32_t(o.emoji);
}

TEST_F(LevelGen, CatalogueListsEveryLevelInThemeZero) {
    // Only levels 1, 2 and 20 were generated under "a"; the number of entries expected follows
    // from the 30 passed here.
    levelgen::WriteCatalogue((base / "a").string(), 30);
    for (const char* f : {"Assets/Resources_moved/ConfigNew_remote.prefab", "Resources/ConfigNew_builtin.prefab"}) {
        const auto doc = nlohmann::json::parse(Slurp(base / "a" / f));
        const auto& levels = doc["root"]["components"][0]["configTypes"][0]["levelConfigs"];
        // Must be an ASSERT: reading index 29 of a shorter const json array is undefined.
        ASSERT_EQ(levels.size(), 30u) << f;
        EXPECT_EQ(levels[29]["psb"], 30);
    }
}

}  // namespace

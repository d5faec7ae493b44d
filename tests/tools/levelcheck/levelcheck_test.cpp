// The validator on a sound level and on small broken variants of it, each
// written to a temporary content root with real (tiny) images.
#include "levelcheck.h"
#include "support/png.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A 1x1 PNG (8-bit RGBA), enough for the decoder to accept.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                              0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
                              0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                              0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                              0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Builds a components list with a single image. Tests swap the picture through
// components[0]["sprite"], so the image has to stay the first entry.
json Img(const std::string& sprite) { return json::array({{{"type", "Image"}, {"sprite", sprite}}}); }

// A collectable item of group g. The position is the item's centre, measured from the centre of
// the picture with y pointing up. The name has to match that of Icon(g, i) up to the suffix,
// because the validator pairs the two by name.
json Item(int g, int i, float x, float y, float w = 80, float h = 80) {
    return {{"name", "cleanup_1_" + std::to_string(g) + "_" + std::to_string(i) + "_prop"},
            {"rect", {{"pos", {x, y}}, {"size", {w, h}}}},
            {"components", Img("img.png")}};
}
// The inactive icon that belongs to Item(g, i). It has no rect, and the icons may all share one
// place without counting as overlapping.
json Icon(int g, int i) {
    return {{"name", "cleanup_1_" + std::to_string(g) + "_" + std::to_string(i) + "_ui"}, {"active", false}, {"components", Img("img.png")}};
}

// Level 1 with groups 1-3 of three items each, spaced 400 units apart.
json GoodLevel() {
    // Items and icons alternate, and tests rely on the indexes: 0 is item 1 of group 1, 1 is its
    // icon, 2 is item 2 of group 1, and 6 is item 1 of group 2.
    json kids = json::array();
    for (int g = 1; g <= 3; ++g)
        for (int i = 1; i <= 3; ++i) {
            // The centres lie at x -600, -200 and 200 and at y -100, 300 and 700, far enough apart
            // that hit boxes widened to 150 units do not touch.
            kids.push_back(Item(g, i, -1000.0f + 400 * i, -500.0f + 400 * g));
            kids.push_back(Icon(g, i));
        }
    // The picture measures 2400 by 1920 units; the scene coordinates and the clutter figures
    // further down are computed from this size.
    json bg = {{"name", "level_cleanup_1_bg"}, {"rect", {{"size", {2400, 1920}}}}, {"components", Img("img.png")}, {"children", kids}};
    return {{"format", 1}, {"root", {{"name", "level_cleanup_1"}, {"children", json::array({bg})}}}};
}

// Returns a reference into the level itself, so edits made through it change what Check writes
// out.
json& Kids(json& lvl) { return lvl["root"]["children"][0]["children"]; }
// Removes the first child with this name and stops there, since erasing shifts the later indexes.
// A name that is not found leaves the level unchanged.
void Erase(json& lvl, const std::string& name) {
    auto& k = Kids(lvl);
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i]["name"] == name) {
            k.erase(i);
            return;
        }
}

class LevelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run in parallel out of each other's
        // directories.
        root = fs::temp_directory_path() / ("sk_levelcheck_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // CheckLevelFile receives only the path of the level, while sprites are addressed from
        // root, so the levels must sit at this place below it.
        fs::create_directories(root / "Assets/Prefabs/Levels/CleanUp");
        std::ofstream(root / "img.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        std::ofstream(root / "broken.png", std::ios::binary) << "not an image";
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes the level under the given file name and returns the validator's faults, one string
    // each. The file name matters, because it decides whether the tutorial rule applies.
    std::vector<std::string> Check(const json& lvl, const std::string& file = "level_cleanup_1.prefab") {
        const fs::path p = root / "Assets/Prefabs/Levels/CleanUp" / file;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the validator opens it.
        std::ofstream(p) << lvl.dump();
        return levelcheck::CheckLevelFile(p.string());
    }
    fs::path root;
};

TEST_F(LevelCheck, SoundLevelPasses) { EXPECT_EQ(Check(GoodLevel()), std::vector<std::string>{}); }

struct Broken {
    const char* what;
    // Breaks exactly one rule of a sound level.
    std::function<void(json&)> edit;
    const char* expected;  // a piece of the one fault line
};

TEST_F(LevelCheck, EachBrokenRuleGivesOneClearFault) {
    // Every edit keeps the other rules intact, or a second fault would appear. That is why an item
    // is removed together with its icon, and why an added group brings three items with icons at y
    // 900, 200 units clear of group 3.
    const std::vector<Broken> cases = {
        {"picture lacks _bg", [](json& l) { l["root"]["children"][0]["name"] = "picture"; }, "lacks \"_bg\""},
        {"non-numeric group", [](json& l) { Kids(l).push_back({{"name", "cleanup_1_x_1_prop"}, {"components", Img("img.png")}}); }, "numeric group"},
        {"name twice", [](json& l) { Kids(l).push_back(Icon(1, 1)); }, "used twice"},
        {"icon missing", [](json& l) { Erase(l, "cleanup_1_2_2_ui"); }, "no icon \"cleanup_1_2_2_ui\""},
        {"group 3 missing", [](json& l) { for (int i = 1; i <= 3; ++i) { Erase(l, "cleanup_1_3_" + std::to_string(i) + "_prop"); Erase(l, "cleanup_1_3_" + std::to_string(i) + "_ui"); } }, "group 3 is missing"},
        {"gap before group 5", [](json& l) { for (int i = 1; i <= 3; ++i) { Kids(l).push_back(Item(5, i, -1000.0f + 400 * i, 900)); Kids(l).push_back(Icon(5, i)); } }, "group 4 is missing"},
        {"group too small", [](json& l) { Erase(l, "cleanup_1_2_3_prop"); Erase(l, "cleanup_1_2_3_ui"); }, "group 2 has 2 items"},
        {"image missing", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "gone.png"; }, "\"gone.png\" does not exist"},
        {"image does not decode", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "broken.png"; }, "does not decode"},
        {"region outside image", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "img.png#0,0,4,4"; }, "outside image"},
        // x + w past the int range once wrapped to a negative sum and passed.
        {"region beyond the int range", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "img.png#2147483647,0,1,1"; }, "outside image"},
        // A gap up to an eight-digit group used to give one line per missing number, without bound.
        {"gap up to group 99999999", [](json& l) { for (int i = 1; i <= 3; ++i) { Kids(l).push_back(Item(99999999, i, -1000.0f + 400 * i, 900)); Kids(l).push_back(Icon(99999999, i)); } }, "groups 4 to 99999998 are missing"},
        {"absolute image address", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "/dev/null"; }, "not a plain relative path"},
        {"image address leaving the root", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "Assets/../../img.png"; }, "not a plain relative path"},
        {"directory as image", [](json& l) { Kids(l)[0]["components"][0]["sprite"] = "Assets"; }, "not a file"},
        // Two 40x40 items 140 apart: their widened 150 boxes overlap by 10.
        {"hit boxes overlap", [](json& l) { Kids(l)[0]["rect"]["pos"] = {-460, -100}; Kids(l)[0]["rect"]["size"] = {40, 40}; Kids(l)[2]["rect"]["pos"] = {-320, -100}; }, "overlapping hit boxes"},
        {"tutorial item missing", [](json& l) {
             // Item 1 becomes item 4 and its icon follows, so group 1 still has three complete
             // pairs and lacks only the item the tutorial needs.
             for (auto& k : Kids(l)) if (k["name"] == "cleanup_1_1_1_prop") k["name"] = "cleanup_1_1_4_prop";
             for (auto& k : Kids(l)) if (k["name"] == "cleanup_1_1_1_ui") k["name"] = "cleanup_1_1_4_ui";
         }, "tutorial item"},
        {"no first child", [](json& l) { l["root"]["children"] = json::array(); }, "no first child"},
    };
    for (const Broken& c : cases) {
        // A fresh level for each case keeps one edit from leaking into the next.
        json lvl = GoodLevel();
        c.edit(lvl);
        const auto faults = Check(lvl);
        // The exact count also guards against follow-up faults, such as a missing group being
        // reported again through its items.
        ASSERT_EQ(faults.size(), 1u) << c.what << ": " << ::testing::PrintToString(faults);
        EXPECT_NE(faults[0].find(c.expected), std::string::npos) << c.what << ": " << faults[0];
    }
}

TEST_F(LevelCheck, HitBoxRuleFollowsRotationAndGroups) {
    // 40x40 items 160 apart clear their 150 boxes; turned by 45 degrees the boxes reach 106 from the centre and meet.
    json lvl = GoodLevel();
    Kids(lvl)[0]["rect"]["pos"] = {-460, -100};
    Kids(lvl)[0]["rect"]["size"] = {40, 40};
    // Half of 150 is 75, so two unturned boxes need 150 between their centres; from -460 to -300
    // there are 160, which leaves a gap of 10.
    Kids(lvl)[2]["rect"]["pos"] = {-300, -100};
    EXPECT_EQ(Check(lvl), std::vector<std::string>{});
    // Only the first item turns. Its corner now reaches 106 towards the other, whose own half is
    // 75, and the sum of 181 exceeds the 160 between them.
    Kids(lvl)[0]["rect"]["rot"] = 45;
    EXPECT_EQ(Check(lvl).size(), 1u);
    // Items of different groups may overlap.
    json other = GoodLevel();
    // Index 6 is the first item of group 2, so the two items lie exactly on top of each other.
    Kids(other)[0]["rect"]["pos"] = Kids(other)[6]["rect"]["pos"];
    EXPECT_EQ(Check(other), std::vector<std::string>{});
}

TEST_F(LevelCheck, TutorialRuleAppliesToLevelOneOnly) {
    json lvl = GoodLevel();
    for (auto& k : Kids(lvl)) {
        std::string n = k["name"];
        // The prefix "cleanup_1_" is ten characters long. Items and icons are both renamed, so the
        // pairs still match.
        n.replace(0, 10, "cleanup_7_");
        k["name"] = n;
    }
    EXPECT_EQ(Check(lvl, "level_cleanup_7.prefab"), std::vector<std::string>{});
    // The same content under the name of level 1 gives one fault, because no cleanup_1_1_1_prop is
    // left for the tutorial.
    EXPECT_EQ(Check(lvl, "level_cleanup_1.prefab").size(), 1u);
}

TEST_F(LevelCheck, MalformedFileIsOneFault) {
    const fs::path p = root / "Assets/Prefabs/Levels/CleanUp/level_cleanup_2.prefab";
    // Written by hand, since Check can only produce valid JSON.
    std::ofstream(p) << "{ not json";
    EXPECT_EQ(levelcheck::CheckLevelFile(p.string()), std::vector<std::string>{"not valid JSON"});
}

}  // namespace

// A component whose type is not text is a fault of the file, never an exception out of the
// validator (found by fuzzing).
TEST_F(LevelCheck, AComponentTypeThatIsNotTextIsAFaultNotACrash) {
    json l = GoodLevel();
    Kids(l)[0]["components"][0]["type"] = 5;
    // Declared outside the macro so that the faults can still be examined after the call.
    std::vector<std::string> faults;
    EXPECT_NO_THROW(faults = Check(l));
    EXPECT_FALSE(faults.empty());
}

namespace {

// The report on the sound level: every item sits on a shelf of its own in the
// scene description, drawn with an opaque image.
class LevelReport : public LevelCheck {
protected:
    void SetUp() override {
        // The base creates root and the directories that the following lines write into.
        LevelCheck::SetUp();
        std::ofstream(root / "solid.png", std::ios::binary) << sk::test::EncodePng(4, 4, 0x808080FF);
        level = GoodLevel();
        // The pictures must be opaque because the report measures how much of an item is covered
        // by what is drawn over it.
        for (auto& k : Kids(level)) k["components"][0]["sprite"] = "solid.png";
        level["root"]["children"][0]["components"][0]["sprite"] = "solid.png";
        desc = {{"kind", "test"}, {"place", 1}, {"clutter", 20}, {"supports", json::array()}, {"rests", json::object()}};
        for (const auto& k : Kids(level)) {
            const std::string name = k["name"];
            // Icons get no shelf. The length is tested first because substr would throw on a name
            // shorter than five characters.
            if (name.size() < 5 || name.substr(name.size() - 5) != "_prop") continue;
            // Converts to scene coordinates, which start at the top left with y pointing down. The
            // item at (-600, -100) gets cx 600 and bottom 960 + 100 + 40 = 1100, where 40 is half
            // its height.
            const float cx = 1200 + float(k["rect"]["pos"][0]), bottom = 960 - float(k["rect"]["pos"][1]) + 40;
            // The current size is the index of the shelf added on the next line, so the order of
            // these two lines matters. The first item therefore rests on support 0, which the
            // cases below edit.
            desc["rests"][name] = desc["supports"].size();
            // The shelf is 120 units wide and flat, reaching 20 units past the item on either side
            // at the height of its lower edge.
            desc["supports"].push_back({{"kind", "surface"}, {"name", "shelf"}, {"x0", cx - 60}, {"x1", cx + 60}, {"y0", bottom}, {"y1", bottom}});
        }
    }
    // Writes the level and its scene description, which belongs in a directory named after the
    // level, and returns the measurements. A null description means that there is none.
    levelcheck::LevelReport Report(const json& lvl, const json& d) {
        const fs::path p = root / "Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab";
        std::ofstream(p) << lvl.dump();
        fs::create_directories(root / "Assets/Prefabs/Levels/CleanUp/level_cleanup_1");
        const fs::path dp = root / "Assets/Prefabs/Levels/CleanUp/level_cleanup_1/scene.json";
        // Removing a file that does not exist is no error, so this works whether or not an earlier
        // call wrote one.
        if (d.is_null()) fs::remove(dp);
        else std::ofstream(dp) << d.dump();
        return levelcheck::ReportLevelFile(p.string());
    }
    json level, desc;
};

TEST_F(LevelReport, ASoundLevelIsMeasuredWithoutFaults) {
    const auto r = Report(level, desc);
    EXPECT_EQ(r.faults, std::vector<std::string>{});
    ASSERT_EQ(r.targets.size(), 9u);
    for (const auto& t : r.targets) {
        EXPECT_TRUE(t.supported) << t.name << ": " << t.support;
        // An item's height of 80 out of the picture's 1920 units is scaled to the height of the
        // screen view.
        EXPECT_NEAR(t.screenPx, 80 * levelcheck::kScreenViewHeight / 1920, 0.01f);
        EXPECT_EQ(t.covered, 0);
    }
    EXPECT_EQ(r.kind, "test");
    // The picture covers 4.608 million square units, so 20 pieces of clutter give about 4.34 per
    // Mpx.
    EXPECT_NEAR(r.clutterPerMpx, 20 / (2400 * 1920 / 1e6f), 0.01f);
}

TEST_F(LevelReport, EachUnfairTargetOrCurveMissIsAFault) {
    struct Case {
        const char* what;
        std::function<void(json& lvl, json& desc)> edit;
        const char* expected;
    };
    // Lifting the first item by 100 moves its lower edge from 1100 to 1000 while the shelf stays
    // at 1100. The bounds cases leave the scene alone and ask for more than it has: a covered
    // share of 0.3 against 0, and a clutter of 10 against 4.3.
    const std::vector<Case> cases = {
        {"lifted off its shelf", [](json& l, json&) { Kids(l)[0]["rect"]["pos"][1] = float(Kids(l)[0]["rect"]["pos"][1]) + 100; }, "cleanup_1_1_1_prop floats"},
        {"hung beside its hook", [](json&, json& d) { d["supports"][0]["kind"] = "hook"; d["supports"][0]["y0"] = 100; }, "floats"},
        {"resting on a support that is not there", [](json&, json& d) { d["rests"]["cleanup_1_1_1_prop"] = 99; }, "does not exist"},
        {"no scene description", [](json&, json& d) { d = nullptr; }, "no scene description"},
        {"too small on screen", [](json& l, json&) { Kids(l)[0]["rect"]["size"] = {50, 80}; }, "px on screen, less than 40"},
        {"hidden under a mask", [](json& l, json&) {
             // The copy has the item's size and place and is appended last, so it is drawn over
             // the whole item.
             json mask = Kids(l)[0];
             mask["name"] = "cleanup_1_1_1_prop_mask";
             Kids(l).push_back(mask);
         }, "100% covered"},
        {"fewer covered than its place asks", [](json&, json& d) { d["bounds"] = {{"coveredShareMin", 0.3}, {"coveredShareMax", 0.6}}; }, "covered share 0.00"},
        {"sparser than its place asks", [](json&, json& d) { d["bounds"] = {{"minClutterPerMpx", 10}, {"maxClutterPerMpx", 20}}; }, "clutter 4.3 per Mpx"},
    };
    for (const Case& c : cases) {
        json l = level, d = desc;
        c.edit(l, d);
        const auto r = Report(l, d);
        const std::string all = ::testing::PrintToString(r.faults);
        // One edit may cause several faults here, so the expected text is looked for in all of
        // them together.
        EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << ": " << all;
    }
}

TEST_F(LevelReport, HalfAMaskOverAnItemCountsHalfCovered) {
    json mask = Kids(level)[0];
    mask["name"] = "cleanup_1_1_1_prop_mask";
    mask["rect"]["size"] = {40, 80};
    // The item spans x -640 to -560. A mask 40 wide centred on -580 spans -600 to -560, which is
    // half of it.
    mask["rect"]["pos"][0] = float(mask["rect"]["pos"][0]) + 20;  // over the right half
    Kids(level).push_back(mask);
    const auto r = Report(level, desc);
    ASSERT_FALSE(r.targets.empty());
    const auto it = std::find_if(r.targets.begin(), r.targets.end(), [](const auto& t) { return t.name == "cleanup_1_1_1_prop"; });
    ASSERT_NE(it, r.targets.end());
    // Coverage is a measured fraction, so it is given some tolerance.
    EXPECT_NEAR(it->covered, 0.5f, 0.03f);
    // The half-covered item counts as one whole covered item among nine, giving 0.111; averaging
    // the covered areas would give only 0.056.
    EXPECT_NEAR(r.coveredShare, 1.0f / 9, 1e-4f);
}

}  // namespace

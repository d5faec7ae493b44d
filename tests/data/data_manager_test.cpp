/*
 * Runs DataManager's static getters and setters against an in-memory store, a fixed device and a
 * hand-set clock, which the fixture puts into the global services and takes out again after each
 * test. Values are written through the setters and then read back either through the getters or
 * straight from the store, so that key names are checked along with the values. The tests cover
 * defaults, unlocking per theme, the language taken from the device, and the mission day. The last
 * test runs with empty services and no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_manager.h"
#include "platform/core/clock.h"
#include "platform/registry/services.h"
#include "platform/services/fixed_device.h"
#include "platform/services/memory_prefs.h"

namespace {

// A new fixture, and so an empty store, is made for each test. The services hold pointers to its
// members, so the destructor must put the old services back while those members still exist.
class DataManagerTest : public ::testing::Test {
protected:
    // The old services are copied in the initialiser list, before the body overwrites them.
    DataManagerTest() : saved_(sk::Svc()) {
        sk::Svc().prefs = &prefs;
        sk::Svc().device = &device;
        sk::SetClock(&clock);
    }
    ~DataManagerTest() override {
        sk::SetClock(nullptr);
        sk::Svc() = saved_;
    }

    sk::Services saved_;
    sk::MemoryPrefs prefs;
    sk::FixedDevice device;
    sk::ManualClock clock{sk::ToUnixMs({2022, 11, 10, 9, 5, 0})};
};

TEST_F(DataManagerTest, FreshInstallReadsDefaultsAndWritesNothing) {
    EXPECT_EQ(DataManager::GetCoin(), 0);
    EXPECT_EQ(DataManager::GetStar(), 0);
    EXPECT_EQ(DataManager::GetBoxOpenCount(), 0);
    EXPECT_EQ(DataManager::GetCompleteCount(), 0);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 1);
    // A theme with no stored entry also starts with level 1 unlocked.
    EXPECT_EQ(DataManager::GetUnlockedLevel(7), 1);
    EXPECT_EQ(DataManager::GetSoundOpen(), 1);
    EXPECT_EQ(DataManager::GetMusicOpen(), 1);
    EXPECT_EQ(DataManager::GetVibrationOpen(), 1);
    EXPECT_EQ(DataManager::GetTutorialFinished(), 0);
    EXPECT_EQ(DataManager::GetHasShowedRate(), 0);
    EXPECT_EQ(DataManager::GetGameGroup(), 1);
    EXPECT_EQ(DataManager::GetReviveCount(), 0);
    EXPECT_EQ(DataManager::GetMagUseCount(), 0);
    EXPECT_EQ(DataManager::GetSelectedLanguage(), static_cast<int>(LanguageCode::English));
    EXPECT_EQ(DataManager::GetMission1Theme(), 0);
    EXPECT_EQ(DataManager::GetMissionNCompleteNum(2), 0);
    EXPECT_EQ(DataManager::GetMissionRecevieTimeToday(2), 0);
    // GetMissionDay is left out of the reads above because its first call stores the date.
    EXPECT_TRUE(prefs.AllEntries().empty()) << "reading never writes";
}

// Each setter must land under the exact key and type that existing installs hold.
TEST_F(DataManagerTest, SettersWriteTheStoredKeys) {
    // Each value differs from the default of its key, so a setter that writes nothing is noticed.
    DataManager::SetCoin(250);
    DataManager::SetStar(3);
    DataManager::SetBoxOpenCount(2);
    DataManager::SetCompleteCount(9);
    DataManager::SetUnlockedLevel(0, 4);
    DataManager::SetTutorialFinished();
    DataManager::SetHasShowedRate();
    DataManager::SetSoundOpen(0);
    DataManager::SetMusicOpen(0);
    DataManager::SetVibrationOpen(0);
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::Russian));
    DataManager::SetGameGroup(3);
    DataManager::SetReviveCount(1);
    DataManager::SetMagUseCount(2);
    DataManager::SetMission1Theme(5);
    DataManager::SetMissionNCompleteNum(2, 6);
    DataManager::SetMissionRecevieTimeToday(2, 7);
    DataManager::SetMissionDay("1/2/2023");

    // The language is saved as its enum number, 9 for Russian, so renumbering LanguageCode would
    // change what existing installs have chosen. The spellings unlockec and Recevie are part of
    // the stored keys; altering them would lose saved values.
    const std::vector<std::pair<std::string, int>> ints{
        {"coin", 250}, {"star", 3}, {"boxOpenedCount", 2}, {"completeCount", 9},
        {"theme_0_unlockec_level", 4}, {"tutorialFinished", 1}, {"HasShowedRate", 1},
        {"soundOpen", 0}, {"musicOpen", 0}, {"vibrationOpen", 0}, {"selectedLanguage", 9},
        {"gameGroup", 3}, {"reviveCount", 1}, {"magUseCount", 2}, {"mission_1_Theme", 5},
        {"missionCompleteNum_2", 6}, {"missionRecevieTimeToday_2", 7}};
    for (const auto& [key, value] : ints) {
        // The odd fallback makes an absent key fail even where the expected value is 0.
        EXPECT_EQ(prefs.GetInt(key, -12345), value) << key;
    }
    EXPECT_EQ(prefs.GetString("missionDay"), "1/2/2023");
    // The extra entry is missionDay, the one string. An equal count proves that no setter writes a
    // further key.
    EXPECT_EQ(prefs.AllEntries().size(), ints.size() + 1);
}

TEST_F(DataManagerTest, UnlockedLevelNeverDecreasesAndThemesAreIndependent) {
    DataManager::SetUnlockedLevel(1, 5);
    // A lower level is ignored without an error, and setting 5 again changes nothing.
    DataManager::SetUnlockedLevel(1, 3);
    DataManager::SetUnlockedLevel(1, 5);
    EXPECT_EQ(DataManager::GetUnlockedLevel(1), 5);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 1);
    DataManager::SetUnlockedLevel(0, 1);
    EXPECT_FALSE(prefs.HasKey("theme_0_unlockec_level")) << "level 1 is the default, nothing to raise";
    DataManager::SetUnlockedLevel(0, 2);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 2);
    EXPECT_EQ(DataManager::GetUnlockedLevel(1), 5);
}

// The part before "-" or "_" decides, in either letter case: "zh-Hans" and "zh_TW" both give
// Chinese, "FR" gives French. A language without a translation, such as "it", and an empty one
// fall back to English.
TEST_F(DataManagerTest, DefaultLanguageFromTheDeviceLanguage) {
    const std::vector<std::pair<std::string, LanguageCode>> cases{
        {"en", LanguageCode::English},    {"zh", LanguageCode::Chinese},  {"zh-Hans", LanguageCode::Chinese},
        {"zh_TW", LanguageCode::Chinese}, {"ja", LanguageCode::Japanese}, {"pt", LanguageCode::Portuguese},
        {"pt-BR", LanguageCode::Portuguese}, {"es", LanguageCode::Spanish}, {"de", LanguageCode::German},
        {"FR", LanguageCode::French},     {"ko", LanguageCode::Korean},   {"ar", LanguageCode::Arabic},
        {"ru", LanguageCode::Russian},    {"it", LanguageCode::English},  {"", LanguageCode::English}};
    for (const auto& [iso, expected] : cases) {
        device.language = iso;
        EXPECT_EQ(DataManager::GetDefaultLanguage(), static_cast<int>(expected)) << "'" << iso << "'";
    }
}

TEST_F(DataManagerTest, SelectedLanguageFollowsTheDeviceUntilChosen) {
    device.language = "ja";
    EXPECT_EQ(DataManager::GetSelectedLanguage(), static_cast<int>(LanguageCode::Japanese));
    // The device language is looked up on each read. Had the first read stored Japanese, this
    // change to German would go unseen.
    device.language = "de";
    EXPECT_EQ(DataManager::GetSelectedLanguage(), static_cast<int>(LanguageCode::German));
    EXPECT_FALSE(prefs.HasKey("selectedLanguage"));

    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::Arabic));
    device.language = "ko";
    EXPECT_EQ(DataManager::GetSelectedLanguage(), static_cast<int>(LanguageCode::Arabic));
}

// Choosing English must count as a choice, not as having chosen nothing, or the French device
// would win.
TEST_F(DataManagerTest, SelectedEnglishIsKeptEvenOnAnotherDeviceLanguage) {
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::English));
    device.language = "fr";
    EXPECT_EQ(DataManager::GetSelectedLanguage(), static_cast<int>(LanguageCode::English));
}

TEST_F(DataManagerTest, MissionDayIsStoredOnceAndKeptOnLaterDays) {
    // The first read stores today's date as month/day/year, without which the read three days
    // later would give 11/13/2022.
    EXPECT_EQ(DataManager::GetMissionDay(), "11/10/2022");
    EXPECT_EQ(prefs.GetString("missionDay"), "11/10/2022");
    clock.AdvanceMs(3LL * 24 * 3600 * 1000);
    EXPECT_EQ(DataManager::GetMissionDay(), "11/10/2022");
}

TEST_F(DataManagerTest, MissionDayUsesTheLocalDate) {
    // 23:30 UTC plus 60 minutes is 00:30 on the 11th, so the local day is one ahead of the UTC
    // day.
    clock.Set(sk::ToUnixMs({2022, 11, 10, 23, 30, 0}));
    clock.SetUtcOffsetMinutes(60);
    EXPECT_EQ(DataManager::GetMissionDay(), "11/11/2022");
}

// With neither store nor device, a write is dropped and reads give the defaults, so 0 coins come
// back after setting 5.
TEST(DataManagerWithoutStore, ReadsDefaultsAndDropsWrites) {
    const sk::Services saved = sk::Svc();
    sk::Svc() = {};
    DataManager::SetCoin(5);
    EXPECT_EQ(DataManager::GetCoin(), 0);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 1);
    EXPECT_EQ(DataManager::GetSelectedLanguage(), 0);
    // The services are restored by hand here. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    sk::Svc() = saved;
}

}  // namespace

/*
 * Reads and writes the player's saved values through small helpers that look up the preference
 * store on each call. Getters pass a default for a key never written; the counts go through
 * ReadCount(), which turns negatives into 0, while other integers come back as stored. AddCoin(),
 * SetUnlockedLevel() and GetMissionDay() combine a read with a write, since what they store
 * depends on what they find.
 */
#include "data/data_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/services/device.h"
#include "platform/services/prefs.h"

namespace {

sk::IPrefs* Prefs() { return sk::Svc().prefs; }

int ReadInt(std::string_view key, int defaultValue) {
    sk::IPrefs* p = Prefs();
    return p ? p->GetInt(key, defaultValue) : defaultValue;
}

void WriteInt(std::string_view key, int value) {
    if (sk::IPrefs* p = Prefs()) {
        (void)p->SetInt(key, value);  // the store logs its own write failures
        return;
    }
    sk::LogError("DataManager: no preference store; \"" + std::string(key) + "\" not written");
}

std::string ReadString(std::string_view key) {
    sk::IPrefs* p = Prefs();
    return p ? p->GetString(key, "") : std::string();
}

void WriteString(std::string_view key, std::string_view value) {
    if (sk::IPrefs* p = Prefs()) {
        (void)p->SetString(key, value);
        return;
    }
    sk::LogError("DataManager: no preference store; \"" + std::string(key) + "\" not written");
}

// The key spelling "unlockec" is what existing installs have stored; it must not be corrected.
std::string UnlockedLevelKey(int theme) { return "theme_" + std::to_string(theme) + "_unlockec_level"; }

}  // namespace

// Counts below zero cannot be earned; one read so (a store edited by hand, an old overflow)
// is taken as 0, with a line saying so.
static int ReadCount(std::string_view key) {
    // Only the result is corrected, the stored number stays: with -5 stored, GetCoin() gives 0 and
    // AddCoin(10) then writes 10.
    const int v = ReadInt(key, 0);
    if (v >= 0) return v;
    sk::ReportStoredValue(key, "is " + std::to_string(v) + ", below 0; read as 0");
    return 0;
}

int DataManager::GetCoin() { return ReadCount("coin"); }
void DataManager::SetCoin(int coin) { WriteInt("coin", coin); }
// The sum is made in 64 bits so that it cannot overflow before the clamp: 2147483000 plus 1000 is
// stored as 2147483647, and 30 minus 50 as 0. A spender must compare the price with GetCoin()
// first, because a shortfall is not reported.
int DataManager::AddCoin(int delta) {
    const long long sum = static_cast<long long>(GetCoin()) + delta;
    const int now = static_cast<int>(std::clamp<long long>(sum, 0, INT32_MAX));
    SetCoin(now);
    return now;
}
// Without a store the callback still runs, so whatever else it does takes place; each write made
// through this class then logs its own error line.
void DataManager::Transaction(const std::function<void()>& writes) {
    if (sk::IPrefs* p = Prefs()) {
        (void)p->Transaction(writes);  // a failure is the store's to log and to keep in memory
        return;
    }
    writes();
}
int DataManager::GetStar() { return ReadCount("star"); }
void DataManager::SetStar(int star) { WriteInt("star", star); }
int DataManager::GetBoxOpenCount() { return ReadCount("boxOpenedCount"); }
void DataManager::SetBoxOpenCount(int boxOpenedCount) { WriteInt("boxOpenedCount", boxOpenedCount); }
int DataManager::GetCompleteCount() { return ReadCount("completeCount"); }
void DataManager::SetCompleteCount(int completeCount) { WriteInt("completeCount", completeCount); }

// Each theme has its own key, theme 2 using "theme_2_unlockec_level", and level 1 is open from the
// start.
int DataManager::GetUnlockedLevel(int theme) { return ReadInt(UnlockedLevelKey(theme), 1); }
// With 5 stored, 3 is ignored and 6 is written, so replaying an early level takes nothing away.
// Setting 1 on a fresh store writes nothing, as 1 is already the default.
void DataManager::SetUnlockedLevel(int theme, int level) {
    if (level > GetUnlockedLevel(theme)) WriteInt(UnlockedLevelKey(theme), level);
}

int DataManager::GetTutorialFinished() { return ReadInt("tutorialFinished", 0); }
void DataManager::SetTutorialFinished() { WriteInt("tutorialFinished", 1); }
int DataManager::GetHasShowedRate() { return ReadInt("HasShowedRate", 0); }
void DataManager::SetHasShowedRate() { WriteInt("HasShowedRate", 1); }

int DataManager::GetSoundOpen() { return ReadInt("soundOpen", 1); }
void DataManager::SetSoundOpen(int soundOpen) { WriteInt("soundOpen", soundOpen); }
int DataManager::GetMusicOpen() { return ReadInt("musicOpen", 1); }
void DataManager::SetMusicOpen(int musicOpen) { WriteInt("musicOpen", musicOpen); }
int DataManager::GetVibrationOpen() { return ReadInt("vibrationOpen", 1); }
void DataManager::SetVibrationOpen(int vibrationOpen) { WriteInt("vibrationOpen", vibrationOpen); }

// The key is tested first so that an unset language keeps following the device; once stored, the
// choice wins. The number is returned without a range check, which IsLanguageCode() offers.
int DataManager::GetSelectedLanguage() {
    sk::IPrefs* p = Prefs();
    if (!p || !p->HasKey("selectedLanguage")) return GetDefaultLanguage();
    return p->GetInt("selectedLanguage", GetDefaultLanguage());
}
void DataManager::SetSelectedLanguage(int selectedLanguage) { WriteInt("selectedLanguage", selectedLanguage); }

LanguageCode DataManager::DefaultLanguageFor(const std::string& isoCode) {
    // Only the primary subtag counts: "zh", "zh-Hans", "zh_TW" are all Chinese.
    std::string primary;
    // Copies the letters in lower case up to the first separator, so "PT_br" becomes "pt". The
    // cast to unsigned char is needed because std::tolower is undefined for negative char values.
    for (char c : isoCode) {
        if (c == '-' || c == '_') break;
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (primary == "zh") return LanguageCode::Chinese;
    if (primary == "ja") return LanguageCode::Japanese;
    if (primary == "pt") return LanguageCode::Portuguese;
    if (primary == "es") return LanguageCode::Spanish;
    if (primary == "de") return LanguageCode::German;
    if (primary == "fr") return LanguageCode::French;
    if (primary == "ko") return LanguageCode::Korean;
    // Arabic and Russian have tables and places in the language list like the others.
    if (primary == "ar") return LanguageCode::Arabic;
    if (primary == "ru") return LanguageCode::Russian;
    return LanguageCode::English;
}

// Without a device service the code is empty, matches no language and so ends in English.
int DataManager::GetDefaultLanguage() {
    const sk::IDevice* device = sk::Svc().device;
    return static_cast<int>(DefaultLanguageFor(device ? device->SystemLanguage() : std::string()));
}

int DataManager::GetGameGroup() { return ReadInt("gameGroup", 1); }
void DataManager::SetGameGroup(int group) { WriteInt("gameGroup", group); }
int DataManager::GetReviveCount() { return ReadInt("reviveCount", 0); }
void DataManager::SetReviveCount(int reviveCount) { WriteInt("reviveCount", reviveCount); }
int DataManager::GetMagUseCount() { return ReadInt("magUseCount", 0); }
void DataManager::SetMagUseCount(int magUseCount) { WriteInt("magUseCount", magUseCount); }

// This getter writes on its first call. The parts are not zero-padded, so day 5 of month 3 gives a
// text beginning "3/5/"; code comparing against the stored day must build its text the same way.
// Without a store nothing is kept and each call gives the current date.
std::string DataManager::GetMissionDay() {
    std::string day = ReadString("missionDay");
    if (!day.empty()) return day;
    const sk::DateTime now = sk::GetClock().Local();
    day = std::to_string(now.month) + "/" + std::to_string(now.day) + "/" + std::to_string(now.year);
    WriteString("missionDay", day);
    return day;
}
void DataManager::SetMissionDay(const std::string& missionDay) { WriteString("missionDay", missionDay); }
int DataManager::GetMission1Theme() { return ReadInt("mission_1_Theme", 0); }
void DataManager::SetMission1Theme(int mission1Theme) { WriteInt("mission_1_Theme", mission1Theme); }
int DataManager::GetMissionNCompleteNum(int missionType) {
    return ReadInt("missionCompleteNum_" + std::to_string(missionType), 0);
}
void DataManager::SetMissionNCompleteNum(int missionType, int num) {
    WriteInt("missionCompleteNum_" + std::to_string(missionType), num);
}
// The spelling "Recevie" is part of the stored key; changing it would make values already saved
// read as 0.
int DataManager::GetMissionRecevieTimeToday(int missionType) {
    return ReadInt("missionRecevieTimeToday_" + std::to_string(missionType), 0);
}
void DataManager::SetMissionRecevieTimeToday(int missionType, int time) {
    WriteInt("missionRecevieTimeToday_" + std::to_string(missionType), time);
}

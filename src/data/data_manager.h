#pragma once
// The player's persistent state: every key of it is named here and nowhere else. Nothing is
// cached; each call reads or writes the preference store (sk::Svc().prefs) when it is made,
// so all callers see the same value. Without a preference store every read gives its
// default and every write is dropped with an error line.
#include <functional>
#include <string>

#include <functional>

#include "data/language_code.h"

class DataManager {
public:
    DataManager() = delete;

    [[nodiscard]] static int GetCoin();
    static void SetCoin(int coin);
    // Adds (or takes, when negative) coins, saturating at 0 and the int maximum; returns
    // the new balance. Every reward goes through here.
    static int AddCoin(int delta);
    // Runs the writes of one game event (a win, a box opening) as one unit of the store.
    static void Transaction(const std::function<void()>& writes);
    [[nodiscard]] static int GetStar();
    static void SetStar(int star);
    [[nodiscard]] static int GetBoxOpenCount();
    static void SetBoxOpenCount(int boxOpenedCount);
    // Levels won; raised by one at each win.
    [[nodiscard]] static int GetCompleteCount();
    static void SetCompleteCount(int completeCount);

    // Highest unlocked level of a theme; 1 when never set. A level at or below the stored
    // one is ignored, so the value never decreases.
    [[nodiscard]] static int GetUnlockedLevel(int theme);
    static void SetUnlockedLevel(int theme, int level);

    // Flags written as 1; test them with "> 0".
    [[nodiscard]] static int GetTutorialFinished();
    static void SetTutorialFinished();
    [[nodiscard]] static int GetHasShowedRate();
    static void SetHasShowedRate();

    // Switches: 1 on (the default), 0 off.
    [[nodiscard]] static int GetSoundOpen();
    static void SetSoundOpen(int soundOpen);
    [[nodiscard]] static int GetMusicOpen();
    static void SetMusicOpen(int musicOpen);
    [[nodiscard]] static int GetVibrationOpen();
    static void SetVibrationOpen(int vibrationOpen);

    // The chosen language as a LanguageCode int. Until the player picks one this follows the
    // device language (GetDefaultLanguage) without storing it.
    [[nodiscard]] static int GetSelectedLanguage();
    static void SetSelectedLanguage(int selectedLanguage);
    // The device's system language mapped to the languages the game starts in; Arabic and
    // Russian (and anything unknown) start in English.
    [[nodiscard]] static int GetDefaultLanguage();
    // The mapping behind GetDefaultLanguage, for an ISO 639-1 code ("zh", "zh-Hant", "pt_BR"...).
    [[nodiscard]] static LanguageCode DefaultLanguageFor(const std::string& isoCode);

    // The save of an interrupted level.
    [[nodiscard]] static int GetGameGroup();  // 1 when never set
    static void SetGameGroup(int group);
    [[nodiscard]] static int GetReviveCount();
    static void SetReviveCount(int reviveCount);
    [[nodiscard]] static int GetMagUseCount();
    static void SetMagUseCount(int magUseCount);

    // Today's local date as a short date text ("M/d/yyyy"), stored on the first call and
    // returned unchanged from then on.
    [[nodiscard]] static std::string GetMissionDay();
    static void SetMissionDay(const std::string& missionDay);
    [[nodiscard]] static int GetMission1Theme();
    static void SetMission1Theme(int mission1Theme);
    [[nodiscard]] static int GetMissionNCompleteNum(int missionType);
    static void SetMissionNCompleteNum(int missionType, int num);
    [[nodiscard]] static int GetMissionRecevieTimeToday(int missionType);
    static void SetMissionRecevieTimeToday(int missionType, int time);
};

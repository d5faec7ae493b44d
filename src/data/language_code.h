#pragma once
// The languages the game ships string tables for. Stored as an int under "selectedLanguage",
// so the values are fixed.

enum class LanguageCode : int {
    English = 0,
    Chinese = 1,
    Japanese = 2,
    Portuguese = 3,
    Spanish = 4,
    German = 5,
    French = 6,
    Korean = 7,
    Arabic = 8,
    Russian = 9,
};

inline constexpr int kLanguageCount = 10;

// True for the ints that name a LanguageCode (0..9).
[[nodiscard]] constexpr bool IsLanguageCode(int value) { return value >= 0 && value < kLanguageCount; }

// ISO 639-1 code of a LanguageCode ("en", "zh", ... "ru"); "en" for an int that names none.
[[nodiscard]] constexpr const char* IsoCodeOf(int value) {
    constexpr const char* kCodes[kLanguageCount] = {"en", "zh", "ja", "pt", "es", "de", "fr", "ko", "ar", "ru"};
    return IsLanguageCode(value) ? kCodes[value] : "en";
}

// Languages written right to left.
[[nodiscard]] constexpr bool IsRightToLeft(int value) { return value == static_cast<int>(LanguageCode::Arabic); }

#pragma once
// Keys of the string tables that code looks up. Scene labels carry their own keys on their
// LocalTarget; every table holds both kinds.
#include <array>
#include <string_view>

inline constexpr std::string_view kKeyIsLoading = "isloading";
// "xxxx": the level number.
inline constexpr std::string_view kKeyLevel = "level";
inline constexpr std::string_view kKeyHome = "home";
// "xxxx": the multiplier.
inline constexpr std::string_view kKeyClaim = "claim";
// "xxxx": the stage number.
inline constexpr std::string_view kKeyGiftBoxContent = "gift_box_content";
// Theme names are "theme_{index}"; the shipped catalogue has theme 0 only.
inline constexpr std::string_view kKeyThemePrefix = "theme_";
// Rating dialog, step 2: "_1" below four stars, "_2" for four and five.
inline constexpr std::string_view kKeyRateTitleLow = "rate_2_title_1";
inline constexpr std::string_view kKeyRateTitleHigh = "rate_2_title_2";
inline constexpr std::string_view kKeyRateContentLow = "rate_2_content_1";
inline constexpr std::string_view kKeyRateContentHigh = "rate_2_content_2";
inline constexpr std::string_view kKeyRateHolderLow = "rate_2_holder_1";
inline constexpr std::string_view kKeyRateHolderHigh = "rate_2_holder_2";
// The game language reported at login.
inline constexpr std::string_view kKeyLanguageId = "Id:key";
// The notice that progress cannot be saved (a read-only store; a full disk or failing writes).
inline constexpr std::string_view kKeySaveReadOnly = "save_readonly";
inline constexpr std::string_view kKeySaveFailed = "save_failed";

// Every key code looks up, theme names of the shipped catalogue included.
inline constexpr std::array<std::string_view, 15> kCodeStringKeys = {
    kKeyIsLoading,      kKeyLevel,           kKeyHome,          kKeyClaim,
    kKeyGiftBoxContent, "theme_0",           kKeyRateTitleLow,  kKeyRateTitleHigh,
    kKeyRateContentLow, kKeyRateContentHigh, kKeyRateHolderLow, kKeyRateHolderHigh,
    kKeyLanguageId,     kKeySaveReadOnly,    kKeySaveFailed,
};

// Keys whose text must carry the number placeholder "xxxx".
inline constexpr std::array<std::string_view, 3> kNumberStringKeys = {kKeyLevel, kKeyClaim, kKeyGiftBoxContent};

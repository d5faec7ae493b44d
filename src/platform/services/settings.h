#pragma once
// Every value fixed at build time. The shipped defaults (a default-constructed Settings)
// point at the development server on 127.0.0.1:8787 and carry placeholder identifiers;
// a settings file (--settings FILE) may override any of them.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct Settings {
    // Servers. An empty contentUrl means bundled content only.
    std::string eventServerUrl = "http://127.0.0.1:8787/event";
    std::string logServerUrl = "http://127.0.0.1:8787/log";
    std::string geolocationUrl = "http://127.0.0.1:8787/geo";
    std::string contentUrl;
    // Size budget of the download cache of content from contentUrl, in MiB (1 to 1048576).
    int contentCacheMiB = 200;

    // Pages. rateURL_android is opened for a five-star rating; rateURL_ios is kept for
    // completeness (nothing opens it).
    std::string rateURL_android = "http://127.0.0.1:8787/store/android";
    std::string rateURL_ios = "http://127.0.0.1:8787/store/ios";
    std::string url_privacy = "http://127.0.0.1:8787/privacy";
    std::string url_terms = "http://127.0.0.1:8787/terms";

    // Ad mediation: SDK key (86 letters, digits, underscores) and the four ad units
    // (16 lower-case hexadecimal digits each).
    std::string adSdkKey = "SEEKLING_DEV_SDK_KEY_00000000000000000000000000000000000000000000000000000000000000000";
    std::string interstitialAdUnitId = "de0000000000a001";
    std::string rewardedAdUnitId = "de0000000000a002";
    std::string appOpenAdUnitId = "de0000000000a003";
    std::string bannerAdUnitId = "de0000000000a004";

    // Header bidding: application and slot identifiers (UUIDs).
    std::string biddingAppId = "de000000-0000-4000-8000-00000000b001";
    std::string biddingInterstitialSlotId = "de000000-0000-4000-8000-00000000b002";
    std::string biddingRewardedSlotId = "de000000-0000-4000-8000-00000000b003";
    std::string biddingBannerSlotId = "de000000-0000-4000-8000-00000000b004";
    // Store page given to the second bidding SDK as application information.
    std::string biddingStoreUrl = "http://127.0.0.1:8787/store/android";

    // Attribution: app token (12 lower-case letters and digits) and the milestone event
    // tokens (6 characters each) for 1, 3, 5, 10, 20, 30, 40, 50 and 80 won levels.
    std::string attributionAppToken = "devapptoken0";
    std::array<std::string, 9> milestoneTokens{"devms1", "devms2", "devms3", "devms4", "devms5",
                                               "devms6", "devms7", "devms8", "devms9"};

    float interstitialCD = 10.0f;  // seconds between full-screen ads
    bool debug = false;            // configuration manager's debug switch
    bool isDebug = false;          // game-log records marked as from a test build

    // The "sim" object of the file, as JSON text, untouched ("{}" when absent).
    std::string sim = "{}";
};

// Applies the members of a JSON object to `settings`. Every key is optional; an unknown
// key, a value of the wrong type or text that is not a JSON object is an error naming the
// key. On error `settings` is left unchanged and `error` says why.
[[nodiscard]] bool ParseSettings(std::string_view jsonText, Settings& settings, std::string& error);
// A settings file holds a few dozen keys (a few KiB); anything past this is refused unread.
inline constexpr size_t kMaxSettingsBytes = 1u << 20;
// Reads the file and parses it as above; a file that cannot be read or is larger than
// kMaxSettingsBytes is an error too.
[[nodiscard]] bool LoadSettingsFile(const std::string& path, Settings& settings, std::string& error);

// Every secret value (SDK key, ad unit, bidding and attribution identifiers and tokens),
// non-empty ones only: none of them may appear in a log line.
[[nodiscard]] std::vector<std::string> SecretValues(const Settings& settings);

}  // namespace sk

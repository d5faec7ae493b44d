#pragma once
// Values exchanged with the ad-mediation SDK.
#include <string>
#include <string_view>
#include <variant>

#include "platform/services/sdk_bid_types.h"

namespace sk::sdk {

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner };

// Format text carried in AdInfo: "interstitial", "rewarded", "app_open", "banner".
[[nodiscard]] std::string_view ToString(AdFormat format);

// What the mediation reports about a filled or shown ad.
struct AdInfo {
    std::string adUnitIdentifier;
    AdFormat format = AdFormat::Interstitial;
    std::string formatText;  // ToString(format)
    std::string networkName;
    std::string placement;   // as given to Show (empty when none), or the banner's placement
    double revenue = 0;      // US dollars for this impression; 0 until shown
};

enum class AdErrorCode {
    NoFill = 204,
    NotInitialized = -1,
    InvalidRequest = -2,  // empty unit id, or a banner unit used as a full-screen one
    AdNotReady = -3,
    AlreadyShowing = -4,  // another full-screen ad is on screen
    DisplayFailed = -5,
};

struct AdError {
    AdErrorCode code = AdErrorCode::NoFill;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

enum class BannerPosition { TopLeft, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };

struct AdColor {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1
};

// A local extra parameter of a unit: plain text or a header-bidding answer, handed over unchanged.
using LocalExtraValue = std::variant<std::string, BidResponse, BidError>;

}  // namespace sk::sdk

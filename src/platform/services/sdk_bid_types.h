#pragma once
// Requests and answers of the header-bidding SDK.
#include <string>

namespace sk::sdk {

enum class BidSlotKind { Banner, Interstitial, Video };

struct BidRequest {
    BidSlotKind kind = BidSlotKind::Banner;
    std::string slotId;
    int width = 0;  // pixels
    int height = 0;

    [[nodiscard]] static BidRequest Banner(std::string slot, int w, int h) {
        return {BidSlotKind::Banner, std::move(slot), w, h};
    }
    // A full-screen interstitial slot; its size is the phone's portrait screen.
    [[nodiscard]] static BidRequest Interstitial(std::string slot) {
        return {BidSlotKind::Interstitial, std::move(slot), 320, 480};
    }
    [[nodiscard]] static BidRequest Video(std::string slot, int w, int h) {
        return {BidSlotKind::Video, std::move(slot), w, h};
    }
};

// A won bid, passed on unchanged to the ad mediation as a local extra parameter.
struct BidResponse {
    std::string slotId;
    int width = 0;
    int height = 0;
    double priceUsd = 0;   // per thousand impressions
    std::string keywords;  // targeting payload, e.g. "sk_bid=1.25;sk_size=320x50"
};

enum class BidErrorCode { NoBid = 1, NotInitialized = 2, InvalidRequest = 3 };

struct BidError {
    BidErrorCode code = BidErrorCode::NoBid;
    std::string message;
};

}  // namespace sk::sdk

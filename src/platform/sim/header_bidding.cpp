/*
 * Answers bid requests from settings and random draws instead of a network. LoadBid settles the
 * result at once, then schedules a single task that hands either the error or the bid to its
 * handler after the latency. Initialize only has to come before the request, not before the
 * answer.
 */
#include "platform/sim/header_bidding.h"

#include <cstdio>
#include <optional>

#include "platform/core/log.h"

namespace sk::sim {

void HeaderBidding::Initialize(std::string_view applicationId) {
    if (applicationId.empty()) {
        LogError("HeaderBidding: Initialize without an application id; bid requests will fail");
        return;
    }
    initialized_ = true;
}

void HeaderBidding::LoadBid(const BidRequest& request, SuccessHandler onSuccess, ErrorHandler onError) {
    // The first failing check names the error, so the win chance is consulted only for a valid
    // request after Initialize.
    std::optional<BidError> error;
    if (!initialized_) {
        error = BidError{BidErrorCode::NotInitialized, "Header bidding not initialised"};
    } else if (request.slotId.empty() || request.width <= 0 || request.height <= 0) {
        error = BidError{BidErrorCode::InvalidRequest, "Bid request needs a slot id and a positive size"};
    } else if (!context_.Chance(context_.settings.biddingSuccessRate)) {
        error = BidError{BidErrorCode::NoBid, "No bid"};
    }
    if (error) {
        // The error goes through the scheduler too, so onError does not run inside LoadBid, where
        // the caller may still be setting up.
        context_.scheduler.After(context_.settings.biddingLatencySeconds,
                                 [err = std::move(*error), onError = std::move(onError)] {
                                     if (onError) onError(err);
                                 });
        return;
    }
    BidResponse r;
    r.slotId = request.slotId;
    r.width = request.width;
    r.height = request.height;
    r.priceUsd = static_cast<double>(
        context_.random.Range(context_.settings.bidPriceMinUsd, context_.settings.bidPriceMaxUsd));
    char keywords[96];
    // A price of 1.5 for a 320 by 50 slot gives "sk_bid=1.50;sk_size=320x50". Only this text is
    // rounded to cents; priceUsd keeps the drawn value.
    std::snprintf(keywords, sizeof keywords, "sk_bid=%.2f;sk_size=%dx%d", r.priceUsd, r.width, r.height);
    r.keywords = keywords;
    context_.scheduler.After(context_.settings.biddingLatencySeconds,
                             [r = std::move(r), onSuccess = std::move(onSuccess)] {
                                 if (onSuccess) onSuccess(r);
                             });
}

}  // namespace sk::sim

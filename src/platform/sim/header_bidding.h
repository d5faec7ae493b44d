#pragma once
// Simulated header-bidding SDK: a bid request by slot and size is answered exactly
// once, success or error, biddingLatencySeconds later from inside Simulation::Pump.
// Slot and application identifiers are never written to the log.
#include <functional>
#include <string>
#include <string_view>

#include "platform/sim/sim_context.h"

namespace sk::sim {

class HeaderBidding final : public IHeaderBidding {
public:
    explicit HeaderBidding(const SimContext& context) : context_(context) {}

    // An empty application id is an error; requests then answer NotInitialized.
    void Initialize(std::string_view applicationId) override;
    [[nodiscard]] bool IsInitialized() const override { return initialized_; }
    // The network that mediates the bids (informational in the simulation).
    void SetMediationNetwork(std::string network) override { mediationNetwork_ = std::move(network); }
    [[nodiscard]] const std::string& MediationNetwork() const override { return mediationNetwork_; }

    // Wins with chance biddingSuccessRate at a price drawn from [bidPriceMinUsd,
    // bidPriceMaxUsd]. Before Initialize, with an empty slot or a size that is not
    // positive the answer is an error, after the same latency.
    void LoadBid(const BidRequest& request, SuccessHandler onSuccess, ErrorHandler onError) override;

private:
    SimContext context_;
    std::string mediationNetwork_;
    bool initialized_ = false;
};

class SecondBidding final : public ISecondBidding {
public:
    void SetAppInfo(BiddingAppInfo info) override { appInfo_ = std::move(info); }
    [[nodiscard]] const BiddingAppInfo& AppInfo() const override { return appInfo_; }

private:
    BiddingAppInfo appInfo_;
};

}  // namespace sk::sim

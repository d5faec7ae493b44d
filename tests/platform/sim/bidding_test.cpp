/*
 * Checks that a bid request gets one answer, a response or an error, once the bidding latency has
 * passed on the simulated clock. Request sends it, notes which callback ran and when, and pumps
 * for 3 seconds before it returns the record. The tests that call it build a new Simulation for
 * each request, so the recorded time equals the latency.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace sk::sim::test {
namespace {

// The time stays at -1 until a callback runs, and count reveals a second answer that would
// otherwise just overwrite the first.
struct Answer {
    double at = -1;
    std::optional<BidResponse> response;
    std::optional<BidError> error;
    int count = 0;
};

Answer Request(Simulation& sim, const BidRequest& request) {
    // Both callbacks share ownership, so the record stays valid even if they are kept after this
    // function returns.
    auto answer = std::make_shared<Answer>();
    sim.Bidding().LoadBid(
        request,
        [answer, &sim](const BidResponse& r) {
            answer->at = sim.Now();
            answer->response = r;
            ++answer->count;
        },
        [answer, &sim](const BidError& e) {
            answer->at = sim.Now();
            answer->error = e;
            ++answer->count;
        });
    // Frames of 0.25 are exact in binary, so a latency of 0.5 is met on the second one. The rest
    // of the 3 seconds gives a duplicate answer time to appear.
    PumpFor(sim, 3, 0.25f);
    return *answer;
}

class BiddingTest : public ::testing::Test {
protected:
    TempDir dir_;
    LogCapture log_;
};

TEST_F(BiddingTest, AWonBidAnswersAfterTheLatencyWithPriceAndKeywords) {
    SimSettings s;
    s.biddingLatencySeconds = 0.5f;
    s.biddingSuccessRate = 1;
    s.bidPriceMinUsd = 1.0f;
    s.bidPriceMaxUsd = 2.0f;
    Simulation sim(s, dir_.Path(), 3);
    sim.Bidding().Initialize("app-id");
    const Answer a = Request(sim, BidRequest::Banner("slot-1", 320, 50));
    EXPECT_EQ(a.count, 1);
    EXPECT_DOUBLE_EQ(a.at, 0.5);
    ASSERT_TRUE(a.response);
    EXPECT_EQ(a.response->slotId, "slot-1");
    EXPECT_EQ(a.response->width, 320);
    EXPECT_EQ(a.response->height, 50);
    EXPECT_GE(a.response->priceUsd, 1.0);
    EXPECT_LE(a.response->priceUsd, 2.0);
    EXPECT_NE(a.response->keywords.find("sk_size=320x50"), std::string::npos);
}

TEST_F(BiddingTest, EveryOtherRequestAnswersAnErrorExactlyOnce) {
    struct Case {
        const char* name;
        float successRate;
        bool initialise;
        BidRequest request;
        BidErrorCode code;
    };
    // All rows but the first have a success rate of 1, so their errors must come from the missing
    // initialisation or the request itself, not from the draw. They still wait the full 0.5 s
    // instead of answering inside LoadBid.
    const Case cases[] = {
        {"no bid", 0, true, BidRequest::Video("slot", 320, 480), BidErrorCode::NoBid},
        {"not initialised", 1, false, BidRequest::Interstitial("slot"), BidErrorCode::NotInitialized},
        {"empty slot", 1, true, BidRequest::Banner("", 320, 50), BidErrorCode::InvalidRequest},
        {"zero size", 1, true, BidRequest::Banner("slot", 0, 50), BidErrorCode::InvalidRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSettings s;
        s.biddingLatencySeconds = 0.5f;
        s.biddingSuccessRate = c.successRate;
        Simulation sim(s, dir_.Path(), 3);
        if (c.initialise) sim.Bidding().Initialize("app-id");
        const Answer a = Request(sim, c.request);
        EXPECT_EQ(a.count, 1);
        EXPECT_DOUBLE_EQ(a.at, 0.5);
        ASSERT_TRUE(a.error);
        EXPECT_EQ(a.error->code, c.code);
        EXPECT_FALSE(a.error->message.empty());
    }
}

TEST_F(BiddingTest, SecondBidderKeepsTheAppInformation) {
    Simulation sim(SimSettings{}, dir_.Path(), 3);
    sim.SecondBidder().SetAppInfo(BiddingAppInfo{"https://store.example/app"});
    EXPECT_EQ(sim.SecondBidder().AppInfo().storeUrl, "https://store.example/app");
}

}  // namespace
}  // namespace sk::sim::test

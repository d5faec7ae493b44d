// The full-screen units: load back-off, the first-load pre-bid, the interstitial's 1 s
// fallback.
#include <map>

#include "ads_fixture.h"

namespace ads_test {
namespace {

using sk::sim::AdFormat;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class AdUnitsTest : public AdsFixture {};

// A seeded run where a quarter of the loads fill. Every loaded interstitial is shown and
// closed at once, so loads come only from the unit: after a failure (back-off) or after
// a close (reload). Each failure must be followed by the next answer exactly
// 2^min(6, failures in a row) seconds plus the load latency later.
TEST_F(AdUnitsTest, FailedLoadsBackOffAndASuccessResets) {
    sk::sim::SimSettings s = FastSdk();
    // Three loads in four fail on average, which produces the long failure streaks the test needs.
    // The seed passed to Boot fixes the order of fills, so the two limits checked at the end hold
    // for this seed and this number of frames; changing either can break them.
    s.fillRate = 0.25f;
    s.loadLatencySeconds = 1.0f;
    Boot(s, 11);
    struct Answer {
        double at;
        bool filled;
    };
    std::vector<Answer> answers;
    // Subscribing after Boot misses no answer: Boot runs a single 0.25 s frame, while
    // initialisation alone takes 1 s.
    auto& e = sim->Ads().Events(AdFormat::Interstitial);
    e.Loaded.Subscribe([&](const std::string&, const sk::sim::AdInfo&) { answers.push_back({Now(), true}); });
    e.LoadFailed.Subscribe([&](const std::string&, const sk::sim::AdError&) { answers.push_back({Now(), false}); });
    // 12,000 frames of 0.25 s are 3,000 s of simulated time, enough for several waits at the 64 s
    // cap.
    for (int frame = 0; frame < 12'000; ++frame) {
        Step();
        // An ad on screen is closed before another is shown. Without this loop a loaded ad would
        // just stay ready, no reload would follow and the run would stop giving answers.
        if (presenter.IsPresenting()) (void)presenter.Close();
        else if (manager->Interstitial->IsReady()) manager->Interstitial->Show();
    }
    int streak = 0, longest = 0, resets = 0;
    // The last answer has no successor to measure against, so it is left out of the check and of
    // the counts.
    for (size_t i = 0; i + 1 < answers.size(); ++i) {
        if (answers[i].filled) {
            // Only streaks of two or more count as a reset, because only then had the wait grown
            // beyond its first step. The next failure is again expected to wait 2 s.
            if (streak >= 2) ++resets;
            streak = 0;
            continue;
        }
        ++streak;
        longest = std::max(longest, streak);
        // The added 1.0 is the load latency set above. One failure gives 2 + 1 = 3 s, the third in
        // a row 8 + 1 = 9 s, the sixth and all later ones 64 + 1 = 65 s. Times are multiples of
        // 0.25 s, so the gaps compare exactly.
        const double expected = (1 << std::min(6, streak)) + 1.0;
        ASSERT_DOUBLE_EQ(answers[i + 1].at - answers[i].at, expected)
            << "failure " << streak << " in a row at " << answers[i].at << " s";
    }
    // The seeded run covers the whole ladder and resets after a streak.
    EXPECT_GE(longest, 8);
    EXPECT_GE(resets, 2);
}

// Runs both formats with a bid that surely succeeds and one that surely fails. The first load must
// wait for the bid's answer whatever it is, and the reload after a close must not wait for
// another.
TEST_F(AdUnitsTest, FirstLoadWaitsForThePreBidWonOrLostLaterLoadsDoNot) {
    struct Case {
        AdFormat format;
        float bidSuccess;
    };
    for (Case c : {Case{AdFormat::Interstitial, 1}, Case{AdFormat::Interstitial, 0}, Case{AdFormat::Rewarded, 1},
                   Case{AdFormat::Rewarded, 0}}) {
        SCOPED_TRACE(testing::Message() << sk::sim::ToString(c.format) << " bid success " << c.bidSuccess);
        // Boot replaces the simulation before the engine, so the old scene has to be destroyed
        // first, while the simulation it listens to still exists. The manager pointer is dropped
        // because it points into that scene.
        manager = nullptr;
        engine.reset();
        sim.reset();
        sk::sim::SimSettings s = FastSdk();
        s.biddingSuccessRate = c.bidSuccess;
        Boot(s);
        const bool interstitial = c.format == AdFormat::Interstitial;
        const std::string id = interstitial ? settings.interstitialAdUnitId : settings.rewardedAdUnitId;
        std::vector<double> loaded;
        // The handler refers to this pass's vector, which dies before the simulation does. That
        // works because no frame runs between the end of a pass and the resets at the top of the
        // next.
        sim->Ads().Events(c.format).Loaded.Subscribe(
            [&](const std::string&, const sk::sim::AdInfo&) { loaded.push_back(Now()); });
        RunUntil([this] { return sim->Ads().IsInitialized(); });
        const double initialisedAt = Now();
        RunUntil([&] { return !loaded.empty(); });
        // Initialised -> pre-bid answer 0.5 s -> load 2 s.
        EXPECT_DOUBLE_EQ(loaded[0] - initialisedAt, 2.5);

        // The bid's outcome reaches the ad SDK as a local extra parameter of the ad unit, under
        // one key for a response and another for an error. Exactly one of the two may be present.
        const auto* response = sim->Ads().LocalExtraParameter(c.format, id, "amazon_ad_response");
        const auto* error = sim->Ads().LocalExtraParameter(c.format, id, "amazon_ad_error");
        double price = 0;
        if (c.bidSuccess > 0) {
            ASSERT_NE(response, nullptr);
            EXPECT_EQ(error, nullptr);
            const auto& bid = std::get<sk::sim::BidResponse>(*response);
            EXPECT_EQ(bid.slotId, interstitial ? settings.biddingInterstitialSlotId : settings.biddingRewardedSlotId);
            EXPECT_EQ(bid.width, 320);
            EXPECT_EQ(bid.height, 480);
            // Kept to compare with the stored response after the second load.
            price = bid.priceUsd;
        } else {
            EXPECT_EQ(response, nullptr);
            ASSERT_NE(error, nullptr);
        }

        if (interstitial) manager->Interstitial->Show();
        else manager->Rewarded->Show();
        RunUntil([this] { return presenter.IsPresenting(); });
        ASSERT_TRUE(presenter.Close());
        Step();
        // Read one frame after the close; the second load must land exactly 2 s, the bare load
        // latency, after this frame. Another pre-bid would make it 2.5 s.
        const double closedAt = Now();
        RunUntil([&] { return loaded.size() == 2; });
        EXPECT_DOUBLE_EQ(loaded[1] - closedAt, 2.0) << "a later load asks the SDK directly";
        if (c.bidSuccess > 0) {
            const auto& again = std::get<sk::sim::BidResponse>(
                *sim->Ads().LocalExtraParameter(c.format, id, "amazon_ad_response"));
            EXPECT_EQ(again.priceUsd, price) << "no second pre-bid replaced the first answer";
        }
    }
}

// The caller is continued by the 1 s fallback while the ad is still on screen, so the later close
// must not continue it again.
TEST_F(AdUnitsTest, InterstitialHiddenAfterTheFallbackDoesNotContinueTwice) {
    Boot();
    RunUntil([this] { return manager->Interstitial->IsReady(); });
    SetWins(3);
    int continued = 0;
    manager->ShowInterstitial([&] { ++continued; });
    // Three frames, one short of the fallback; the single step below reaches it.
    Run(0.75);
    EXPECT_EQ(continued, 0);
    Step();  // 1 s of frame time since the request
    EXPECT_EQ(continued, 1);
    ASSERT_TRUE(presenter.IsPresenting());
    Run(3);
    ASSERT_TRUE(presenter.Close());
    Run(1);
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(manager->Interstitial->isShowing);
}

TEST_F(AdUnitsTest, InterstitialDisplayFailureContinuesOnceAndReloads) {
    Boot();
    RunUntil([this] { return manager->Interstitial->IsReady(); });
    SetWins(3);
    // Set only after the ad has loaded, so the load succeeds and just the display fails.
    presenter.refuse = true;
    int continued = 0;
    manager->ShowInterstitial([&] { ++continued; });
    // Shorter than the 1 s fallback, so the continuation can only come from the display failure.
    Run(0.5);
    EXPECT_EQ(continued, 1);
    // Goes past the 1 s mark, where a fallback still running would continue a second time, and
    // leaves time for the 2 s reload.
    Run(2);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(manager->Interstitial->IsReady());
}

// The fields run from year to milliseconds. Milliseconds are not padded either: 40 is written as
// "40", not "040". The second case has two-digit fields throughout and three-digit milliseconds.
TEST_F(AdUnitsTest, Date2TimeStringHasNoLeadingZeros) {
    EXPECT_EQ(AdBase::Date2TimeString({2024, 3, 5, 7, 8, 9, 40}), "2024-3-5 7:8:9:40");
    EXPECT_EQ(AdBase::Date2TimeString({1999, 12, 31, 23, 59, 59, 999}), "1999-12-31 23:59:59:999");
}

}  // namespace
}  // namespace ads_test

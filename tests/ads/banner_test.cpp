// The banner: pre-bid size by device, shown 1 s after its first load, Hide() before that
// load, later loads, one forwarded revenue per paid impression.
#include "ads_fixture.h"

namespace ads_test {
namespace {

using sk::sim::AdFormat;

class BannerTest : public AdsFixture {
protected:
    // Starts a fresh simulation and manager. The handlers are attached after Boot but before
    // initialisation is waited for, so a load can't slip past them. They add to the fixture's own
    // members, which a second boot in the same test doesn't clear.
    void BootInitialised(bool tablet = false) {
        sk::sim::SimSettings s = FastSdk();
        s.tablet = tablet;
        Boot(s);
        sim->Ads().Events(AdFormat::Banner).Loaded.Subscribe(
            [this](const std::string&, const sk::sim::AdInfo&) { loadedAt.push_back(Now()); });
        sim->Ads().Events(AdFormat::Banner).RevenuePaid.Subscribe(
            [this](const std::string&, const sk::sim::AdInfo&) { ++paid; });
        RunUntil([this] { return sim->Ads().IsInitialized(); });
    }
    [[nodiscard]] bool Visible() const { return sim->Ads().IsBannerVisible(settings.bannerAdUnitId); }

    std::vector<double> loadedAt;
    int paid = 0;
};

TEST_F(BannerTest, PreBidSizeFollowsTheDevice) {
    for (bool tablet : {true, false}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // The second pass boots again inside the same fixture, so the objects of the first go
        // before that: the manager pointer is cleared, then the engine is destroyed, then the
        // simulation.
        manager = nullptr;
        engine.reset();
        sim.reset();
        BootInitialised(tablet);
        manager->ShowBanner();
        Run(1);
        const auto* extra = sim->Ads().LocalExtraParameter(AdFormat::Banner, settings.bannerAdUnitId,
                                                           "amazon_ad_response");
        ASSERT_NE(extra, nullptr);
        const auto& bid = std::get<sk::sim::BidResponse>(*extra);
        EXPECT_EQ(bid.slotId, settings.biddingBannerSlotId);
        EXPECT_EQ(bid.width, tablet ? 728 : 320);
        EXPECT_EQ(bid.height, tablet ? 90 : 50);
    }
}

TEST_F(BannerTest, ShownOneSecondAfterItsFirstLoadAndLaterLoadsScheduleNothing) {
    BootInitialised();
    manager->ShowBanner();
    RunUntil([this] { return !loadedAt.empty(); });
    EXPECT_FALSE(Visible());
    Run(0.75);
    EXPECT_FALSE(Visible());
    // This step completes the second: 0.75 s already run plus one 0.25 s frame gives the 1.0
    // checked below.
    Step();
    EXPECT_TRUE(Visible());
    EXPECT_DOUBLE_EQ(Now() - loadedAt[0], 1.0);
    EXPECT_EQ(manager->Banner->successCount, 1);

    // Hidden right after a refresh load: a Show scheduled by that load would bring it back.
    RunUntil([this] { return loadedAt.size() == 2; });
    manager->HideBanner();
    // Three seconds outlast the one-second show delay, so a Show scheduled by the second load
    // would have run by now.
    Run(3);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(manager->Banner->successCount, 2);
    manager->ShowBanner();
    // No frame is stepped here: with an ad already loaded, the banner shows within the call.
    EXPECT_TRUE(Visible());
    Run(12);
    EXPECT_GE(paid, 2);
    EXPECT_EQ(static_cast<int>(revenue.size()), paid);
    for (const auto& r : revenue) EXPECT_EQ(r.placement, "banner");
}

TEST_F(BannerTest, HiddenBeforeItsFirstLoadStaysHiddenUntilTheNextShow) {
    BootInitialised();
    manager->ShowBanner();
    Step();
    manager->HideBanner();
    // The load arrives while the banner is hidden. The 10 s that follow cover the show delay many
    // times over and must bring neither a banner nor a paid impression.
    RunUntil([this] { return !loadedAt.empty(); });
    Run(10);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(paid, 0);
    manager->ShowBanner();
    EXPECT_TRUE(Visible());
}

}  // namespace
}  // namespace ads_test

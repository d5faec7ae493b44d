/*
 * Drives the simulated ad mediation through loads, shows and banners on a hand-stepped clock and
 * compares what it reports with expected timelines. Start builds a Simulation, hooks a Timeline to
 * its events and pumps to t = 1.00, so the times in tests that use it count from there. Load and
 * Show give their results during a later Pump, as entries made of the time, the event and its
 * details. A test either passes in the recording presenter, which it advances by hand, or leaves
 * it out, and then shows finish by their configured durations.
 */
#include <gtest/gtest.h>

#include "platform/sim/recording_ad_presenter.h"
#include "sim_fixture.h"

namespace sk::sim::test {
namespace {

using ::testing::ElementsAre;

constexpr float kDt = 0.25f;  // exact in binary, so every latency below lands on a frame

// Fixed values let the expected times be worked out by hand: a load at 1.00 answers at 3.00, and a
// show made then displays at 3.25. A fill rate of 1 makes loads succeed. Tests change single
// fields of the copy they get.
SimSettings TestSettings() {
    SimSettings s;
    s.initLatencySeconds = 1.0f;
    s.loadLatencySeconds = 2.0f;
    s.showLatencySeconds = 0.25f;
    s.fillRate = 1.0f;
    s.interstitialSeconds = 5.0f;
    s.appOpenSeconds = 4.0f;
    s.rewardedRewardSeconds = 3.0f;
    s.rewardedCloseAfterRewardSeconds = 1.0f;
    s.closeButtonDelaySeconds = 2.0f;
    s.revenueMinUsd = 0.01f;
    s.revenueMaxUsd = 0.02f;
    s.rewardLabel = "coins";
    s.rewardAmount = 5;
    s.bannerRefreshSeconds = 10.0f;
    return s;
}

// A simulation whose mediation is initialised (at t = 1.00) and watched.
class AdsTest : public ::testing::Test {
protected:
    // Replaces the simulation on each call, so a test can loop over cases and begin each at t = 0
    // with the same seed. The handlers are attached before Initialize and before the first pump,
    // so the Initialized event itself lands on the timeline.
    void Start(SimSettings s, bool recording) {
        // Just one branch of the conditional is evaluated, so s is moved from once.
        sim_ = recording ? std::make_unique<Simulation>(std::move(s), dir_.Path(), 7, presenter_)
                         : std::make_unique<Simulation>(std::move(s), dir_.Path(), 7);
        timeline_ = std::make_unique<Timeline>(*sim_);
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner})
            Watch(Ads(), f, *timeline_);
        Ads().Initialized.Subscribe([this] { timeline_->Add("Initialized"); });
        Ads().Initialize("test-sdk-key");
        PumpFor(*sim_, 1.0, kDt);
    }
    AdMediation& Ads() { return sim_->Ads(); }
    std::vector<std::string>& Events() { return timeline_->entries; }

    TempDir dir_;
    LogCapture log_;
    // Members are destroyed in reverse order, so the simulation goes before the presenter and the
    // directory it was given.
    RecordingAdPresenter presenter_;
    std::unique_ptr<Simulation> sim_;
    std::unique_ptr<Timeline> timeline_;
};

TEST_F(AdsTest, InitialisesAfterItsLatencyAndNotBefore) {
    sim_ = std::make_unique<Simulation>(TestSettings(), dir_.Path(), 7, presenter_);
    int raised = 0;
    Ads().Initialized.Subscribe([&] { ++raised; });
    Ads().Initialize("key");
    Ads().Initialize("key");  // a second start changes nothing
    // Three frames of 0.25 stop one short of the 1.00 latency; the single pump that follows
    // reaches it.
    PumpFor(*sim_, 0.75, kDt);
    EXPECT_FALSE(Ads().IsInitialized());
    sim_->Pump(kDt);
    EXPECT_TRUE(Ads().IsInitialized());
    // Pumping on shows that neither the repeated Initialize nor later frames raise the event
    // again.
    PumpFor(*sim_, 5, kDt);
    EXPECT_EQ(raised, 1);
}

TEST_F(AdsTest, EmptySdkKeyNeverInitialises) {
    sim_ = std::make_unique<Simulation>(TestSettings(), dir_.Path(), 7, presenter_);
    Ads().Initialize("");
    // Five times the initialisation latency, so a start that was merely late would show.
    PumpFor(*sim_, 5, kDt);
    EXPECT_FALSE(Ads().IsInitialized());
    ASSERT_EQ(log_.errors.size(), 1u);
    EXPECT_NE(log_.errors[0].find("without an SDK key"), std::string::npos);
}

TEST_F(AdsTest, LoadAnswersAfterLatencyByFillRate) {
    struct Case {
        float fillRate;
        const char* answer;
        bool ready;
    };
    for (const Case& c : {Case{1.0f, "3.00 Loaded", true}, Case{0.0f, "3.00 LoadFailed 204 No Fill", false}}) {
        SCOPED_TRACE(c.fillRate);
        SimSettings s = TestSettings();
        s.fillRate = c.fillRate;
        Start(s, true);
        Ads().Load(AdFormat::Interstitial, "inter-unit");
        Ads().Load(AdFormat::Interstitial, "inter-unit");  // ignored while loading
        // Stops at 2.75, one frame short of the answer. The next pump runs on to 4.75, so a second
        // answer caused by the repeated Load would appear in the event list.
        PumpFor(*sim_, 1.75, kDt);
        EXPECT_FALSE(Ads().IsReady(AdFormat::Interstitial, "inter-unit"));
        PumpFor(*sim_, 2.0, kDt);
        EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", c.answer));
        EXPECT_EQ(Ads().IsReady(AdFormat::Interstitial, "inter-unit"), c.ready);
        EXPECT_FALSE(Ads().IsReady(AdFormat::Rewarded, "inter-unit")) << "units are per format";
    }
}

TEST_F(AdsTest, FailureMessagesAreDrawnFromTheList) {
    SimSettings s = TestSettings();
    s.fillRate = 0;
    // With a single entry in the list the draw has one possible result.
    s.loadFailureMessages = {"Network timeout"};
    Start(s, true);
    Ads().Load(AdFormat::AppOpen, "open-unit");
    PumpFor(*sim_, 2.0, kDt);
    EXPECT_EQ(Events().back(), "3.00 LoadFailed 204 Network timeout");
}

TEST_F(AdsTest, BadLoadsFailAtTheNextPump) {
    sim_ = std::make_unique<Simulation>(TestSettings(), dir_.Path(), 7, presenter_);
    timeline_ = std::make_unique<Timeline>(*sim_);
    Watch(Ads(), AdFormat::Rewarded, *timeline_);
    Watch(Ads(), AdFormat::Banner, *timeline_);
    Ads().Load(AdFormat::Rewarded, "rewarded-unit");  // before initialisation
    EXPECT_TRUE(Events().empty()) << "events wait for Pump";
    // This frame moves the clock to 0.25 and delivers the first failure. Initialisation then
    // completes at 1.25, and the next two failures arrive one frame later at 1.50, without waiting
    // for the 2-second load latency.
    sim_->Pump(kDt);
    Ads().Initialize("key");
    PumpFor(*sim_, 1.0, kDt);
    Ads().Load(AdFormat::Rewarded, "");
    Ads().Load(AdFormat::Banner, "banner-unit");
    sim_->Pump(kDt);
    EXPECT_THAT(Events(), ElementsAre("0.25 LoadFailed -1 SDK not initialised", "1.50 LoadFailed -2 Empty ad unit id",
                                      "1.50 LoadFailed -2 Banner units load through CreateBanner"));
}

TEST_F(AdsTest, RewardedShowRunsDisplayedRewardHiddenInOrder) {
    Start(TestSettings(), true);
    Ads().Load(AdFormat::Rewarded, "rewarded-unit");
    PumpFor(*sim_, 2.0, kDt);
    Ads().Show(AdFormat::Rewarded, "rewarded-unit", "revive");
    EXPECT_FALSE(Ads().IsReady(AdFormat::Rewarded, "rewarded-unit")) << "showing consumes the ad";
    EXPECT_TRUE(Ads().IsShowingFullScreen());
    sim_->Pump(kDt);
    ASSERT_EQ(presenter_.presented.size(), 1u);
    const AdPresentation& p = presenter_.presented[0];
    EXPECT_EQ(p.format, AdFormat::Rewarded);
    EXPECT_EQ(p.adUnitId, "rewarded-unit");
    EXPECT_EQ(p.placement, "revive");
    EXPECT_TRUE(p.countsDownReward);
    EXPECT_FLOAT_EQ(p.rewardAfterSeconds, 3.0f);
    // Close is offered at 2 seconds and the reward comes at 3, so a player can leave before
    // earning it.
    EXPECT_FLOAT_EQ(p.closeAvailableAfterSeconds, 2.0f);

    // Moves to 3.50, where the presenter reports the reward and the close together. The pump to
    // 3.75 turns them into events in that order, so the game can grant the reward before it sees
    // Hidden.
    sim_->Pump(kDt);
    ASSERT_TRUE(presenter_.ReachReward());
    ASSERT_TRUE(presenter_.Close());
    EXPECT_EQ(Events().size(), 4u) << "presenter reports reach the game only from Pump";
    sim_->Pump(kDt);
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "3.00 Loaded", "3.25 Displayed", "3.25 RevenuePaid",
                                      "3.75 RewardReceived coins 5", "3.75 Hidden"));
    EXPECT_FALSE(Ads().IsShowingFullScreen());
    // The ad is already closed, so this late reward report must be dropped rather than paid a
    // second time.
    presenter_.ReachReward();
    sim_->Pump(kDt);
    EXPECT_EQ(Events().size(), 6u) << "nothing after Hidden";
}

TEST_F(AdsTest, HeadlessPresenterCompletesAfterConfiguredDurations) {
    struct Case {
        AdFormat format;
        float earlyClose;
        std::vector<std::string> shown;
    };
    // Durations count from the display at 3.25: an interstitial of 5 s hides at 8.25 and an
    // app-open ad of 4 s at 7.25. A rewarded ad pays at 3.25 + 3 = 6.25 and hides 1 s later. An
    // early close comes at 3.25 + 2 = 5.25 and brings no reward.
    const Case cases[] = {
        {AdFormat::Interstitial, 0, {"3.25 Displayed", "3.25 RevenuePaid", "8.25 Hidden"}},
        {AdFormat::AppOpen, 0, {"3.25 Displayed", "3.25 RevenuePaid", "7.25 Hidden"}},
        {AdFormat::Rewarded, 0, {"3.25 Displayed", "3.25 RevenuePaid", "6.25 RewardReceived coins 5", "7.25 Hidden"}},
        // The impatient player closes as soon as close is offered, before the reward.
        {AdFormat::Rewarded, 1, {"3.25 Displayed", "3.25 RevenuePaid", "5.25 Hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.format)) + (c.earlyClose > 0 ? " early close" : ""));
        SimSettings s = TestSettings();
        s.rewardedEarlyCloseChance = c.earlyClose;
        Start(s, false);
        Ads().Load(c.format, "unit");
        PumpFor(*sim_, 2.0, kDt);
        // Drops the Initialized and Loaded entries, which the expected lists leave out.
        Events().clear();
        Ads().Show(c.format, "unit");
        PumpFor(*sim_, 10, kDt);
        EXPECT_EQ(Events(), c.shown);
    }
}

TEST_F(AdsTest, DisplayFailuresRunNoPresenterAndConsumeNothingTwice) {
    struct Case {
        const char* name;
        float failureRate;
        bool refuse;
        const char* answer;
        size_t presented;
    };
    // The two failures share code -5 but happen at different points. The failure rate stops the
    // show before the presenter is called, while a refusal comes from the presenter itself, which
    // has recorded the presentation by then; hence 0 and 1 in the last column.
    const Case cases[] = {
        {"failure rate", 1, false, "3.25 DisplayFailed -5 Ad failed to display", 0},
        {"presenter refuses", 0, true, "3.25 DisplayFailed -5 The ad could not be presented", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSettings s = TestSettings();
        s.displayFailureRate = c.failureRate;
        // The fixture's presenter outlives each round of the loop, so without this reset its
        // presentations would add up across the cases.
        presenter_ = RecordingAdPresenter{};
        presenter_.refuse = c.refuse;
        Start(s, true);
        Ads().Load(AdFormat::Rewarded, "unit");
        PumpFor(*sim_, 2.0, kDt);
        Ads().Show(AdFormat::Rewarded, "unit");
        PumpFor(*sim_, 5, kDt);
        EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "3.00 Loaded", c.answer));
        EXPECT_EQ(presenter_.presented.size(), c.presented);
        EXPECT_FALSE(Ads().IsShowingFullScreen());
        // A display that fails uses up the loaded ad, unlike a show refused because another ad is
        // on screen, which keeps it.
        EXPECT_FALSE(Ads().IsReady(AdFormat::Rewarded, "unit"));
    }
}

TEST_F(AdsTest, ShowWithoutAdOrOverAnotherAdFailsToDisplay) {
    Start(TestSettings(), true);
    // Nothing is loaded yet, so this show fails one frame later at 1.25; the load requested right
    // after it does not rescue it.
    Ads().Show(AdFormat::Interstitial, "inter");
    Ads().Load(AdFormat::Interstitial, "inter");
    Ads().Load(AdFormat::AppOpen, "open");
    PumpFor(*sim_, 2.0, kDt);
    Ads().Show(AdFormat::Interstitial, "inter");
    // The interstitial counts as showing from the moment of its Show call, before it is displayed,
    // so this one is refused. At 3.25 the refusal is reported ahead of the interstitial's
    // Displayed.
    Ads().Show(AdFormat::AppOpen, "open");
    PumpFor(*sim_, 0.5, kDt);
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "1.25 DisplayFailed -3 Ad not ready", "3.00 Loaded",
                                      "3.00 Loaded", "3.25 DisplayFailed -4 Another full-screen ad is showing",
                                      "3.25 Displayed", "3.25 RevenuePaid"));
    EXPECT_TRUE(Ads().IsReady(AdFormat::AppOpen, "open")) << "a refused show keeps its ad";
}

TEST_F(AdsTest, AdInfoCarriesUnitFormatPlacementNetworkAndRevenue) {
    SimSettings s = TestSettings();
    s.networks = {"NetA", "NetB"};
    Start(s, false);
    std::vector<AdInfo> paid;
    Ads().Events(AdFormat::Interstitial).RevenuePaid.Subscribe([&](const std::string& id, const AdInfo& ad) {
        EXPECT_EQ(id, "inter");
        paid.push_back(ad);
    });
    // Each round lasts 8 s: 2 to load, 0.25 to display and 5 until it hides. The remaining 0.75 s
    // means the next Load starts with no ad on screen.
    for (int i = 0; i < 20; ++i) {
        Ads().Load(AdFormat::Interstitial, "inter");
        PumpFor(*sim_, 2.0, kDt);
        Ads().Show(AdFormat::Interstitial, "inter", "win");
        PumpFor(*sim_, 6.0, kDt);
    }
    ASSERT_EQ(paid.size(), 20u);
    bool sawA = false, sawB = false;
    for (const AdInfo& ad : paid) {
        EXPECT_EQ(ad.adUnitIdentifier, "inter");
        EXPECT_EQ(ad.formatText, "interstitial");
        EXPECT_EQ(ad.placement, "win");
        // The settings are given as floats, and 0.01f is about 2.2e-10 below 0.01, so the slack of
        // 1e-9 absorbs that rounding.
        EXPECT_GE(ad.revenue, 0.01 - 1e-9);
        EXPECT_LE(ad.revenue, 0.02 + 1e-9);
        sawA |= ad.networkName == "NetA";
        sawB |= ad.networkName == "NetB";
    }
    EXPECT_TRUE(sawA && sawB);
}

TEST_F(AdsTest, SameSeedRepeatsTheRun) {
    // Plays a whole session from one seed and returns a letter per load, L for loaded and F for
    // failed, in the order the answers arrive. Comparing two such strings compares the random
    // draws behind them.
    auto run = [this](uint64_t seed) {
        SimSettings s = TestSettings();
        s.fillRate = 0.5f;
        Simulation sim(s, dir_.Path(), seed, presenter_);
        sim.Ads().Initialize("key");
        std::string outcomes;
        sim.Ads().Events(AdFormat::AppOpen).Loaded.Subscribe([&](const std::string&, const AdInfo&) {
            outcomes += 'L';
        });
        sim.Ads().Events(AdFormat::AppOpen).LoadFailed.Subscribe([&](const std::string&, const AdError&) {
            outcomes += 'F';
        });
        PumpFor(sim, 1.0, kDt);
        for (int i = 0; i < 32; ++i) {
            // Each load needs a unit of its own, because a repeated load of a unit already in
            // progress is ignored and would leave fewer than 32 letters.
            sim.Ads().Load(AdFormat::AppOpen, "open" + std::to_string(i));
        }
        PumpFor(sim, 2.0, kDt);
        return outcomes;
    };
    const std::string first = run(42);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(run(42), first);
    // Both outcomes must occur, or two equal strings would say nothing about the draws.
    EXPECT_NE(first.find('L'), std::string::npos);
    EXPECT_NE(first.find('F'), std::string::npos);
}

TEST_F(AdsTest, LocalExtraParametersAreKeptPerUnitAndReplaced) {
    Start(TestSettings(), true);
    BidResponse bid;
    bid.priceUsd = 1.5;
    Ads().SetLocalExtraParameter(AdFormat::Banner, "banner", "bid_response", bid);
    // Format, unit and key match the line above, so this error takes the place of the bid
    // response; the stored value can hold either type.
    Ads().SetLocalExtraParameter(AdFormat::Banner, "banner", "bid_response", BidError{BidErrorCode::NoBid, "No bid"});
    Ads().SetLocalExtraParameter(AdFormat::Rewarded, "rewarded", "note", std::string("x"));
    const LocalExtraValue* v = Ads().LocalExtraParameter(AdFormat::Banner, "banner", "bid_response");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(std::holds_alternative<BidError>(*v));
    EXPECT_EQ(std::get<BidError>(*v).message, "No bid");
    // The format is part of the lookup: the note was set on the Rewarded unit, so the same unit
    // name under Interstitial finds nothing.
    EXPECT_EQ(Ads().LocalExtraParameter(AdFormat::Interstitial, "rewarded", "note"), nullptr);
    EXPECT_NE(Ads().LocalExtraParameter(AdFormat::Rewarded, "rewarded", "note"), nullptr);
}

TEST_F(AdsTest, TabletFlagComesFromSettings) {
    SimSettings s = TestSettings();
    s.tablet = true;
    Start(s, true);
    EXPECT_TRUE(Ads().IsTablet());
}

TEST_F(AdsTest, KeysAndUnitIdsNeverReachTheLog) {
    Start(TestSettings(), true);
    Ads().Initialize("SECRETKEY123");
    Ads().Load(AdFormat::Rewarded, "unit-abcdef0123456789");
    // The load is still pending, so this show takes the failure path, while the one after the pump
    // to 4.00 finds the ad ready. The log search therefore covers both paths.
    Ads().Show(AdFormat::Rewarded, "unit-abcdef0123456789");
    Ads().SetBannerPlacement("unit-abcdef0123456789", "x");
    Ads().CreateBanner("banner-abcdef0123456789", BannerPosition::BottomCenter);
    PumpFor(*sim_, 3, kDt);
    Ads().Show(AdFormat::Rewarded, "unit-abcdef0123456789");
    PumpFor(*sim_, 1, kDt);
    presenter_.Close();
    PumpFor(*sim_, 1, kDt);
    // In an empty log the two searches below would pass without testing anything.
    EXPECT_FALSE(log_.errors.empty());
    EXPECT_EQ(log_.All().find("abcdef0123456789"), std::string::npos) << log_.All();
    EXPECT_EQ(log_.All().find("SECRETKEY"), std::string::npos) << log_.All();
}

// ---- Banner ----

TEST_F(AdsTest, BannerPaysOncePerVisibleLoadAndRefreshesWhileVisible) {
    Start(TestSettings(), true);
    std::vector<AdInfo> paid;
    Ads().Events(AdFormat::Banner).RevenuePaid.Subscribe([&](const std::string&, const AdInfo& ad) {
        paid.push_back(ad);
    });
    Ads().CreateBanner("banner", BannerPosition::BottomCenter);
    Ads().SetBannerPlacement("banner", "banner");
    Ads().SetBannerBackgroundColor("banner", AdColor{0, 0, 0, 0});
    PumpFor(*sim_, 2.0, kDt);  // loaded at 3.00, hidden: no impression yet
    EXPECT_FALSE(Ads().IsBannerVisible("banner"));
    Ads().ShowBanner("banner");
    Ads().ShowBanner("banner");  // the same ad pays once
    sim_->Pump(kDt);
    EXPECT_TRUE(Ads().IsBannerVisible("banner"));
    PumpFor(*sim_, 11.75, kDt);  // refresh starts at 13.00: new ad at 15.00, new impression
    Ads().HideBanner("banner");
    // Thirty seconds is three refresh periods, so a refresh that ignored the hiding would leave an
    // entry.
    PumpFor(*sim_, 30, kDt);  // hidden: no refresh loads
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "3.00 Loaded", "3.25 RevenuePaid", "15.00 Loaded",
                                      "15.00 RevenuePaid"));
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[0].placement, "banner");
    EXPECT_EQ(paid[0].formatText, "banner");
    ASSERT_FALSE(presenter_.banners.empty());
    EXPECT_FALSE(presenter_.banners.back().visible);
    EXPECT_EQ(presenter_.banners.back().position, BannerPosition::BottomCenter);
}

// The load at 3.00 finds the banner hidden and earns nothing. Showing it at 5.00 pays on the next
// frame, at 5.25, with the ad already loaded.
TEST_F(AdsTest, BannerHiddenBeforeItsLoadWaitsForTheNextShow) {
    Start(TestSettings(), true);
    Ads().CreateBanner("banner", BannerPosition::BottomCenter);
    Ads().ShowBanner("banner");
    Ads().HideBanner("banner");
    PumpFor(*sim_, 4, kDt);
    Ads().ShowBanner("banner");
    sim_->Pump(kDt);
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "3.00 Loaded", "5.25 RevenuePaid"));
}

// The first load would answer at 3.00. Creating the banner again at 2.00 starts a new latency, so
// the one answer comes at 4.00, and pumping on to 5.00 shows that no other follows.
TEST_F(AdsTest, RecreatingABannerDropsTheEarlierPendingLoad) {
    Start(TestSettings(), true);
    Ads().CreateBanner("banner", BannerPosition::BottomCenter);
    PumpFor(*sim_, 1.0, kDt);
    Ads().CreateBanner("banner", BannerPosition::BottomCenter);
    PumpFor(*sim_, 3.0, kDt);
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "4.00 Loaded"));
}

TEST_F(AdsTest, BannerFailedLoadRetriesAtTheRefreshPace) {
    SimSettings s = TestSettings();
    s.fillRate = 0;
    Start(s, true);
    Ads().CreateBanner("banner", BannerPosition::TopCenter);
    Ads().ShowBanner("banner");
    // The wait runs from the failed answer, not from the request: 3.00 + 10 = 13.00 for the retry,
    // and 2 s more for its answer at 15.00, the last frame pumped.
    PumpFor(*sim_, 14.0, kDt);
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized", "3.00 LoadFailed 204 No Fill",
                                      "15.00 LoadFailed 204 No Fill"));
}

TEST_F(AdsTest, BannerCallsBeforeCreateAreErrors) {
    Start(TestSettings(), true);
    Ads().ShowBanner("banner");
    Ads().HideBanner("banner");
    PumpFor(*sim_, 3, kDt);
    // One error line for each of the two calls; unlike a bad Load, they raise no event.
    EXPECT_EQ(log_.errors.size(), 2u);
    EXPECT_FALSE(Ads().IsBannerVisible("banner"));
    EXPECT_THAT(Events(), ElementsAre("1.00 Initialized"));
}

}  // namespace
}  // namespace sk::sim::test

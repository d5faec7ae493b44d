// Interstitial pacing, the app-open stand-in, the focus rule, rewarded videos and the
// no-ad notice, through the ads manager on the simulated SDKs.
#include "ads_fixture.h"

#include <optional>

#include "data/data_manager.h"
#include "data/language_code.h"
#include "i18n/local_target.h"
#include "i18n/localization.h"

namespace ads_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds a start-up that waits until the ads an interstitial request can use are loaded.
class AdsManagerTest : public AdsFixture {
protected:
    // Waits for the interstitial and for the app-open ad that can stand in for it. The rewarded ad
    // is not awaited, so tests that show one wait for it themselves.
    void BootLoaded() {
        Boot();
        RunUntil([this] { return manager->Interstitial->IsReady() && manager->OpenAd->IsReady(); });
    }
};

TEST_F(AdsManagerTest, BelowThreeWinsShowsNothingAndContinuesAtOnce) {
    for (int wins : {0, 1, 2}) {
        SCOPED_TRACE(wins);
        sent.clear();
        presenter.presented.clear();
        // Only the first pass boots; the later ones go on with the same scene and the same loaded
        // ad, which works because no pass may use that ad up.
        if (!manager) BootLoaded();
        SetWins(wins);
        int continued = 0;
        manager->ShowInterstitial([&] { ++continued; });
        // Checked before any frame runs: the callback has to be called inside ShowInterstitial
        // itself.
        EXPECT_EQ(continued, 1);
        // Longer than the 1 s fallback, so a timer started by mistake would show up as a second
        // call.
        Run(2);
        EXPECT_EQ(continued, 1);
        EXPECT_THAT(sent, IsEmpty());
        EXPECT_THAT(presenter.presented, IsEmpty());
        EXPECT_TRUE(manager->Interstitial->IsReady());
    }
}

TEST_F(AdsManagerTest, FromThreeWinsAsksEveryTimeAndCountsOnlyStartedAds) {
    BootLoaded();
    SetWins(3);
    int first = 0, second = 0;
    manager->ShowInterstitial([&] { ++first; });
    // Once an ad has been started the caller waits for its close or for the 1 s fallback.
    EXPECT_EQ(first, 0);
    // Both events are sent during the call, before the 0.25 s show latency has passed and the ad
    // is on screen.
    EXPECT_THAT(sent, ElementsAre("interstitial_shouldShow", "interstitial_succesfulShow"));
    RunUntil([this] { return presenter.IsPresenting(); });
    ASSERT_EQ(presenter.presented.back().format, sk::sim::AdFormat::Interstitial);

    // A request made while an ad is on screen is still reported as asked for, but starts nothing
    // and continues its caller at once.
    manager->ShowInterstitial([&] { ++second; });  // one is on screen
    EXPECT_EQ(second, 1);
    EXPECT_THAT(sent, ElementsAre("interstitial_shouldShow", "interstitial_succesfulShow", "interstitial_shouldShow"));

    ASSERT_TRUE(presenter.Close());
    Run(1);
    EXPECT_EQ(first, 1);
    // The refused second request was not queued to follow the first ad.
    EXPECT_EQ(presenter.presented.size(), 1u);
}

TEST_F(AdsManagerTest, CoolDownEndsExactlyAtInterstitialCD) {
    BootLoaded();
    SetWins(5);
    EXPECT_EQ(manager->interstitialCD, settings.interstitialCD);
    manager->ShowInterstitial();
    RunUntil([this] { return presenter.IsPresenting(); });
    ASSERT_TRUE(presenter.Close());
    // Waits for the reload so that a missing ad cannot be the reason for a "not ready" below. The
    // manual clock stands still meanwhile, so the close time still equals the current time.
    RunUntil([this] { return manager->Interstitial->IsReady(); });
    const int64_t closedAt = manager->lastShowTime;
    ASSERT_EQ(closedAt, clock.NowUnixMs());

    struct Case {
        int64_t afterMs;
        bool ready;
    };
    // The limit is inclusive: 9,999 ms after the close is too early, 10,000 ms is enough.
    for (Case c : {Case{0, false}, Case{9'999, false}, Case{10'000, true}, Case{60'000, true}}) {
        // Set from the close time rather than advanced, so each case is independent of the one
        // before.
        clock.Set(closedAt + c.afterMs);
        EXPECT_EQ(manager->IsInterstitialReady(), c.ready) << c.afterMs << " ms after the close";
    }
    // Moves the clock back from 60 s to the exact limit, so that the request itself, and not just
    // the readiness query, is tested there.
    clock.Set(closedAt + 10'000);
    sent.clear();
    manager->ShowInterstitial();
    EXPECT_THAT(sent, ElementsAre("interstitial_shouldShow", "interstitial_succesfulShow"));
}

TEST_F(AdsManagerTest, RewardedCloseAlsoStartsTheCoolDown) {
    BootLoaded();
    RunUntil([this] { return manager->IsRewardedReady(); });
    SetWins(3);
    manager->ShowRewarded({}, {});
    RunUntil([this] { return presenter.IsPresenting(); });
    // The clock moves 30 s while the video is on screen. The cool-down must therefore count from
    // the close: counted from the start of the video, its 10 s would already be over and an
    // interstitial would be ready.
    clock.AdvanceMs(30'000);
    ASSERT_TRUE(presenter.Close());
    Step();
    EXPECT_EQ(manager->lastShowTime, clock.NowUnixMs());
    EXPECT_FALSE(manager->IsInterstitialReady());
}

// The interstitial unit never fills (no unit identifier), so only the app-open ad loads.
TEST_F(AdsManagerTest, AppOpenStandsInAndContinuesWhenOver) {
    struct Case {
        const char* name;
        bool refuse;  // the presenter cannot put it on screen: display failure
    };
    for (Case c : {Case{"closed", false}, Case{"display failed", true}}) {
        SCOPED_TRACE(c.name);
        // Has to happen before Boot, which builds the manager and its units from these settings.
        settings.interstitialAdUnitId.clear();
        // Same order as in the fixture's destructor: the scene goes before the simulation. In the
        // first pass there is nothing to drop yet.
        manager = nullptr;
        engine.reset();
        sim.reset();
        Boot();
        RunUntil([this] { return manager->OpenAd->IsReady(); });
        // With an interstitial ready the request would not need the app-open ad, and the test
        // would check the wrong path.
        ASSERT_FALSE(manager->Interstitial->IsReady());
        SetWins(3);
        presenter.refuse = c.refuse;
        int continued = 0;
        manager->ShowInterstitial([&] { ++continued; });
        EXPECT_EQ(continued, 0);
        // A refused ad never gets on screen, so that case goes straight to the wait below.
        if (!c.refuse) {
            RunUntil([this] { return presenter.IsPresenting(); });
            EXPECT_EQ(presenter.presented.back().format, sk::sim::AdFormat::AppOpen);
            Run(3);
            EXPECT_EQ(continued, 0) << "an app-open ad has no 1 s fallback";
            ASSERT_TRUE(presenter.Close());
        }
        // Covers the 0.25 s show latency, after which the refused ad reports its display failure.
        Run(1);
        EXPECT_EQ(continued, 1);
        Run(5);
        EXPECT_EQ(continued, 1);
        // The presenter belongs to the fixture and outlives the rebuilt simulation, so its refusal
        // has to be undone by hand.
        presenter.refuse = false;
    }
}

TEST_F(AdsManagerTest, AppOpenAdOnScreenBlocksAnInterstitial) {
    BootLoaded();
    // Shown on the unit directly, not through an interstitial request to the manager.
    manager->OpenAd->Show();
    RunUntil([this] { return presenter.IsPresenting(); });
    EXPECT_TRUE(manager->OpenAd->isShowing);
    EXPECT_TRUE(manager->Interstitial->IsReady());
    EXPECT_FALSE(manager->IsInterstitialReady());
    ASSERT_TRUE(presenter.Close());
    Step();
    EXPECT_FALSE(manager->OpenAd->isShowing);
}

TEST_F(AdsManagerTest, ReturningAfterMoreThanTenSecondsOffersAnInterstitial) {
    struct Case {
        int wins;
        int64_t awayMs;
        bool asks;
    };
    BootLoaded();
    // Here the limit is exclusive, unlike the cool-down's: exactly 10,000 ms away asks for
    // nothing, 10,001 ms does. In the last case the absence is far beyond the limit, so the two
    // wins are what holds the request back.
    for (Case c : {Case{3, 10'000, false}, Case{3, 10'001, true}, Case{2, 600'000, false}}) {
        SCOPED_TRACE(testing::Message() << c.wins << " wins, " << c.awayMs << " ms away");
        SetWins(c.wins);
        sent.clear();
        sk::InputFrame lost, gained;
        lost.focusLost = true;
        gained.focusGained = true;
        // Losing and regaining focus are separate frames with the clock moved in between. The
        // absence is measured on that clock; the frames themselves last only 0.25 s each.
        Step(lost);
        clock.AdvanceMs(c.awayMs);
        Step(gained);
        EXPECT_EQ(!sent.empty() && sent.front() == "interstitial_shouldShow", c.asks);
        // An ad already on screen is closed and its successor awaited, so that the next case
        // starts with a loaded one.
        if (presenter.IsPresenting()) {
            ASSERT_TRUE(presenter.Close());
            RunUntil([this] { return manager->Interstitial->IsReady(); });
        }
    }
}

TEST_F(AdsManagerTest, RewardedCallbacksFollowWhatThePlayerDid) {
    struct Case {
        const char* name;
        bool refuse, watch;
        // The callbacks expected, in order: the reward comes before the close, and the close comes
        // in all three cases, including a failed display.
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"watched to the reward", false, true, {"reward", "close"}},
        {"closed early", false, false, {"close"}},
        {"failed to display", true, false, {"close"}},
    };
    BootLoaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunUntil([this] { return manager->IsRewardedReady(); });
        sent.clear();
        presenter.refuse = c.refuse;
        std::vector<std::string> calls;
        // The close callback is the first argument and the reward callback the second, the reverse
        // of the order in which they run.
        manager->ShowRewarded([&] { calls.push_back("close"); }, [&] { calls.push_back("reward"); });
        // All three events go out during the call, so they are also sent for the ad that then
        // fails to display.
        EXPECT_THAT(sent, ElementsAre("reward_shouldShow", "reward_succesfulShow", "GameAdInsertEnd"));
        if (!c.refuse) {
            RunUntil([this] { return presenter.IsPresenting(); });
            if (c.watch) {
                // Must precede the close; an ad closed without it gives no reward.
                ASSERT_TRUE(presenter.ReachReward());
            }
            Step();
            ASSERT_TRUE(presenter.Close());
        }
        // Gives the refused ad's display failure time to arrive, since that case has run no frame
        // since the request.
        Run(1);
        EXPECT_EQ(calls, c.calls);
        presenter.refuse = false;
    }
}

TEST_F(AdsManagerTest, NoAdNoticeShowsTwoSecondsAndIsNotRestarted) {
    Boot();  // the SDK is not initialised yet: nothing is ready
    sk::Node* notice = manager->noAdMessage.get();
    auto* group = notice->GetComponent<sk::CanvasGroup>();
    EXPECT_FALSE(notice->activeSelf());
    int calls = 0;
    // Both callbacks raise the same counter, which must stay 0: with no ad ready neither of them
    // runs.
    manager->ShowRewarded([&] { ++calls; }, [&] { ++calls; });
    EXPECT_THAT(sent, ElementsAre("reward_shouldShow"));
    EXPECT_TRUE(notice->activeSelf());
    // The notice is active at once but still transparent; the frames that follow fade it in, and
    // it is opaque by 0.5 s.
    EXPECT_FLOAT_EQ(group->alpha, 0);
    Run(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Run(0.5);
    // Asked again 1 s into the notice. The rewarded ad is still not loaded, as that takes 1 + 0.5
    // + 2 = 3.5 s from start-up. A restart would set alpha back to 0 and keep the notice up until
    // 3 s.
    manager->ShowRewarded({}, {});
    EXPECT_FLOAT_EQ(group->alpha, 1);
    // At 1.75 s the notice is already fading out but still active.
    Run(0.75);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_LT(group->alpha, 1);
    Step();  // 2 s after the first request
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_EQ(calls, 0);
    // Once the notice has ended, a new request shows it again.
    manager->ShowNoAdMessage();
    EXPECT_TRUE(notice->activeSelf());
}

TEST_F(AdsManagerTest, NoAdNoticeSpeaksTheLanguageChosenSinceItWasLastShown) {
    // Any table whose name contains "German" gets the German text, every other one the English
    // text, so the test needs no files.
    Localization::SetLoader([](const std::string& table) -> std::optional<std::string> {
        if (table.find("German") != std::string::npos) return R"({"map":{"no_ad":"Gerade kein Video"}})";
        return R"({"map":{"no_ad":"No video right now"}})";
    });
    Localization::Reset();
    Boot();
    sk::Node* label = manager->noAdMessage->AddChild(std::make_unique<sk::Node>("lbNoAd"));
    auto* text = label->AddComponent<sk::Text>();
    label->AddComponent<LocalTarget>()->keyCode = "no_ad";
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::English));
    manager->ShowNoAdMessage();
    Step();
    EXPECT_EQ(text->text, "No video right now");
    // Outlasts the notice's 2 s, so the second call opens it anew instead of meeting one that is
    // still showing.
    Run(2.5);
    ASSERT_FALSE(manager->noAdMessage->activeSelf());
    DataManager::SetSelectedLanguage(static_cast<int>(LanguageCode::German));
    manager->ShowNoAdMessage();
    // No frame runs between the call and this check, so ShowNoAdMessage has to re-label the notice
    // itself.
    EXPECT_EQ(text->text, "Gerade kein Video");
    // The loader is shared by the whole process and would otherwise stay in place for later tests.
    Localization::SetLoader({});
    Localization::Reset();
}

TEST_F(AdsManagerTest, EveryPaidImpressionIsForwardedOnce) {
    BootLoaded();
    SetWins(3);
    std::vector<std::string> paid;
    // Listens to the SDK directly, to compare what it paid with what the manager forwarded.
    // App-open is included although none is shown, so an unexpected impression would raise the
    // count above two.
    for (auto f : {sk::sim::AdFormat::Interstitial, sk::sim::AdFormat::Rewarded, sk::sim::AdFormat::AppOpen})
        sim->Ads().Events(f).RevenuePaid.Subscribe(
            [&](const std::string&, const sk::sim::AdInfo& a) { paid.push_back(a.formatText); });
    manager->ShowInterstitial();
    RunUntil([this] { return presenter.IsPresenting(); });
    ASSERT_TRUE(presenter.Close());
    Step();
    RunUntil([this] { return manager->IsRewardedReady(); });
    manager->ShowRewarded({}, {});
    RunUntil([this] { return presenter.IsPresenting(); });
    ASSERT_TRUE(presenter.Close());
    Step();
    // These stop the test on a wrong count, before the elements are read by index below.
    ASSERT_EQ(paid.size(), 2u);
    ASSERT_EQ(revenue.size(), 2u);
    EXPECT_EQ(revenue[0].formatText, "interstitial");
    EXPECT_EQ(revenue[1].formatText, "rewarded");
    EXPECT_GT(revenue[1].revenue, 0);
}

TEST_F(AdsManagerTest, StartsAttributionOnceTheMediationIsReadyAndLogsNoSecrets) {
    Boot();
    // One frame has run and the SDK needs 1 s to initialise, so attribution must still be waiting.
    // The user identifier, in contrast, is already set by now.
    EXPECT_FALSE(sim->AttributionSdk().IsStarted());
    EXPECT_EQ(sim->Ads().UserId(), "USER_ID");
    RunUntil([this] { return sim->Ads().IsInitialized(); });
    EXPECT_TRUE(sim->AttributionSdk().IsStarted());
    EXPECT_EQ(sim->AttributionSdk().Environment(), sk::sim::AttributionEnvironment::Production);
    EXPECT_EQ(sim->SecondBidder().AppInfo().storeUrl, settings.biddingStoreUrl);
    // Lets both units finish loading first, so the log searched below also covers the loads. The
    // fixture collects log lines from its construction on, so those of Boot are included.
    RunUntil([this] { return manager->Interstitial->IsReady() && manager->Rewarded->IsReady(); });
    for (const std::string& secret : sk::SecretValues(settings))
        for (const std::string& line : log) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
}  // namespace ads_test

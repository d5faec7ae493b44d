// The visible test ad: overlay, countdown, close button after the close-available time,
// reward only when the countdown is reached, banner strip, driven through the simulated
// mediation and the engine like the window does.
#include "ads_fixture.h"
#include "platform/sim/window_ad_presenter.h"

namespace ads_test {
namespace {

using sk::sim::AdFormat;

class WindowAdPresenterTest : public ::testing::Test {
protected:
    // Builds from the outside in: the canvas the ads are drawn on, the presenter that draws there,
    // then the simulation that reports to the presenter. The raw canvas pointer stays valid
    // because the scene owns the node.
    WindowAdPresenterTest() {
        auto top = std::make_unique<sk::Node>("AdCanvas");
        top->AddComponent<sk::Canvas>()->sortingOrder = 1000;
        canvas = engine.scenes.CreateScene("Overlay")->root().AddChild(std::move(top));
        presenter = std::make_unique<sk::sim::WindowAdPresenter>(*canvas);
        sk::sim::SimSettings s = FastSdk();
        // Close comes 2 s before the reward, which leaves a stretch in which an ad can be closed
        // unpaid.
        s.rewardedRewardSeconds = 4.0f;
        s.closeButtonDelaySeconds = 2.0f;
        sim = std::make_unique<sk::sim::Simulation>(s, dir.Path(), 3, *presenter);
        // Ties the simulation's clock to the engine's frames, so a single Step advances both the
        // ad and the nodes that show it.
        engine.AddFrameHook([this](float dt) { sim->Pump(dt); });
        // Both formats write to one list, so a test can compare the order of events as well as
        // their presence.
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded}) {
            auto& e = sim->Ads().Events(f);
            e.Displayed.Subscribe([this](const std::string&, const sk::sim::AdInfo&) { events.push_back("Displayed"); });
            e.RewardReceived.Subscribe([this](const std::string&, const sk::sim::AdReward&, const sk::sim::AdInfo&) {
                events.push_back("Reward");
            });
            e.Clicked.Subscribe([this](const std::string&, const sk::sim::AdInfo&) { events.push_back("Clicked"); });
            e.Hidden.Subscribe([this](const std::string&, const sk::sim::AdInfo&) { events.push_back("Hidden"); });
        }
        sim->Ads().Initialize("key");
        Run(1);
    }
    // Members are destroyed in reverse order of declaration, which would take events away before
    // sim, while sim's handlers still refer to it. Resetting sim here ends it while the rest of
    // the fixture is alive.
    ~WindowAdPresenterTest() override { sim.reset(); }

    void Step() { engine.Step(kDt, {}); }
    void Run(double seconds) {
        // Rounds to whole frames, because a quotient just under an integer would lose a frame if
        // truncated. Zero seconds runs no frame, which the first rewarded case relies on.
        for (long i = std::lround(seconds / kDt); i > 0; --i) Step();
    }
    // Loads, shows and runs until the ad is on screen, so callers begin about 0.25 s into it. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void ShowLoaded(AdFormat format, const std::string& placement) {
        sim->Ads().Load(format, "unit");
        Run(2);
        ASSERT_TRUE(sim->Ads().IsReady(format, "unit"));
        sim->Ads().Show(format, "unit", placement);
        Run(0.25);
        ASSERT_TRUE(presenter->IsPresenting());
    }
    // The labels under the overlay, or an empty list when no ad is up.
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<sk::Text*> texts;
        std::vector<std::string> out;
        if (sk::Node* o = presenter->Overlay()) o->GetComponentsInChildren(texts);
        for (sk::Text* t : texts) out.push_back(t->text);
        return out;
    }

    TempDir dir;
    sk::Engine engine;
    sk::Node* canvas = nullptr;
    std::unique_ptr<sk::sim::WindowAdPresenter> presenter;
    std::unique_ptr<sk::sim::Simulation> sim;
    std::vector<std::string> events;
};

TEST_F(WindowAdPresenterTest, RewardedAdCountsDownAndPaysOnlyWhenReached) {
    struct Case {
        const char* name;
        double closeAfter;  // seconds on screen before the player presses the close button
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{"closed as soon as possible", 2.0, {"Displayed", "Hidden"}},
                          Case{"watched to the end", 4.5, {"Displayed", "Reward", "Hidden"}}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the first case's events must not count for the second.
        events.clear();
        ShowLoaded(AdFormat::Rewarded, "revive");
        EXPECT_THAT(Texts(), ::testing::IsSupersetOf({"Test ad", "rewarded", "placement: revive", "Reward in 4 s"}));
        Run(1.75);
        EXPECT_EQ(presenter->CloseButton(), nullptr) << "close is not available yet";
        Step();
        ASSERT_NE(presenter->CloseButton(), nullptr) << "close is available after 2 s";
        // The first case runs 0 s more and closes with the 4 s countdown unfinished. The second
        // runs 2.5 s more, past the countdown, so Reward comes before Hidden.
        Run(c.closeAfter - 2.0);
        sk::Button* close = presenter->CloseButton();
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->node()->GetComponentInChildren<sk::Text>()->text, "\xC3\x97");
        close->Click();
        EXPECT_FALSE(presenter->IsPresenting());
        // The click ends the presentation at once, while the event list and the removal of the
        // overlay are checked a frame later.
        Step();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(canvas->FindChild("TestAd"), nullptr) << "the overlay is freed";
    }
}

TEST_F(WindowAdPresenterTest, InterstitialHasNoCountdownAndReportsClicks) {
    ShowLoaded(AdFormat::Interstitial, "");
    EXPECT_EQ(presenter->Countdown(), nullptr);
    EXPECT_THAT(Texts(), ::testing::IsSupersetOf({"Test ad", "interstitial", "no placement"}));
    // A click on the ad's body is reported but doesn't close it: the close button still has to
    // appear and be pressed.
    presenter->AdBody()->Click();
    Run(2);
    ASSERT_NE(presenter->CloseButton(), nullptr);
    presenter->CloseButton()->Click();
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"Displayed", "Clicked", "Hidden"}));
    ShowLoaded(AdFormat::Interstitial, "");  // a second ad can follow
}

TEST_F(WindowAdPresenterTest, BannerIsAStripAtTheBottomCentreWhileVisible) {
    sim->Ads().CreateBanner("banner-unit", sk::sim::BannerPosition::BottomCenter);
    sim->Ads().SetBannerPlacement("banner-unit", "banner");
    sim->Ads().ShowBanner("banner-unit");
    EXPECT_EQ(presenter->BannerStrip(), nullptr) << "nothing to show before the first load";
    // The earlier ShowBanner call is remembered, so the strip appears with the load and needs no
    // second call.
    Run(2);
    sk::Node* strip = presenter->BannerStrip();
    ASSERT_NE(strip, nullptr);
    const sk::Rect r = strip->rect();
    // The middle of the rect's lower edge, taken from the strip's own space to the screen's. A
    // rect starting at x = -160 and 320 wide gives local x = 0. Screen y is 0 at the bottom.
    const sk::Vec2 bottomCentre = strip->TransformPoint({r.x + r.width / 2, r.y});
    EXPECT_FLOAT_EQ(bottomCentre.x, engine.screenSize().x / 2);
    EXPECT_FLOAT_EQ(bottomCentre.y, 0);
    sim->Ads().HideBanner("banner-unit");
    EXPECT_EQ(presenter->BannerStrip(), nullptr);
}

}  // namespace
}  // namespace ads_test

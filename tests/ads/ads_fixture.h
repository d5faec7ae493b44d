#pragma once
// A headless main scene holding the ads manager and its four units on the simulated
// SDKs, stepped with exact frame times. The local clock is manual and only moves when a
// test moves it; the player's side of every full-screen ad is a RecordingAdPresenter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_reports.h"
#include "ads/ads_manager.h"
#include "data/data_manager.h"
#include "platform/core/clock.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/graphics.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/settings.h"
#include "platform/sim/recording_ad_presenter.h"
#include "platform/sim/simulation.h"

namespace ads_test {

constexpr float kDt = 0.25f;  // exact in binary: every latency below lands on a frame

// Latencies in seconds: init 1, pre-bid 0.5, load 2, show 0.25; everything fills.
inline sk::sim::SimSettings FastSdk() {
    sk::sim::SimSettings s;
    s.initLatencySeconds = 1.0f;
    s.loadLatencySeconds = 2.0f;
    s.showLatencySeconds = 0.25f;
    s.fillRate = 1.0f;
    s.biddingLatencySeconds = 0.5f;
    s.biddingSuccessRate = 1.0f;
    s.bannerRefreshSeconds = 5.0f;
    s.revenueMinUsd = 0.01f;
    s.revenueMaxUsd = 0.02f;
    return s;
}

class TempDir {
public:
    TempDir() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() / ("sk_ads_test_" + std::to_string(stamp));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture() : savedServices_(sk::Svc()), reports_(*this) {
        sk::SetClock(&clock);
        previousSink_ = sk::SetLogSink([this](sk::LogLevel, std::string_view line) { log.emplace_back(line); });
        AdsReports::StandIn(&reports_);
    }
    ~AdsFixture() override {
        engine.reset();  // the scene goes while the simulation it listens to still exists
        sim.reset();
        sk::Svc() = savedServices_;
        AdsReports::StandIn(nullptr);
        sk::SetLogSink(previousSink_);
        sk::SetClock(nullptr);
    }

    // Builds the scene and runs its first frame (the manager wakes and starts the SDKs).
    void Boot(sk::sim::SimSettings s = FastSdk(), uint64_t seed = 7) {
        sim = std::make_unique<sk::sim::Simulation>(std::move(s), dir.Path(), seed, presenter);
        sk::Svc().sdk = sim.get();
        sk::Svc().settings = &settings;
        sk::Svc().prefs = &prefs;
        engine = std::make_unique<sk::Engine>();
        engine->AddFrameHook([this](float dt) { sim->Pump(dt); });
        sk::Scene* scene = engine->scenes.CreateScene("GameScene");
        auto root = std::make_unique<sk::Node>("AdsManager");
        auto notice = std::make_unique<sk::Node>("NoAdMessage");
        notice->AddComponent<sk::CanvasGroup>();
        sk::Node* noticeNode = root->AddChild(std::move(notice));
        manager = AdsManager::Create(*root, noticeNode);
        scene->root().AddChild(std::move(root));
        Step();
    }

    void Step(const sk::InputFrame& input = {}) { engine->Step(kDt, input); }
    void Run(double seconds) {
        for (long i = std::lround(seconds / kDt); i > 0; --i) Step();
    }
    // Steps until `done` holds; fails the test after `maxSeconds`.
    void RunUntil(const std::function<bool()>& done, double maxSeconds = 60) {
        for (long i = std::lround(maxSeconds / kDt); i > 0 && !done(); --i) Step();
        ASSERT_TRUE(done()) << "not reached within " << maxSeconds << " s";
    }
    [[nodiscard]] double Now() const { return sim->Now(); }
    static void SetWins(int wins) { DataManager::SetCompleteCount(wins); }

    TempDir dir;
    sk::ManualClock clock{sk::ToUnixMs({2024, 5, 6, 12, 0, 0})};
    sk::Settings settings;
    sk::MemoryPrefs prefs;
    sk::sim::RecordingAdPresenter presenter;
    std::unique_ptr<sk::sim::Simulation> sim;
    std::unique_ptr<sk::Engine> engine;
    AdsManager* manager = nullptr;
    std::vector<std::string> sent;            // telemetry events, in order
    std::vector<sk::sim::AdInfo> revenue;     // forwarded paid impressions
    std::vector<std::string> log;

private:
    sk::Services savedServices_;
    // Records what the ads manager reports: the events and the game-log record by name in
    // `sent`, the paid impressions in `revenue`.
    struct RecordingReports final : AdsReports {
        explicit RecordingReports(AdsFixture& f) : fixture(f) {}
        void InterstitialShouldShow() override { fixture.sent.push_back("interstitial_shouldShow"); }
        void InterstitialSuccesfulShow() override { fixture.sent.push_back("interstitial_succesfulShow"); }
        void RewardShouldShow() override { fixture.sent.push_back("reward_shouldShow"); }
        void RewardSuccesfulShow() override { fixture.sent.push_back("reward_succesfulShow"); }
        void LogRewardedShow() override { fixture.sent.push_back("GameAdInsertEnd"); }
        void OnAdRevenuePaid(const std::string&, const sk::sim::AdInfo& info) override { fixture.revenue.push_back(info); }
        AdsFixture& fixture;
    };
    RecordingReports reports_;
    sk::LogSink previousSink_;
};

}  // namespace ads_test

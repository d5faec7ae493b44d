#pragma once
// All simulated SDKs of one run, sharing one seeded random source and one
// game-time queue. The app calls Pump once per frame with the frame time; every
// SDK event and callback is delivered from inside it, on the main thread, so a
// run with the same seed, settings and calls is repeated exactly.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/core/random.h"
#include "platform/sim/ad_mediation.h"
#include "platform/sim/analytics.h"
#include "platform/sim/attribution.h"
#include "platform/sim/header_bidding.h"
#include "platform/sim/headless_ad_presenter.h"
#include "platform/sim/push_messaging.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/sim/sim_settings.h"
#include "platform/sim/social_sdk.h"

namespace sk::sim {

class Simulation final : public ISdk {
public:
    // Full-screen ads go to `presenter`, which must outlive the simulation.
    Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed, IAdPresenter& presenter);
    // Full-screen ads are played out by an owned HeadlessAdPresenter.
    Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // A negative or non-finite frame time counts as 0 (with an error line).
    void Pump(float dtSeconds);

    [[nodiscard]] double Now() const { return scheduler_.Now(); }
    [[nodiscard]] const SimSettings& Settings() const { return settings_; }

    [[nodiscard]] AdMediation& Ads() override { return ads_; }
    [[nodiscard]] HeaderBidding& Bidding() override { return bidding_; }
    [[nodiscard]] SecondBidding& SecondBidder() override { return secondBidding_; }
    [[nodiscard]] Attribution& AttributionSdk() override { return attribution_; }
    [[nodiscard]] Analytics& AnalyticsSdk() override { return analytics_; }
    [[nodiscard]] SocialSdk& Social() override { return social_; }
    [[nodiscard]] PushMessaging& Push() override { return push_; }
    // The owned headless presenter; null when the ads go to a presenter given from outside.
    [[nodiscard]] HeadlessAdPresenter* OwnedPresenter() { return ownedPresenter_.get(); }

private:
    Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed, IAdPresenter* presenter);

    // Declared first so that the SDKs, which hold references into them and whose
    // queued callbacks point back at them, go away before them.
    SimSettings settings_;
    Random random_;
    SimScheduler scheduler_;
    std::unique_ptr<HeadlessAdPresenter> ownedPresenter_;
    SimContext context_;
    AdMediation ads_;
    HeaderBidding bidding_;
    SecondBidding secondBidding_;
    Attribution attribution_;
    Analytics analytics_;
    SocialSdk social_;
    PushMessaging push_;
};

}  // namespace sk::sim

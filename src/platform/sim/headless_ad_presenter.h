#pragma once
// A presenter for runs without a window: a simulated player who watches every ad
// to its end. Interstitial and app-open ads close after their configured
// duration; a rewarded ad grants its reward after rewardedRewardSeconds and closes
// rewardedCloseAfterRewardSeconds later, unless the player (with chance
// rewardedEarlyCloseChance) closes it early, as soon as close is available (or
// halfway to the reward if close only comes later), with no reward.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/random.h"
#include "platform/sim/ad_presenter.h"
#include "platform/sim/banner_strip.h"
#include "platform/sim/sim_settings.h"

namespace sk::sim {

class HeadlessAdPresenter final : public IAdPresenter {
public:
    HeadlessAdPresenter(const SimSettings& settings, uint64_t seed) : settings_(settings), random_(seed) {}

    [[nodiscard]] bool Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) override;
    void Abort() override { current_.reset(); }
    void UpdateBanner(const BannerPresentation& banner) override {
        if (banner_) banner_->Update(banner);
    }
    // Draws the banner on `canvas` (one that ignores the safe area) and keeps its height
    // free at the bottom of the game's view, as the window does; without one the banner is
    // not drawn and takes no room.
    void DrawBannerOn(Node& canvas) { banner_ = std::make_unique<BannerStrip>(canvas); }
    void Pump(float dtSeconds) override;

    [[nodiscard]] bool IsPresenting() const { return current_.has_value(); }

private:
    struct Showing {
        AdPresenterCallbacks callbacks;
        double elapsed = 0;
        double rewardAt = -1;  // < 0: no reward to grant
        double closeAt = 0;
        bool rewarded = false;
    };
    const SimSettings& settings_;
    Random random_;
    std::optional<Showing> current_;
    std::unique_ptr<BannerStrip> banner_;
};

}  // namespace sk::sim

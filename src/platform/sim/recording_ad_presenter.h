#pragma once
// A presenter for tests: records every request and lets the test play the player.
#include <optional>
#include <vector>

#include "platform/sim/ad_presenter.h"

namespace sk::sim {

class RecordingAdPresenter final : public IAdPresenter {
public:
    [[nodiscard]] bool Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) override;
    void Abort() override;
    void UpdateBanner(const BannerPresentation& banner) override { banners.push_back(banner); }
    void Pump(float dtSeconds) override { pumpedSeconds += dtSeconds; }

    // The player's actions on the ad now on screen; false when none is.
    bool ReachReward();
    bool Close();
    bool Click();
    [[nodiscard]] bool IsPresenting() const { return current_.has_value(); }

    std::vector<AdPresentation> presented;   // every Present call, accepted or not
    std::vector<BannerPresentation> banners;  // every banner update
    int aborts = 0;
    double pumpedSeconds = 0;
    bool refuse = false;  // when set, Present returns false

private:
    std::optional<AdPresenterCallbacks> current_;
};

}  // namespace sk::sim

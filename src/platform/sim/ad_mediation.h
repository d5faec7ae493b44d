#pragma once
// Simulated ad-mediation SDK: interstitial, rewarded, app-open and banner units by
// ad unit identifier, with load latency, fill rate, display failures and revenue
// drawn from the simulation's knobs and random source. Every event is delivered
// from inside Simulation::Pump, in game time. Unit identifiers and the SDK key are
// never written to the log.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sim/ad_presenter.h"
#include "platform/sim/sim_context.h"

namespace sk::sim {

class AdMediation final : public IAdMediation {
public:
    AdMediation(const SimContext& context, IAdPresenter& presenter);
    ~AdMediation();
    AdMediation(const AdMediation&) = delete;
    AdMediation& operator=(const AdMediation&) = delete;

    // Initialized is raised once, initLatencySeconds after Initialize.

    void SetUserId(std::string userId) override { userId_ = std::move(userId); }
    [[nodiscard]] const std::string& UserId() const override { return userId_; }
    // Starts the SDK. An empty key is an error: the SDK then never initialises.
    void Initialize(std::string_view sdkKey) override;
    [[nodiscard]] bool IsInitialized() const override { return initialized_; }
    [[nodiscard]] bool IsTablet() const override;

    [[nodiscard]] AdUnitEvents& Events(AdFormat format) override { return events_[static_cast<int>(format)]; }

    // Full-screen units (interstitial, rewarded, app-open). Load answers Loaded or
    // LoadFailed after loadLatencySeconds; a Load while one is loading or loaded is
    // ignored. A failed load before initialisation, with an empty unit id or for a
    // banner unit answers LoadFailed at the next Pump.
    void Load(AdFormat format, std::string_view adUnitId) override;
    [[nodiscard]] bool IsReady(AdFormat format, std::string_view adUnitId) const override;
    // Shows a loaded ad: Displayed and RevenuePaid after showLatencySeconds (or
    // DisplayFailed), then RewardReceived for a watched rewarded ad, then Hidden when
    // the player closes it. Showing consumes the loaded ad. Only one full-screen ad
    // is on screen at a time.
    void Show(AdFormat format, std::string_view adUnitId, std::string_view placement = {}) override;

    // Local extra parameters of a unit, e.g. header-bidding answers. A later value
    // under the same key replaces the earlier one.
    void SetLocalExtraParameter(AdFormat format, std::string_view adUnitId, std::string_view key,
                                LocalExtraValue value) override;
    [[nodiscard]] const LocalExtraValue* LocalExtraParameter(AdFormat format, std::string_view adUnitId,
                                                             std::string_view key) const override;

    // Banner. Create starts a load (and replaces an earlier banner of the same unit,
    // hidden); a banner loads a new ad every bannerRefreshSeconds while visible and
    // retries a failed load at the same pace. Each loaded ad that is visible pays
    // RevenuePaid once. Events go to Events(AdFormat::Banner).
    void CreateBanner(std::string_view adUnitId, BannerPosition position) override;
    void SetBannerPlacement(std::string_view adUnitId, std::string_view placement) override;
    void SetBannerBackgroundColor(std::string_view adUnitId, AdColor color) override;
    void ShowBanner(std::string_view adUnitId) override;
    void HideBanner(std::string_view adUnitId) override;
    [[nodiscard]] bool IsBannerVisible(std::string_view adUnitId) const override;

    // A full-screen ad is between Show and its Hidden or DisplayFailed.
    [[nodiscard]] bool IsShowingFullScreen() const override { return showing_.has_value(); }

    // Called by Simulation::Pump before the game-time queue runs.
    void PumpPresenter(float dtSeconds) { presenter_.Pump(dtSeconds); }

private:
    enum class LoadState { None, Loading, Ready };
    struct Unit {
        LoadState load = LoadState::None;
        AdInfo ad;
        std::map<std::string, LocalExtraValue, std::less<>> extras;
        // Banner only.
        bool created = false;
        bool visible = false;
        bool impressed = false;  // the current ad has paid its impression
        uint64_t generation = 0;  // a new create invalidates the old banner's pending loads
        BannerPosition position = BannerPosition::BottomCenter;
        AdColor background;
        std::string placement;
    };
    using Key = std::pair<AdFormat, std::string>;
    struct Showing {
        Key key;
        AdInfo ad;
        uint64_t serial = 0;
        bool displayed = false;
        bool rewarded = false;
    };

    [[nodiscard]] Unit* Find(AdFormat format, std::string_view adUnitId);
    [[nodiscard]] const Unit* Find(AdFormat format, std::string_view adUnitId) const;
    [[nodiscard]] AdInfo NewAd(AdFormat format, const std::string& adUnitId);
    [[nodiscard]] double DrawRevenue();
    void FinishLoad(const Key& key);
    void FailLater(AdFormat format, std::string adUnitId, AdErrorCode code, std::string message);
    void DisplayFailLater(AdFormat format, std::string adUnitId, AdErrorCode code, std::string message,
                          AdInfo ad);
    void BeginDisplay(uint64_t serial);
    void OnPresenterReward(uint64_t serial);
    void OnPresenterClosed(uint64_t serial);
    void OnPresenterClicked(uint64_t serial);
    void StartBannerLoad(const std::string& adUnitId, uint64_t generation);
    void FinishBannerLoad(const std::string& adUnitId, uint64_t generation);
    void RefreshBanner(const std::string& adUnitId, uint64_t generation);
    void BannerImpression(const std::string& adUnitId, Unit& unit);
    void NotifyBanner(const std::string& adUnitId, const Unit& unit);
    [[nodiscard]] Unit* FindBanner(std::string_view adUnitId, std::string_view call);

    SimContext context_;
    IAdPresenter& presenter_;
    AdUnitEvents events_[4];
    std::map<Key, Unit> units_;
    std::optional<Showing> showing_;
    uint64_t nextSerial_ = 1;
    std::string userId_;
    bool initializing_ = false;
    bool initialized_ = false;
};

}  // namespace sk::sim

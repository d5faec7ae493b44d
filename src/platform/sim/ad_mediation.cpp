/*
 * Simulates an ad SDK as small state machines that advance through delayed tasks on the shared
 * scheduler. A full-screen unit goes from Load through FinishLoad to ready, then Show moves its ad
 * into the single showing slot, where BeginDisplay and the presenter's reports carry it to its
 * end. Banners instead run a repeating cycle of load, finish and refresh, and push their state to
 * the presenter after changes. Delayed tasks carry a serial or generation number and do nothing
 * once the ad or banner they were queued for has been replaced.
 */
#include "platform/sim/ad_mediation.h"

#include "platform/core/log.h"

namespace sk::sim {

// The presenter is kept by reference and used again in the destructor, so it must outlive this
// object. Queued tasks capture this, so none may run after destruction.
AdMediation::AdMediation(const SimContext& context, IAdPresenter& presenter)
    : context_(context), presenter_(presenter) {}

AdMediation::~AdMediation() {
    // An ad still waiting out its show latency was never given to the presenter, so there is
    // nothing to abort.
    if (showing_ && showing_->displayed) presenter_.Abort();
}

void AdMediation::Initialize(std::string_view sdkKey) {
    // The first flag covers the wait for the latency, so a second call cannot queue a second
    // Initialized event. An empty key sets neither flag, so a later call with a key still works.
    if (initializing_ || initialized_) return;
    if (sdkKey.empty()) {
        LogError("AdMediation: Initialize without an SDK key; the ad SDK stays uninitialised");
        return;
    }
    initializing_ = true;
    context_.scheduler.After(context_.settings.initLatencySeconds, [this] {
        initializing_ = false;
        // Set before the event is raised, so a handler can call Load at once without getting
        // NotInitialized.
        initialized_ = true;
        LogInfo("AdMediation: initialised");
        Initialized.Raise();
    });
}

bool AdMediation::IsTablet() const { return context_.settings.tablet; }

AdMediation::Unit* AdMediation::Find(AdFormat format, std::string_view adUnitId) {
    auto it = units_.find(Key{format, std::string(adUnitId)});
    return it == units_.end() ? nullptr : &it->second;
}

const AdMediation::Unit* AdMediation::Find(AdFormat format, std::string_view adUnitId) const {
    auto it = units_.find(Key{format, std::string(adUnitId)});
    return it == units_.end() ? nullptr : &it->second;
}

// Picks a network by index, which relies on the integer Range leaving out its upper bound: three
// networks need 0 to 2. Revenue is not set here; it is drawn when the ad is displayed or a banner
// pays its impression.
AdInfo AdMediation::NewAd(AdFormat format, const std::string& adUnitId) {
    const auto& networks = context_.settings.networks;
    AdInfo ad;
    ad.adUnitIdentifier = adUnitId;
    ad.format = format;
    ad.formatText = std::string(ToString(format));
    ad.networkName = networks.empty() ? "SimNetwork"
                                      : networks[static_cast<size_t>(
                                            context_.random.Range(0, static_cast<int>(networks.size())))];
    return ad;
}

double AdMediation::DrawRevenue() {
    return static_cast<double>(context_.random.Range(context_.settings.revenueMinUsd, context_.settings.revenueMaxUsd));
}

// Queues the failure with zero delay so that it does not arrive inside the caller's own Load or
// CreateBanner. The strings are owned by the task because the caller's views may be gone by then.
void AdMediation::FailLater(AdFormat format, std::string adUnitId, AdErrorCode code, std::string message) {
    context_.scheduler.After(0, [this, format, id = std::move(adUnitId), err = AdError{code, std::move(message)}] {
        Events(format).LoadFailed.Raise(id, err);
    });
}

void AdMediation::DisplayFailLater(AdFormat format, std::string adUnitId, AdErrorCode code, std::string message,
                                   AdInfo ad) {
    context_.scheduler.After(0, [this, format, id = std::move(adUnitId), err = AdError{code, std::move(message)},
                                 ad = std::move(ad)] { Events(format).DisplayFailed.Raise(id, err, ad); });
}

void AdMediation::Load(AdFormat format, std::string_view adUnitId) {
    if (format == AdFormat::Banner) {
        LogError("AdMediation: Load of a banner unit; banners load through CreateBanner");
        FailLater(format, std::string(adUnitId), AdErrorCode::InvalidRequest, "Banner units load through CreateBanner");
        return;
    }
    if (adUnitId.empty()) {
        LogError("AdMediation: Load without an ad unit id");
        FailLater(format, {}, AdErrorCode::InvalidRequest, "Empty ad unit id");
        return;
    }
    // Checked before the unit is looked up, so a refused early load leaves no Loading state behind
    // and can simply be repeated after initialisation.
    if (!initialized_) {
        FailLater(format, std::string(adUnitId), AdErrorCode::NotInitialized, "SDK not initialised");
        return;
    }
    Key key{format, std::string(adUnitId)};
    Unit& unit = units_[key];
    // A repeated Load gets no event of its own; the pending load's result serves for both. This
    // also keeps at most one FinishLoad queued per unit.
    if (unit.load != LoadState::None) return;
    unit.load = LoadState::Loading;
    context_.scheduler.After(context_.settings.loadLatencySeconds, [this, key] { FinishLoad(key); });
}

void AdMediation::FinishLoad(const Key& key) {
    Unit* unit = Find(key.first, key.second);
    if (!unit || unit->load != LoadState::Loading) return;
    if (context_.Chance(context_.settings.fillRate)) {
        // State is settled before either event is raised, so a Loaded handler can call Show and a
        // LoadFailed handler can call Load again straight away.
        unit->load = LoadState::Ready;
        unit->ad = NewAd(key.first, key.second);
        Events(key.first).Loaded.Raise(key.second, unit->ad);
        return;
    }
    unit->load = LoadState::None;
    const auto& messages = context_.settings.loadFailureMessages;
    std::string message = messages.empty() ? "No Fill"
                                           : messages[static_cast<size_t>(
                                                 context_.random.Range(0, static_cast<int>(messages.size())))];
    Events(key.first).LoadFailed.Raise(key.second, AdError{AdErrorCode::NoFill, std::move(message)});
}

bool AdMediation::IsReady(AdFormat format, std::string_view adUnitId) const {
    if (!initialized_ || format == AdFormat::Banner) return false;
    const Unit* unit = Find(format, adUnitId);
    return unit && unit->load == LoadState::Ready;
}

void AdMediation::Show(AdFormat format, std::string_view adUnitId, std::string_view placement) {
    // Failed shows report this minimal description, which has the placement but no network name,
    // since no loaded ad was taken.
    AdInfo blank;
    blank.adUnitIdentifier = std::string(adUnitId);
    blank.format = format;
    blank.formatText = std::string(ToString(format));
    blank.placement = std::string(placement);
    if (format == AdFormat::Banner) {
        LogError("AdMediation: Show of a banner unit; banners show through ShowBanner");
        DisplayFailLater(format, std::string(adUnitId), AdErrorCode::InvalidRequest,
                         "Banner units show through ShowBanner", std::move(blank));
        return;
    }
    // Readiness is tested before the showing slot, so an unloaded unit reports AdNotReady even
    // while another ad is up. The AlreadyShowing refusal below leaves the loaded ad in place for a
    // later Show.
    if (!IsReady(format, adUnitId)) {
        DisplayFailLater(format, std::string(adUnitId), AdErrorCode::AdNotReady, "Ad not ready", std::move(blank));
        return;
    }
    if (showing_) {
        DisplayFailLater(format, std::string(adUnitId), AdErrorCode::AlreadyShowing,
                         "Another full-screen ad is showing", std::move(blank));
        return;
    }
    Unit& unit = *Find(format, adUnitId);
    // The ad is used up here, before display, so even a display failure needs a new Load. The slot
    // keeps its own copy, which lets the unit load its next ad while this one is on screen.
    unit.load = LoadState::None;
    Showing s;
    s.key = Key{format, std::string(adUnitId)};
    s.ad = unit.ad;
    s.ad.placement = std::string(placement);
    // Tells showings apart: if ad 1 has closed and ad 2 is up, a late report carrying serial 1 no
    // longer matches and is dropped.
    s.serial = nextSerial_++;
    const uint64_t serial = s.serial;
    showing_ = std::move(s);
    context_.scheduler.After(context_.settings.showLatencySeconds, [this, serial] { BeginDisplay(serial); });
}

void AdMediation::BeginDisplay(uint64_t serial) {
    if (!showing_ || showing_->serial != serial) return;
    const SimSettings& s = context_.settings;
    const AdFormat format = showing_->key.first;
    const std::string id = showing_->key.second;
    if (context_.Chance(s.displayFailureRate)) {
        // The ad is copied out and the slot emptied before the event, so a handler may call Show
        // for another ad immediately.
        AdInfo ad = showing_->ad;
        showing_.reset();
        Events(format).DisplayFailed.Raise(id, AdError{AdErrorCode::DisplayFailed, s.displayFailureMessage}, ad);
        return;
    }
    AdPresentation p;
    p.format = format;
    p.adUnitId = id;
    p.placement = showing_->ad.placement;
    p.countsDownReward = format == AdFormat::Rewarded;
    p.rewardAfterSeconds = p.countsDownReward ? s.rewardedRewardSeconds : 0;
    p.closeAvailableAfterSeconds = s.closeButtonDelaySeconds;
    // Reports are queued, not raised, so that they reach the game from inside Pump
    // whatever the presenter reports them from.
    AdPresenterCallbacks callbacks;
    // Queueing also protects the order: a presenter that reports from within Present is still
    // handled after displayed is set and Displayed has been raised.
    callbacks.rewardReached = [this, serial] {
        context_.scheduler.After(0, [this, serial] { OnPresenterReward(serial); });
    };
    callbacks.closedByPlayer = [this, serial] {
        context_.scheduler.After(0, [this, serial] { OnPresenterClosed(serial); });
    };
    callbacks.clicked = [this, serial] {
        context_.scheduler.After(0, [this, serial] { OnPresenterClicked(serial); });
    };
    if (!presenter_.Present(p, std::move(callbacks))) {
        AdInfo ad = showing_->ad;
        showing_.reset();
        Events(format).DisplayFailed.Raise(id, AdError{AdErrorCode::DisplayFailed, "The ad could not be presented"},
                                           ad);
        return;
    }
    // Set only once the presenter has accepted the ad, because the destructor uses it to decide
    // whether to abort.
    showing_->displayed = true;
    showing_->ad.revenue = DrawRevenue();
    // One copy feeds both events, so they carry the same revenue even if a handler changes the
    // showing slot.
    const AdInfo ad = showing_->ad;
    Events(format).Displayed.Raise(id, ad);
    Events(format).RevenuePaid.Raise(id, ad);
}

void AdMediation::OnPresenterReward(uint64_t serial) {
    // Pays at most one reward per showing. A reward report handled after the close finds the slot
    // empty or a different serial, and pays nothing.
    if (!showing_ || showing_->serial != serial || showing_->rewarded) return;
    if (showing_->key.first != AdFormat::Rewarded) return;
    showing_->rewarded = true;
    const std::string id = showing_->key.second;
    const AdInfo ad = showing_->ad;
    Events(AdFormat::Rewarded)
        .RewardReceived.Raise(id, AdReward{context_.settings.rewardLabel, context_.settings.rewardAmount}, ad);
}

void AdMediation::OnPresenterClosed(uint64_t serial) {
    if (!showing_ || showing_->serial != serial) return;
    const AdFormat format = showing_->key.first;
    const std::string id = showing_->key.second;
    const AdInfo ad = showing_->ad;
    // Emptied before Hidden is raised, so the handler sees no full-screen ad showing and can start
    // the next one.
    showing_.reset();
    Events(format).Hidden.Raise(id, ad);
}

void AdMediation::OnPresenterClicked(uint64_t serial) {
    // Clicks leave the showing state untouched, so one ad can report several.
    if (!showing_ || showing_->serial != serial) return;
    const std::string id = showing_->key.second;
    const AdInfo ad = showing_->ad;
    Events(showing_->key.first).Clicked.Raise(id, ad);
}

void AdMediation::SetLocalExtraParameter(AdFormat format, std::string_view adUnitId, std::string_view key,
                                         LocalExtraValue value) {
    if (adUnitId.empty()) {
        LogError("AdMediation: SetLocalExtraParameter without an ad unit id");
        return;
    }
    // Creates the unit if needed, so parameters can be set before the first Load; its state stays
    // None and does not block that Load. Loading, showing and re-creating a banner leave the
    // parameters in place.
    Unit& unit = units_[Key{format, std::string(adUnitId)}];
    unit.extras.insert_or_assign(std::string(key), std::move(value));
}

// Returns a pointer into the unit's own map, or null when the unit or key is unknown. Setting the
// same key again changes the value it points to.
const LocalExtraValue* AdMediation::LocalExtraParameter(AdFormat format, std::string_view adUnitId,
                                                        std::string_view key) const {
    const Unit* unit = Find(format, adUnitId);
    if (!unit) return nullptr;
    auto it = unit->extras.find(key);
    return it == unit->extras.end() ? nullptr : &it->second;
}

// ---- Banner ----

AdMediation::Unit* AdMediation::FindBanner(std::string_view adUnitId, std::string_view call) {
    // Finding an entry is not enough: SetLocalExtraParameter can add a banner unit that
    // CreateBanner has never set up.
    Unit* unit = Find(AdFormat::Banner, adUnitId);
    if (!unit || !unit->created) {
        LogError("AdMediation: " + std::string(call) + " of a banner that was not created");
        return nullptr;
    }
    return unit;
}

void AdMediation::CreateBanner(std::string_view adUnitId, BannerPosition position) {
    if (adUnitId.empty()) {
        LogError("AdMediation: CreateBanner without an ad unit id");
        FailLater(AdFormat::Banner, {}, AdErrorCode::InvalidRequest, "Empty ad unit id");
        return;
    }
    const std::string id(adUnitId);
    Unit& unit = units_[Key{AdFormat::Banner, id}];
    unit.created = true;
    unit.visible = false;
    unit.impressed = false;
    unit.load = LoadState::None;
    unit.position = position;
    unit.background = AdColor{};
    unit.placement.clear();
    // Cuts off the earlier banner's tasks: after a second create the generation goes from 1 to 2,
    // and tasks holding 1 return early. Without this, two refresh cycles would run side by side.
    ++unit.generation;
    // Sent while visible is false, so the presenter learns at once that an earlier banner of this
    // unit is hidden.
    NotifyBanner(id, unit);
    StartBannerLoad(id, unit.generation);
}

void AdMediation::StartBannerLoad(const std::string& adUnitId, uint64_t generation) {
    Unit* unit = Find(AdFormat::Banner, adUnitId);
    if (!unit || unit->generation != generation) return;
    if (!initialized_) {
        FailLater(AdFormat::Banner, adUnitId, AdErrorCode::NotInitialized, "SDK not initialised");
        // Keeps the cycle alive, so a banner created too early starts loading by itself at a
        // refresh after initialisation.
        context_.scheduler.After(context_.settings.bannerRefreshSeconds,
                                 [this, adUnitId, generation] { RefreshBanner(adUnitId, generation); });
        return;
    }
    // A ready banner stays Ready while its replacement loads; marking it Loading would take the
    // current ad off screen.
    unit->load = unit->load == LoadState::Ready ? LoadState::Ready : LoadState::Loading;
    context_.scheduler.After(context_.settings.loadLatencySeconds,
                             [this, adUnitId, generation] { FinishBannerLoad(adUnitId, generation); });
}

void AdMediation::FinishBannerLoad(const std::string& adUnitId, uint64_t generation) {
    Unit* unit = Find(AdFormat::Banner, adUnitId);
    if (!unit || unit->generation != generation) return;
    // Queued before the outcome is known, so success and failure both continue the cycle. The
    // refresh wait starts when a load finishes: with a refresh of 30 and a latency of 1, results
    // come about 31 seconds apart.
    context_.scheduler.After(context_.settings.bannerRefreshSeconds,
                             [this, adUnitId, generation] { RefreshBanner(adUnitId, generation); });
    if (!context_.Chance(context_.settings.fillRate)) {
        // A failed refresh keeps the ad already on screen.
        if (unit->load == LoadState::Loading) unit->load = LoadState::None;
        const auto& messages = context_.settings.loadFailureMessages;
        std::string message = messages.empty() ? "No Fill"
                                               : messages[static_cast<size_t>(
                                                     context_.random.Range(0, static_cast<int>(messages.size())))];
        // The presenter needs no update here, as a failure changes nothing on screen: either the
        // old ad stays or there was none.
        Events(AdFormat::Banner).LoadFailed.Raise(adUnitId, AdError{AdErrorCode::NoFill, std::move(message)});
        return;
    }
    unit->load = LoadState::Ready;
    // A new ad owes its own impression, even if the previous one has paid.
    unit->impressed = false;
    unit->ad = NewAd(AdFormat::Banner, adUnitId);
    unit->ad.placement = unit->placement;
    Events(AdFormat::Banner).Loaded.Raise(adUnitId, unit->ad);
    unit = Find(AdFormat::Banner, adUnitId);  // a handler may have re-created the banner
    if (unit && unit->generation == generation) {
        if (unit->visible) BannerImpression(adUnitId, *unit);
        NotifyBanner(adUnitId, *unit);
    }
}

void AdMediation::RefreshBanner(const std::string& adUnitId, uint64_t generation) {
    Unit* unit = Find(AdFormat::Banner, adUnitId);
    if (!unit || unit->generation != generation) return;
    // A visible banner gets a fresh ad, and one without an ad tries again even while hidden.
    if (unit->visible || unit->load != LoadState::Ready) {
        StartBannerLoad(adUnitId, generation);
        return;
    }
    // A hidden banner keeps its ad and looks again one refresh later.
    context_.scheduler.After(context_.settings.bannerRefreshSeconds,
                             [this, adUnitId, generation] { RefreshBanner(adUnitId, generation); });
}

void AdMediation::BannerImpression(const std::string& adUnitId, Unit& unit) {
    // Reached both from ShowBanner and from a finished load, since either may come first. The flag
    // makes the ad pay once, however often the banner is hidden and shown.
    if (unit.impressed || unit.load != LoadState::Ready) return;
    unit.impressed = true;
    unit.ad.placement = unit.placement;
    unit.ad.revenue = DrawRevenue();
    // The ad is captured by value, so the event describes the ad that paid even if the unit
    // changes before it is delivered.
    context_.scheduler.After(0, [this, adUnitId, ad = unit.ad] {
        Events(AdFormat::Banner).RevenuePaid.Raise(adUnitId, ad);
    });
}

// Sends the complete banner state each time, so the presenter needs no history and the setters can
// be called in any order. The visibility test must match the one in IsBannerVisible.
void AdMediation::NotifyBanner(const std::string& adUnitId, const Unit& unit) {
    BannerPresentation b;
    b.adUnitId = adUnitId;
    b.position = unit.position;
    b.background = unit.background;
    b.placement = unit.placement;
    b.visible = unit.created && unit.visible && unit.load == LoadState::Ready;
    presenter_.UpdateBanner(b);
}

void AdMediation::SetBannerPlacement(std::string_view adUnitId, std::string_view placement) {
    Unit* unit = FindBanner(adUnitId, "SetBannerPlacement");
    if (!unit) return;
    // The stored ad picks this up at its next load or unpaid impression; a revenue event already
    // queued keeps the old placement.
    unit->placement = std::string(placement);
    NotifyBanner(std::string(adUnitId), *unit);
}

void AdMediation::SetBannerBackgroundColor(std::string_view adUnitId, AdColor color) {
    Unit* unit = FindBanner(adUnitId, "SetBannerBackgroundColor");
    if (!unit) return;
    unit->background = color;
    NotifyBanner(std::string(adUnitId), *unit);
}

void AdMediation::ShowBanner(std::string_view adUnitId) {
    Unit* unit = FindBanner(adUnitId, "ShowBanner");
    if (!unit) return;
    // Showing before the load is done only records the wish; FinishBannerLoad then pays the
    // impression and updates the presenter.
    unit->visible = true;
    BannerImpression(std::string(adUnitId), *unit);
    NotifyBanner(std::string(adUnitId), *unit);
}

void AdMediation::HideBanner(std::string_view adUnitId) {
    Unit* unit = FindBanner(adUnitId, "HideBanner");
    if (!unit) return;
    // The ad and its paid flag are kept, so showing the same ad again brings it back without a
    // second payment.
    unit->visible = false;
    NotifyBanner(std::string(adUnitId), *unit);
}

// Being asked to show is not enough: without a ready ad this is false, even after ShowBanner.
bool AdMediation::IsBannerVisible(std::string_view adUnitId) const {
    const Unit* unit = Find(AdFormat::Banner, adUnitId);
    return unit && unit->created && unit->visible && unit->load == LoadState::Ready;
}

}  // namespace sk::sim

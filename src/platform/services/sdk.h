#pragma once
// The SDKs the game talks to, as interfaces: ad mediation, header bidding (two bidders),
// attribution, analytics, social sign-in and push messaging. The game reaches them through
// Svc().sdk and sees only these; which implementation stands behind them is the app's
// choice (platform/sim simulates all of them). Every event and callback is delivered on
// the main thread. Keys, tokens and identifiers are never written to the log.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/sdk_ad_types.h"
#include "platform/services/sdk_analytics_types.h"
#include "platform/services/sdk_bid_types.h"
#include "platform/services/sdk_event.h"

namespace sk::sdk {

// ---- Ad mediation -------------------------------------------------------------------

// The events of one ad format; the first argument is always the ad unit identifier.
struct AdUnitEvents {
    Event<std::string, AdInfo> Loaded;
    Event<std::string, AdError> LoadFailed;
    Event<std::string, AdInfo> Displayed;
    Event<std::string, AdError, AdInfo> DisplayFailed;
    Event<std::string, AdInfo> Clicked;
    Event<std::string, AdInfo> Hidden;
    Event<std::string, AdInfo> RevenuePaid;
    Event<std::string, AdReward, AdInfo> RewardReceived;  // rewarded units only
};

class IAdMediation {
public:
    virtual ~IAdMediation() = default;

    // Raised once when the SDK has started.
    Event<> Initialized;

    virtual void SetUserId(std::string userId) = 0;
    [[nodiscard]] virtual const std::string& UserId() const = 0;
    // Starts the SDK. An empty key is an error: the SDK then never initialises.
    virtual void Initialize(std::string_view sdkKey) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    [[nodiscard]] virtual bool IsTablet() const = 0;

    [[nodiscard]] virtual AdUnitEvents& Events(AdFormat format) = 0;

    // Full-screen units (interstitial, rewarded, app-open): Load answers Loaded or
    // LoadFailed; Show plays a loaded ad out (Displayed, RevenuePaid, RewardReceived for a
    // watched rewarded ad, Hidden) or answers DisplayFailed.
    virtual void Load(AdFormat format, std::string_view adUnitId) = 0;
    [[nodiscard]] virtual bool IsReady(AdFormat format, std::string_view adUnitId) const = 0;
    virtual void Show(AdFormat format, std::string_view adUnitId, std::string_view placement = {}) = 0;
    // A full-screen ad is between Show and its Hidden or DisplayFailed.
    [[nodiscard]] virtual bool IsShowingFullScreen() const = 0;

    // Local extra parameters of a unit, e.g. header-bidding answers; a later value under
    // the same key replaces the earlier one.
    virtual void SetLocalExtraParameter(AdFormat format, std::string_view adUnitId, std::string_view key,
                                        LocalExtraValue value) = 0;
    [[nodiscard]] virtual const LocalExtraValue* LocalExtraParameter(AdFormat format, std::string_view adUnitId,
                                                                     std::string_view key) const = 0;

    // Banner; its events go to Events(AdFormat::Banner).
    virtual void CreateBanner(std::string_view adUnitId, BannerPosition position) = 0;
    virtual void SetBannerPlacement(std::string_view adUnitId, std::string_view placement) = 0;
    virtual void SetBannerBackgroundColor(std::string_view adUnitId, AdColor color) = 0;
    virtual void ShowBanner(std::string_view adUnitId) = 0;
    virtual void HideBanner(std::string_view adUnitId) = 0;
    [[nodiscard]] virtual bool IsBannerVisible(std::string_view adUnitId) const = 0;
};

// ---- Header bidding -----------------------------------------------------------------

class IHeaderBidding {
public:
    using SuccessHandler = std::function<void(const BidResponse&)>;
    using ErrorHandler = std::function<void(const BidError&)>;

    virtual ~IHeaderBidding() = default;

    // An empty application id is an error; requests then answer NotInitialized.
    virtual void Initialize(std::string_view applicationId) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    // The network that mediates the bids.
    virtual void SetMediationNetwork(std::string network) = 0;
    [[nodiscard]] virtual const std::string& MediationNetwork() const = 0;
    // Answered exactly once, success or error.
    virtual void LoadBid(const BidRequest& request, SuccessHandler onSuccess, ErrorHandler onError) = 0;
};

// The second bidding SDK: all the game gives it is the application information.
struct BiddingAppInfo {
    std::string storeUrl;
};

class ISecondBidding {
public:
    virtual ~ISecondBidding() = default;
    virtual void SetAppInfo(BiddingAppInfo info) = 0;
    [[nodiscard]] virtual const BiddingAppInfo& AppInfo() const = 0;
};

// ---- Attribution --------------------------------------------------------------------

enum class AttributionEnvironment { Sandbox, Production };
// Suppress silences the SDK's information lines; errors about bad input are always written.
enum class AttributionLogLevel { Verbose, Info, Warn, Error, Suppress };

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    std::function<void(const std::string& deeplink)> deferredDeeplinkHandler;

    AttributionConfig(std::string token, AttributionEnvironment env) : appToken(std::move(token)), environment(env) {}
    void SetLogLevel(AttributionLogLevel level) { logLevel = level; }
    void SetDeferredDeeplinkHandler(std::function<void(const std::string&)> handler) {
        deferredDeeplinkHandler = std::move(handler);
    }
};

struct AttributionAdRevenue {
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string network;
    std::string unit;
    std::string placement;

    explicit AttributionAdRevenue(std::string src) : source(std::move(src)) {}
    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
};

class IAttribution {
public:
    virtual ~IAttribution() = default;
    // An empty app token is an error and leaves the SDK unstarted. What is tracked before
    // Start is kept and sent once it has started.
    virtual void Start(const AttributionConfig& config) = 0;
    [[nodiscard]] virtual bool IsStarted() const = 0;
    [[nodiscard]] virtual AttributionEnvironment Environment() const = 0;
    // An empty token is an error and tracks nothing.
    virtual void TrackEvent(std::string_view eventToken) = 0;
    virtual void TrackAdRevenue(const AttributionAdRevenue& adRevenue) = 0;
};

// ---- Analytics ----------------------------------------------------------------------

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // Answers once; after an Available answer DefaultApp() holds the app.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onComplete) = 0;
    [[nodiscard]] virtual std::optional<AnalyticsApp> DefaultApp() const = 0;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& params) = 0;
};

// ---- Social sign-in -----------------------------------------------------------------

class ISocial {
public:
    virtual ~ISocial() = default;
    // `onInitComplete` (optional) runs once the SDK is up; a second call while initialised
    // or initialising only adds its callback.
    virtual void Initialize(std::function<void()> onInitComplete = {}) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
};

// ---- Push messaging -----------------------------------------------------------------

struct PushNotification {
    std::string title;
    std::string body;
    std::optional<std::string> channelId;  // present when the message carries Android parameters
};

struct PushMessage {
    std::string from;
    std::string messageId;
    std::optional<PushNotification> notification;
    std::optional<std::string> link;
    std::map<std::string, std::string> data;
};

class IPush {
public:
    virtual ~IPush() = default;

    Event<std::string> TokenReceived;
    Event<PushMessage> MessageReceived;

    [[nodiscard]] virtual const std::string& Token() const = 0;
};

// ---- All of them --------------------------------------------------------------------

class ISdk {
public:
    virtual ~ISdk() = default;
    [[nodiscard]] virtual IAdMediation& Ads() = 0;
    [[nodiscard]] virtual IHeaderBidding& Bidding() = 0;
    [[nodiscard]] virtual ISecondBidding& SecondBidder() = 0;
    [[nodiscard]] virtual IAttribution& AttributionSdk() = 0;
    [[nodiscard]] virtual IAnalytics& AnalyticsSdk() = 0;
    [[nodiscard]] virtual ISocial& Social() = 0;
    [[nodiscard]] virtual IPush& Push() = 0;
};

}  // namespace sk::sdk

#pragma once
// Shared bookkeeping of the four ad units (interstitial, rewarded, app-open, banner).
// The units live on nodes of the main scene and talk to the ad-mediation SDK reached
// through sk::Svc().sdk; every SDK event reaches them on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/registry/services.h"
#include "platform/scene/component.h"
#include "platform/services/sdk_event.h"

namespace sk::sdk {
class ISdk;
}

// SDK subscriptions of one component. A copy (a cloned component) listens to nothing.
class AdSubscriptions {
public:
    AdSubscriptions() = default;
    AdSubscriptions(const AdSubscriptions&) {}
    AdSubscriptions& operator=(const AdSubscriptions&) = delete;

    template <class... A>
    void Listen(sk::sdk::Event<A...>& event, typename sk::sdk::Event<A...>::Handler handler) {
        sdk_ = sk::Svc().sdk;
        const sk::sdk::SubscriptionId id = event.Subscribe(std::move(handler));
        undo_.push_back([&event, id] { event.Unsubscribe(id); });
    }
    // Unsubscribes, unless the SDK subscribed to is no longer the current one
    // (it may be gone; handlers hold handles to their component, so they do nothing then).
    void Clear();
    [[nodiscard]] bool empty() const { return undo_.empty(); }

private:
    sk::sdk::ISdk* sdk_ = nullptr;
    std::vector<std::function<void()>> undo_;
};

class AdBase : public sk::Component {
public:
    std::string Tag = "AdBase:===";
    std::string Name;          // set by each unit when it starts
    bool isShowing = false;    // from the SDK's displayed event to its hidden event
    int retryAttempt = 0;      // failed loads since the last success (full-screen units)

    virtual void Load() = 0;
    [[nodiscard]] virtual bool IsReady() = 0;
    virtual void Show() = 0;

    void OnLoadSuccess();
    void OnLoadFailed(const std::string& error);
    void OnOpen();
    // Also starts the interstitial cool-down: lastShowTime of the ads manager becomes now.
    void OnClose();

    // "{0}-{1}-{2} {3}:{4}:{5}:{6}": year, month, day, hour, minute, second, millisecond,
    // without leading zeros.
    [[nodiscard]] static std::string Date2TimeString(const sk::DateTime& dateTime);

protected:
    // A failed load: counts the attempt and runs Load() again after 2^min(6, retryAttempt)
    // game seconds (2, 4, 8, 16, 32, 64, then 64 s). Scheduled loads are never cancelled.
    void RetryLoad();
    // The SDKs, or null with an error line naming the unit.
    [[nodiscard]] sk::sdk::ISdk* Sdk() const;
    void OnDestroy() override { subscriptions.Clear(); }

    AdSubscriptions subscriptions;
};

#pragma once
// A multicast event of an SDK. Handlers run in subscription order; a
// handler may subscribe or unsubscribe others (or itself) while the event is
// being raised: one removed meanwhile is not called, one added meanwhile waits
// for the next raise.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace sk::sdk {

using SubscriptionId = int;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(const Args&...)>;

    SubscriptionId Subscribe(Handler handler) {
        const SubscriptionId id = nextId_++;
        handlers_.emplace_back(id, std::move(handler));
        return id;
    }

    void Unsubscribe(SubscriptionId id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }

    [[nodiscard]] size_t SubscriberCount() const { return handlers_.size(); }

    // Called by the SDK, on the main thread.
    void Raise(const Args&... args) const {
        std::vector<SubscriptionId> ids;
        ids.reserve(handlers_.size());
        for (const auto& h : handlers_) ids.push_back(h.first);
        for (SubscriptionId id : ids) {
            auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h.first == id; });
            if (it == handlers_.end()) continue;
            Handler copy = it->second;  // the handler may unsubscribe itself
            copy(args...);
        }
    }

private:
    std::vector<std::pair<SubscriptionId, Handler>> handlers_;
    SubscriptionId nextId_ = 1;
};

}  // namespace sk::sdk

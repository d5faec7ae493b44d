#pragma once
// Listens to the push-messaging SDK and writes what it receives to the console; messages
// trigger no game action and the token is neither stored nor sent anywhere.
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/sim/push_messaging.h"

class MessageManager final : public sk::ComponentT<MessageManager> {
public:
    [[nodiscard]] static MessageManager* Instance();

    // The token itself is a secret: the line names only its length.
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const sk::sim::PushMessage& message);
    // The console lines written for a message, in order.
    [[nodiscard]] static std::vector<std::string> MessageLines(const sk::sim::PushMessage& message);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Subscriptions are dropped with the object so the SDK never calls into a freed one.
    sk::sim::SubscriptionId tokenSub_ = 0;
    sk::sim::SubscriptionId messageSub_ = 0;
    static MessageManager* _instance;
};

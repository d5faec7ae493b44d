#pragma once
// Listens to the push-messaging SDK and writes what it receives to the console; messages
// trigger no game action and the token is neither stored nor sent anywhere.
#include <string>
#include <vector>

#include "platform/registry/single_instance.h"
#include "platform/scene/component.h"
#include "platform/services/sdk.h"

class MessageManager final : public sk::ComponentT<MessageManager>, public sk::SingleInstance<MessageManager> {
public:
    // The token itself is a secret: the line names only its length.
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const sk::sdk::PushMessage& message);
    // The console lines written for a message, in order.
    [[nodiscard]] static std::vector<std::string> MessageLines(const sk::sdk::PushMessage& message);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Subscriptions are dropped with the object so the SDK never calls into a freed one.
    sk::sdk::SubscriptionId tokenSub_ = 0;
    sk::sdk::SubscriptionId messageSub_ = 0;
};

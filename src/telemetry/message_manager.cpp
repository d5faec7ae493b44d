/*
 * Passes push-messaging events to the log. Start subscribes to the SDK's token and message events
 * and keeps the two subscription ids, which OnDestroy uses to unsubscribe. An incoming message is
 * split into lines by MessageLines, and each line is logged on its own.
 */
#include "telemetry/message_manager.h"

#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/services/sdk.h"

void MessageManager::Awake() { RegisterInstance(); }

void MessageManager::Start() {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    if (!sdk) return;
    // The lambda captures this, so the returned id must be kept: OnDestroy needs it to end the
    // subscription.
    tokenSub_ = sdk->Push().TokenReceived.Subscribe([this](const std::string& t) { OnTokenReceived(t); });
    messageSub_ = sdk->Push().MessageReceived.Subscribe([this](const sk::sdk::PushMessage& m) { OnMessageReceived(m); });
}

void MessageManager::OnDestroy() {
    if (sk::sdk::ISdk* sdk = sk::Svc().sdk) {
        // The ids hold 0 until Start subscribes, so a manager that found no SDK there skips both
        // calls.
        if (tokenSub_) sdk->Push().TokenReceived.Unsubscribe(tokenSub_);
        if (messageSub_) sdk->Push().MessageReceived.Unsubscribe(messageSub_);
    }
    tokenSub_ = messageSub_ = 0;
    ReleaseInstance();
}

void MessageManager::OnTokenReceived(const std::string& token) {
    sk::LogInfo("MessageManager::Received Registration Token: (" + std::to_string(token.size()) + " characters)");
}

std::vector<std::string> MessageManager::MessageLines(const sk::sdk::PushMessage& m) {
    std::vector<std::string> lines;
    lines.push_back("MessageManager::Received a new message from: " + m.from);
    lines.push_back("MessageManager::Message ID: " + m.messageId);
    if (m.notification) {
        lines.push_back("title: " + m.notification->title);
        lines.push_back("body: " + m.notification->body);
        if (m.notification->channelId) lines.push_back("android channel_id: " + *m.notification->channelId);
    }
    // The sender shows up a second time here, but only when it is known; the first line is written
    // even with an empty sender.
    if (!m.from.empty()) lines.push_back("from: " + m.from);
    if (m.link) lines.push_back("link: " + *m.link);
    if (!m.data.empty()) {
        lines.push_back("data:");
        for (const auto& [k, v] : m.data) lines.push_back("  " + k + ": " + v);
    }
    return lines;
}

void MessageManager::OnMessageReceived(const sk::sdk::PushMessage& message) {
    for (const std::string& line : MessageLines(message)) sk::LogInfo(line);
}

#pragma once
// Simulated push-messaging SDK. The registration token is made once and kept in
// <dataDir>/sim/push_token; TokenReceived carries it pushTokenLatencySeconds after
// start. Messages are JSON files dropped into <dataDir>/push/ (only names ending
// in ".json" are read, so write under another name and rename into place):
//
//   { "from": "...", "messageId": "...",
//     "notification": { "title": "...", "body": "...", "channelId": "..." },
//     "link": "...", "data": { "key": "text", ... } }
//
// every member optional (a missing text is empty; notification, channelId and link
// may be absent). The folder is scanned at most every 0.5 s of game time while someone
// listens to MessageReceived (until then messages wait), files
// in name order; a file is delivered once and moved to push/done/; a malformed one
// is moved to push/bad/ with an error line. Tokens are never written to the log.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/sim/sim_context.h"

namespace sk::sim {

// Parses one push file. On failure returns nullopt and says why in `error`.
[[nodiscard]] std::optional<PushMessage> ParsePushMessage(std::string_view jsonText, std::string& error);

class PushMessaging final : public IPush {
public:
    explicit PushMessaging(const SimContext& context);

    // TokenReceived and MessageReceived are raised from inside Simulation::Pump.

    [[nodiscard]] const std::string& Token() const override { return token_; }
    [[nodiscard]] std::filesystem::path InboxDir() const { return context_.dataDir / "push"; }

    // Called by Simulation::Pump; scans the inbox when 0.5 s have passed since the last scan.
    void Pump(float dtSeconds);

private:
    void LoadOrMakeToken();
    void Scan();
    void Consume(const std::filesystem::path& file);
    void MoveAside(const std::filesystem::path& file, const char* subdir);

    SimContext context_;
    std::string token_;
    double sinceScan_ = 0;
    bool scanned_ = false;
    std::set<std::string> stuck_;  // consumed files that could not be moved away
};

}  // namespace sk::sim

#pragma once
// Simulated attribution SDK. Tracked events and ad revenue are appended to
// <dataDir>/records/attribution.jsonl as {"time","kind":"event","token"} or
// {"time","kind":"adRevenue","source","revenue","currency","network","unit","placement"}.
// What is tracked before Start is kept (with the time it was tracked) and written
// when Start succeeds, as the real service queues until it is started.
// Tokens are never written to the log.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/records_file.h"
#include "platform/sim/sim_context.h"

namespace sk::sim {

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

class Attribution {
public:
    explicit Attribution(const SimContext& context);

    // An empty app token is an error and leaves the SDK unstarted. With a
    // deferredDeeplink knob set, the handler receives it deferredDeeplinkDelaySeconds
    // later, from inside Simulation::Pump.
    void Start(const AttributionConfig& config);
    [[nodiscard]] bool IsStarted() const { return started_; }
    [[nodiscard]] AttributionEnvironment Environment() const { return environment_; }

    // An empty token is an error and records nothing.
    void TrackEvent(std::string_view eventToken);
    // A revenue that is not finite is recorded as null, with an error line.
    void TrackAdRevenue(const AttributionAdRevenue& adRevenue);

    [[nodiscard]] const RecordsFile& Records() const { return records_; }

private:
    void Write(std::string line);

    SimContext context_;
    RecordsFile records_;
    std::vector<std::string> pending_;  // records tracked before Start, in order
    AttributionEnvironment environment_ = AttributionEnvironment::Sandbox;
    bool started_ = false;
};

}  // namespace sk::sim

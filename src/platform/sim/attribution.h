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

class Attribution final : public IAttribution {
public:
    explicit Attribution(const SimContext& context);

    // An empty app token is an error and leaves the SDK unstarted. With a
    // deferredDeeplink knob set, the handler receives it deferredDeeplinkDelaySeconds
    // later, from inside Simulation::Pump.
    void Start(const AttributionConfig& config) override;
    [[nodiscard]] bool IsStarted() const override { return started_; }
    [[nodiscard]] AttributionEnvironment Environment() const override { return environment_; }

    // An empty token is an error and records nothing.
    void TrackEvent(std::string_view eventToken) override;
    // A revenue that is not finite is recorded as null, with an error line.
    void TrackAdRevenue(const AttributionAdRevenue& adRevenue) override;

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

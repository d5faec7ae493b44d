#pragma once
// Simulated analytics SDK. Every logged event is appended to
// <dataDir>/records/analytics.jsonl as {"time", "name", "params"} (params in the
// order given; text as strings, floats as numbers), so a studio can see what
// would have been sent.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sim/records_file.h"
#include "platform/sim/sim_context.h"

namespace sk::sim {

class Analytics final : public IAnalytics {
public:
    explicit Analytics(const SimContext& context);

    // Answers analyticsDependencyStatus analyticsCheckLatencySeconds later, from
    // inside Simulation::Pump. After an Available answer DefaultApp() holds the app.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onComplete) override;
    [[nodiscard]] std::optional<AnalyticsApp> DefaultApp() const override { return defaultApp_; }

    // Written at once. A float that is not finite cannot be written as JSON: it is
    // recorded as null with an error line naming the parameter.
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& params) override;

    [[nodiscard]] const RecordsFile& Records() const { return records_; }

private:
    SimContext context_;
    RecordsFile records_;
    std::optional<AnalyticsApp> defaultApp_;
};

}  // namespace sk::sim

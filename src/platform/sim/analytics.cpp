/*
 * Answers the game's dependency check through the simulation's scheduler and turns each logged
 * event into one JSON line in the records file. The two halves are independent: logging does not
 * wait for the check, and the default app stays empty until an Available answer is delivered. Both
 * LogEvent overloads end in the one that takes parameters.
 */
#include "platform/sim/analytics.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace sk::sim {

Analytics::Analytics(const SimContext& context) : context_(context), records_(context.dataDir, "analytics.jsonl") {}

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onComplete) {
    // Read when the check is requested; only the delivery waits. A setting that does not parse
    // counts as Other, so no app is set.
    const DependencyStatus status =
        ParseDependencyStatus(context_.settings.analyticsDependencyStatus).value_or(DependencyStatus::Other);
    context_.scheduler.After(context_.settings.analyticsCheckLatencySeconds,
                             [this, status, onComplete = std::move(onComplete)] {
                                 // Set before the callback, so a game asking for DefaultApp from
                                 // inside onComplete already finds it.
                                 if (status == DependencyStatus::Available) defaultApp_ = AnalyticsApp{"[DEFAULT]"};
                                 if (onComplete) onComplete(status);
                             });
}

void Analytics::LogEvent(std::string_view name) { LogEvent(name, {}); }

void Analytics::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& params) {
    nlohmann::ordered_json record;
    record["time"] = RecordTimeNow();
    record["name"] = std::string(name);
    // Starts as an object so that an event without parameters is written as {} rather than null.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const AnalyticsParameter& param : params) {
        if (const auto* text = std::get_if<std::string>(&param.value)) {
            p[param.name] = *text;
        } else {
            const double v = std::get<double>(param.value);
            if (std::isfinite(v)) {
                p[param.name] = v;
            } else {
                LogError("Analytics: parameter \"" + param.name + "\" of event \"" + std::string(name) +
                         "\" is not a finite number; recorded as null");
                p[param.name] = nullptr;
            }
        }
    }
    record["params"] = std::move(p);
    // Text from the game is meant to be UTF-8; a stray invalid byte is replaced
    // rather than losing the whole record.
    (void)records_.Append(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace sk::sim

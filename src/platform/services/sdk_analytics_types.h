#pragma once
// Values exchanged with the analytics SDK.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sk::sdk {

// Answer of the analytics SDK's dependency check; only Available lets the game
// keep the default app.
enum class DependencyStatus {
    Available,
    Disabled,
    Invalid,
    Missing,
    Permission,
    UpdateRequired,
    Updating,
    Other,
};

// "available", "disabled", "invalid", "missing", "permission", "updateRequired", "updating", "other".
[[nodiscard]] std::string_view ToString(DependencyStatus status);
[[nodiscard]] std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text);

// One named parameter of an analytics event: text or floating-point.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;

    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
};

// The SDK's default app, held by the game once the dependency check answered Available.
struct AnalyticsApp {
    std::string name;
};

}  // namespace sk::sdk

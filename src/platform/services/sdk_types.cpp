/*
 * Turns ad formats and dependency-check answers into their text names, and parses the latter back
 * through one shared table.
 */
#include <optional>
#include <string_view>

#include "platform/services/sdk_ad_types.h"
#include "platform/services/sdk_analytics_types.h"

namespace sk::sdk {

std::string_view ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app_open";
        case AdFormat::Banner: return "banner";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

namespace {
struct StatusName {
    DependencyStatus status;
    std::string_view name;
};
// Both directions search this table, so a status added to the enum needs a row here; without one
// it prints as "other" and its own name does not parse.
constexpr StatusName kStatusNames[] = {
    {DependencyStatus::Available, "available"},   {DependencyStatus::Disabled, "disabled"},
    {DependencyStatus::Invalid, "invalid"},       {DependencyStatus::Missing, "missing"},
    {DependencyStatus::Permission, "permission"}, {DependencyStatus::UpdateRequired, "updateRequired"},
    {DependencyStatus::Updating, "updating"},     {DependencyStatus::Other, "other"},
};
}  // namespace

std::string_view ToString(DependencyStatus status) {
    for (const StatusName& s : kStatusNames)
        if (s.status == status) return s.name;
    return "other";
}

// The match is exact and case-sensitive: "updateRequired" parses, "updaterequired" gives nullopt.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text) {
    for (const StatusName& s : kStatusNames)
        if (s.name == text) return s.status;
    return std::nullopt;
}

}  // namespace sk::sdk

/*
 * Reads the settings object from JSON text into a SimSettings. Tables pair key names with pointers
 * to members, and ApplyKey looks a key up in them, checks the value's type and range and stores
 * it. ParseSimSettings runs every key through ApplyKey on a working copy, then checks the rules
 * that span several fields, and hands the copy to the caller only when all of it passed.
 */
#include "platform/sim/sim_settings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/json_limits.h"
#include "platform/services/sdk_analytics_types.h"

namespace sk::sim {
namespace {

using nlohmann::json;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Both bounds are inclusive, and a max of kInf means there is no upper limit. The error wording in
// ApplyKey depends on max being exactly 1 for rates, so a new key with another finite maximum
// needs its own message there.
struct FloatKey {
    const char* name;
    float SimSettings::*field;
    float min;
    float max;
};

// Latencies and durations are non-negative seconds; rates are chances in [0, 1].
const FloatKey kFloatKeys[] = {
    {"initLatencySeconds", &SimSettings::initLatencySeconds, 0, kInf},
    {"loadLatencySeconds", &SimSettings::loadLatencySeconds, 0, kInf},
    {"showLatencySeconds", &SimSettings::showLatencySeconds, 0, kInf},
    {"fillRate", &SimSettings::fillRate, 0, 1},
    {"displayFailureRate", &SimSettings::displayFailureRate, 0, 1},
    {"revenueMinUsd", &SimSettings::revenueMinUsd, 0, kInf},
    {"revenueMaxUsd", &SimSettings::revenueMaxUsd, 0, kInf},
    {"bannerRefreshSeconds", &SimSettings::bannerRefreshSeconds, 0.1f, kInf},
    {"interstitialSeconds", &SimSettings::interstitialSeconds, 0, kInf},
    {"appOpenSeconds", &SimSettings::appOpenSeconds, 0, kInf},
    {"rewardedRewardSeconds", &SimSettings::rewardedRewardSeconds, 0, kInf},
    {"rewardedCloseAfterRewardSeconds", &SimSettings::rewardedCloseAfterRewardSeconds, 0, kInf},
    {"closeButtonDelaySeconds", &SimSettings::closeButtonDelaySeconds, 0, kInf},
    {"rewardedEarlyCloseChance", &SimSettings::rewardedEarlyCloseChance, 0, 1},
    {"biddingLatencySeconds", &SimSettings::biddingLatencySeconds, 0, kInf},
    {"biddingSuccessRate", &SimSettings::biddingSuccessRate, 0, 1},
    {"bidPriceMinUsd", &SimSettings::bidPriceMinUsd, 0, kInf},
    {"bidPriceMaxUsd", &SimSettings::bidPriceMaxUsd, 0, kInf},
    {"analyticsCheckLatencySeconds", &SimSettings::analyticsCheckLatencySeconds, 0, kInf},
    {"deferredDeeplinkDelaySeconds", &SimSettings::deferredDeeplinkDelaySeconds, 0, kInf},
    {"pushTokenLatencySeconds", &SimSettings::pushTokenLatencySeconds, 0, kInf},
};

// Table entries hold pointers to members, so a new text setting needs only a row here and no
// further code in ApplyKey.
struct StringKey {
    const char* name;
    std::string SimSettings::*field;
};

const StringKey kStringKeys[] = {
    {"displayFailureMessage", &SimSettings::displayFailureMessage},
    {"rewardLabel", &SimSettings::rewardLabel},
    {"analyticsDependencyStatus", &SimSettings::analyticsDependencyStatus},
    {"deferredDeeplink", &SimSettings::deferredDeeplink},
};

struct ListKey {
    const char* name;
    std::vector<std::string> SimSettings::*field;
};

// Both lists are drawn from at random, so they must hold at least one text.
const ListKey kListKeys[] = {
    {"loadFailureMessages", &SimSettings::loadFailureMessages},
    {"networks", &SimSettings::networks},
};

// Formats a bound for an error message; %g drops trailing zeros, so 0 gives "must be at least 0"
// and not "0.000000".
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string KeyError(const std::string& key, const std::string& what) { return "sim." + key + ": " + what; }

// Stores one key's value in `s`, or fills `error` and returns false. The tables are tried in turn
// and the first name that matches decides the outcome, so a key must appear in one place only.
bool ApplyKey(const std::string& key, const json& v, SimSettings& s, std::string& error) {
    for (const FloatKey& k : kFloatKeys) {
        if (key != k.name) continue;
        if (!v.is_number()) {
            error = KeyError(key, "expected a number");
            return false;
        }
        double d = v.get<double>();
        // The range is tested on the double, before narrowing to float. For fillRate, 0 and 1 pass
        // while 1.5 is refused with "must lie between 0 and 1".
        if (!std::isfinite(d) || d < k.min || d > k.max) {
            error = KeyError(key, k.max == 1 ? "must lie between 0 and 1" : "must be at least " + Number(k.min));
            return false;
        }
        s.*k.field = static_cast<float>(d);
        return true;
    }
    for (const StringKey& k : kStringKeys) {
        if (key != k.name) continue;
        if (!v.is_string()) {
            error = KeyError(key, "expected a string");
            return false;
        }
        s.*k.field = v.get<std::string>();
        return true;
    }
    for (const ListKey& k : kListKeys) {
        if (key != k.name) continue;
        if (!v.is_array() || v.empty()) {
            error = KeyError(key, "expected a non-empty array of strings");
            return false;
        }
        // The list replaces the default one and does not extend it: networks set to ["A", "B"] no
        // longer offers "SimNetwork".
        std::vector<std::string> list;
        for (const json& e : v) {
            if (!e.is_string()) {
                error = KeyError(key, "expected a non-empty array of strings");
                return false;
            }
            list.push_back(e.get<std::string>());
        }
        s.*k.field = std::move(list);
        return true;
    }
    // tablet and rewardAmount are matched by hand because no table covers their types.
    if (key == "tablet") {
        if (!v.is_boolean()) {
            error = KeyError(key, "expected true or false");
            return false;
        }
        s.tablet = v.get<bool>();
        return true;
    }
    if (key == "rewardAmount") {
        // The type test comes first, so the conversions run on integers only, and 1.0 is refused
        // because it parses as a floating-point number. An unsigned value too big for int64_t
        // converts to a negative one and fails the test against 0. The upper limit keeps the later
        // conversion to int from losing digits.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > std::numeric_limits<int>::max()) {
            error = KeyError(key, "expected a whole number of at least 0");
            return false;
        }
        s.rewardAmount = v.get<int>();
        return true;
    }
    // Reached only when no table row or hand-written key matched, so a misspelt key is reported
    // and not ignored.
    error = KeyError(key, "unknown key");
    return false;
}

}  // namespace

bool ParseSimSettings(std::string_view jsonText, SimSettings& settings, std::string& error) {
    json root;
    if (std::string why; !ParseJsonLimited(jsonText, root, why)) {
        error = "sim: not valid JSON: " + why;
        return false;
    }
    if (!root.is_object()) {
        error = "sim: expected an object";
        return false;
    }
    // Starting from the caller's values lets absent keys keep them, and an error halfway leaves
    // the caller's object untouched.
    SimSettings s = settings;
    for (auto it = root.begin(); it != root.end(); ++it) {
        // The first bad key ends the parse. nlohmann's default object iterates in key order, so
        // with several mistakes the alphabetically first key is named, not the first in the text.
        if (!ApplyKey(it.key(), it.value(), s, error)) return false;
    }
    // Checked after the loop because either end may be given alone. With the default maximum of
    // 0.02, a revenueMinUsd of 0.05 fails unless revenueMaxUsd is raised too; equal ends are
    // allowed.
    if (s.revenueMinUsd > s.revenueMaxUsd) {
        error = KeyError("revenueMinUsd", "must not exceed revenueMaxUsd");
        return false;
    }
    if (s.bidPriceMinUsd > s.bidPriceMaxUsd) {
        error = KeyError("bidPriceMinUsd", "must not exceed bidPriceMaxUsd");
        return false;
    }
    // The setting stays a string; the parsed status is used here only to prove that the name is
    // known.
    if (!sdk::ParseDependencyStatus(s.analyticsDependencyStatus)) {
        error = KeyError("analyticsDependencyStatus", "unknown status \"" + s.analyticsDependencyStatus + "\"");
        return false;
    }
    settings = std::move(s);
    return true;
}

}  // namespace sk::sim

/*
 * Reads the game's settings from a JSON file into a Settings value and lists those of its values
 * that count as secret. LoadSettingsFile reads the bytes under a size cap and hands them to
 * ParseSettings, which checks each key's type and range. Parsing is strict and all-or-nothing: the
 * first unknown key or bad value ends it with an error text, and the caller's settings stay as
 * they were.
 */
#include "platform/services/settings.h"
#include "platform/core/json_limits.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/json_limits.h"

namespace sk {
namespace {

using Json = nlohmann::json;

const char* TypeName(const Json& v) { return v.type_name(); }

// The key serves only to name the value in the error text; out is left alone when the value is not
// a string.
bool ReadString(const Json& v, std::string_view key, std::string& out, std::string& error) {
    if (!v.is_string()) {
        error = "settings: \"" + std::string(key) + "\" must be a string, not " + TypeName(v);
        return false;
    }
    out = v.get<std::string>();
    return true;
}

}  // namespace

// A key absent from the JSON keeps the value the caller passed in, so defaults or an earlier file
// can be overlaid. The error text is written only on failure.
bool ParseSettings(std::string_view jsonText, Settings& settings, std::string& error) {
    Json doc;
    if (std::string why; !ParseJsonLimited(jsonText, doc, why)) {
        error = "settings: not valid JSON: " + why;
        return false;
    }
    if (!doc.is_object()) {
        error = std::string("settings: the file must hold a JSON object, not ") + TypeName(doc);
        return false;
    }

    // Work on a copy: a bad value found halfway through must not leave the caller with a mix of
    // old and new settings.
    Settings s = settings;
    struct StringKey {
        const char* name;
        std::string Settings::*member;
    };
    // Plain string settings need only a row here; the loop below writes each through its member
    // pointer. Keys with another type or a range have their own branch.
    static const StringKey kStrings[] = {
        {"eventServerUrl", &Settings::eventServerUrl},
        {"logServerUrl", &Settings::logServerUrl},
        {"geolocationUrl", &Settings::geolocationUrl},
        {"contentUrl", &Settings::contentUrl},
        {"rateURL_android", &Settings::rateURL_android},
        {"rateURL_ios", &Settings::rateURL_ios},
        {"url_privacy", &Settings::url_privacy},
        {"url_terms", &Settings::url_terms},
        {"adSdkKey", &Settings::adSdkKey},
        {"interstitialAdUnitId", &Settings::interstitialAdUnitId},
        {"rewardedAdUnitId", &Settings::rewardedAdUnitId},
        {"appOpenAdUnitId", &Settings::appOpenAdUnitId},
        {"bannerAdUnitId", &Settings::bannerAdUnitId},
        {"biddingAppId", &Settings::biddingAppId},
        {"biddingInterstitialSlotId", &Settings::biddingInterstitialSlotId},
        {"biddingRewardedSlotId", &Settings::biddingRewardedSlotId},
        {"biddingBannerSlotId", &Settings::biddingBannerSlotId},
        {"biddingStoreUrl", &Settings::biddingStoreUrl},
        {"attributionAppToken", &Settings::attributionAppToken},
    };

    for (const auto& [key, value] : doc.items()) {
        const StringKey* match = nullptr;
        for (const StringKey& c : kStrings)
            if (key == c.name) match = &c;
        if (match) {
            if (!ReadString(value, key, s.*(match->member), error)) return false;
        } else if (key == "milestoneTokens") {
            // The length must equal that of the destination, which keeps the index below in range
            // for both; a shorter list is refused, not padded.
            if (!value.is_array() || value.size() != s.milestoneTokens.size()) {
                error = "settings: \"milestoneTokens\" must be an array of 9 strings";
                return false;
            }
            for (size_t i = 0; i < value.size(); ++i)
                if (!ReadString(value[i], "milestoneTokens[" + std::to_string(i) + "]", s.milestoneTokens[i], error))
                    return false;
        } else if (key == "interstitialCD") {
            if (!value.is_number()) {
                error = std::string("settings: \"interstitialCD\" must be a number, not ") + TypeName(value);
                return false;
            }
            double cd = value.get<double>();
            // Written as a negated range so that a NaN, which fails every comparison, would be
            // refused too. The check runs on the double, before narrowing to float.
            if (!(cd >= 0.0 && cd <= 86400.0)) {
                error = "settings: \"interstitialCD\" must be between 0 and 86400 seconds";
                return false;
            }
            s.interstitialCD = static_cast<float>(cd);
        } else if (key == "contentCacheMiB") {
            // The type test comes first because get throws on a value that is not a number. 64.0
            // is refused, being stored as floating-point. An unsigned number beyond the int64
            // range wraps to a negative and fails the lower bound. The upper bound, 1 << 20 =
            // 1048576, lets the cast to int below lose nothing.
            if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > (1 << 20)) {
                error = "settings: \"contentCacheMiB\" must be a whole number of MiB from 1 to 1048576";
                return false;
            }
            s.contentCacheMiB = static_cast<int>(value.get<int64_t>());
        } else if (key == "debug" || key == "isDebug") {
            if (!value.is_boolean()) {
                error = "settings: \"" + key + "\" must be true or false, not " + TypeName(value);
                return false;
            }
            (key == "debug" ? s.debug : s.isDebug) = value.get<bool>();
        } else if (key == "sim") {
            if (!value.is_object()) {
                error = std::string("settings: \"sim\" must be an object, not ") + TypeName(value);
                return false;
            }
            // Kept as JSON text, serialised again without the file's spacing; what is inside the
            // object is not checked here.
            s.sim = value.dump();
        } else {
            error = "settings: unknown key \"" + key + "\"";
            return false;
        }
    }
    settings = std::move(s);
    return true;
}

bool LoadSettingsFile(const std::string& path, Settings& settings, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "settings: cannot read " + path;
        return false;
    }
    // Read up to one byte past the cap: the size a file reports proves nothing (a device or
    // a pipe reports 0 and never ends).
    std::string text(kMaxSettingsBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail bit, which is
    // normal here; gcount tells how many bytes really arrived. Only a file over the cap fills the
    // extra byte.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxSettingsBytes) {
        error = "settings: " + path + " is larger than " + std::to_string(kMaxSettingsBytes >> 10) + " KiB";
        return false;
    }
    if (!ParseSettings(text, settings, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Returns copies of the non-empty keys, unit and slot ids and tokens; URLs are not included. A new
// secret setting must be added here by hand.
std::vector<std::string> SecretValues(const Settings& s) {
    std::vector<std::string> out;
    for (const std::string* v :
         {&s.adSdkKey, &s.interstitialAdUnitId, &s.rewardedAdUnitId, &s.appOpenAdUnitId, &s.bannerAdUnitId,
          &s.biddingAppId, &s.biddingInterstitialSlotId, &s.biddingRewardedSlotId, &s.biddingBannerSlotId,
          &s.attributionAppToken})
        if (!v->empty()) out.push_back(*v);
    for (const std::string& t : s.milestoneTokens)
        if (!t.empty()) out.push_back(t);
    return out;
}

}  // namespace sk

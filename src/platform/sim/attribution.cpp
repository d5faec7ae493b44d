/*
 * Records tracked events and ad revenue as JSON lines, holding them in memory until the SDK has
 * started. The Track methods build a complete line, time included, and hand it to Write, which
 * picks the file or the pending list by started_. A successful Start empties that list into the
 * file, so the file keeps the order of tracking.
 */
#include "platform/sim/attribution.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace sk::sim {

namespace {
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

Attribution::Attribution(const SimContext& context)
    : context_(context), records_(context.dataDir, "attribution.jsonl") {}

void Attribution::Start(const AttributionConfig& config) {
    // A repeated Start changes nothing: the first environment stays and the deep link is not
    // scheduled again. A Start refused for its empty token leaves started_ false, so a later one
    // can still succeed.
    if (started_) return;
    if (config.appToken.empty()) {
        LogError("Attribution: Start without an app token; the attribution SDK stays unstarted");
        return;
    }
    started_ = true;
    environment_ = config.environment;
    if (config.logLevel != AttributionLogLevel::Suppress) {
        LogInfo(std::string("Attribution: started (") +
                (config.environment == AttributionEnvironment::Production ? "production" : "sandbox") + ")");
    }
    for (std::string& line : pending_) (void)records_.Append(line);
    pending_.clear();
    if (!context_.settings.deferredDeeplink.empty() && config.deferredDeeplinkHandler) {
        // Link and handler are copied into the task, because config is only a reference to the
        // caller's object and may be gone when the delay ends.
        context_.scheduler.After(context_.settings.deferredDeeplinkDelaySeconds,
                                 [link = context_.settings.deferredDeeplink,
                                  handler = config.deferredDeeplinkHandler] { handler(link); });
    }
}

void Attribution::Write(std::string line) {
    // The lines kept here already carry their time, so writing them late does not change what they
    // say.
    if (started_)
        (void)records_.Append(line);
    else
        pending_.push_back(std::move(line));
}

void Attribution::TrackEvent(std::string_view eventToken) {
    if (eventToken.empty()) {
        LogError("Attribution: TrackEvent without an event token; nothing recorded");
        return;
    }
    nlohmann::ordered_json j;
    j["time"] = RecordTimeNow();
    j["kind"] = "event";
    j["token"] = std::string(eventToken);
    Write(Dump(j));
}

void Attribution::TrackAdRevenue(const AttributionAdRevenue& r) {
    nlohmann::ordered_json j;
    j["time"] = RecordTimeNow();
    j["kind"] = "adRevenue";
    j["source"] = r.source;
    if (std::isfinite(r.revenue)) {
        j["revenue"] = r.revenue;
    } else {
        LogError("Attribution: ad revenue is not a finite number; recorded as null");
        j["revenue"] = nullptr;
    }
    j["currency"] = r.currency;
    j["network"] = r.network;
    j["unit"] = r.unit;
    j["placement"] = r.placement;
    Write(Dump(j));
}

}  // namespace sk::sim

#pragma once
// The studio's figures, computed from the records the game sends: level funnel, difficulty,
// items, sessions, ads and ratings. Only the devserver includes this header.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "record_store.h"

namespace sk::devserver {

// Which records count. Empty or 0 values match everything.
struct StatsFilter {
    std::string version;      // the game's version text ("gameVersion" / "GameVersion")
    std::int64_t fromMs = 0;  // received at or after (Unix ms)
    std::int64_t toMs = 0;    // received before (Unix ms)
};

// True when a record passes the filter's version and time range.
[[nodiscard]] bool PassesFilter(const Record& record, const nlohmann::ordered_json& body, const StatsFilter& filter);

// Every figure of the dashboard as one JSON object (the /api/figures reply). `records` in
// arrival order; records that fail the filter or are not JSON are skipped.
[[nodiscard]] nlohmann::ordered_json ComputeFigures(const std::vector<Record>& records, const StatsFilter& filter);

// "2024-5-1 9:03:07" or "2024-05-01 09:03:07" as seconds since 1970 of that wall-clock time
// (no zone applied); -1 when the text is not such a time.
[[nodiscard]] std::int64_t ParseRecordTime(const std::string& text);

}  // namespace sk::devserver

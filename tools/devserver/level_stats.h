#pragma once
// The studio's figures, computed from the records the game sends: level funnel, difficulty,
// items, sessions, ads and ratings. Only the devserver includes this header.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "record_store.h"

namespace sk::devserver {

// Every figure of the dashboard as one JSON object (the /api/figures reply) from `records` in
// arrival order; records that are not JSON objects are skipped.
[[nodiscard]] nlohmann::ordered_json ComputeFigures(const std::vector<Record>& records);

// "2024-5-1 9:03:07" or "2024-05-01 09:03:07" as seconds since 1970 of that wall-clock time
// (no zone applied); -1 when the text is not such a time.
[[nodiscard]] std::int64_t ParseRecordTime(const std::string& text);

// A filter bound: "YYYY-MM-DD" (the whole day; `endOfDay` gives the next midnight) or
// "YYYY-MM-DDTHH:MM[:SS]", UTC, as Unix ms; 0 for an empty text, nullopt when malformed.
[[nodiscard]] std::optional<std::int64_t> ParseTimeBound(std::string text, bool endOfDay);

}  // namespace sk::devserver

#pragma once
// The records pages. Every value from a record or a request is HTML-escaped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record_store.h"

namespace sk::devserver {

[[nodiscard]] std::string HtmlEscape(std::string_view text);
// Percent-encodes everything but unreserved characters, for query values in links.
[[nodiscard]] std::string UrlEncode(std::string_view text);
// Cuts to at most `maxBytes` on a UTF-8 boundary; replaces invalid bytes and control characters.
[[nodiscard]] std::string Preview(std::string_view text, std::size_t maxBytes);

struct IndexView {
    std::vector<Record> records;  // newest first
    RecordFilter filter;
    int limit = 50;
    bool hasNewer = false;
    bool hasOlder = false;
    StoreStats stats;
};

[[nodiscard]] std::string RenderIndex(const IndexView& view);
[[nodiscard]] std::string RenderRecord(const Record& record);
[[nodiscard]] std::string RenderMessage(std::string_view title, std::string_view message);

// Pretty-printed JSON, members in the order received; the raw body when it is not JSON.
[[nodiscard]] std::string PrettyBody(const Record& record);

}  // namespace sk::devserver

#include "platform/core/json_limits.h"

#include <nlohmann/json.hpp>

namespace sk {
namespace {

struct TooDeep {};

template <class Json>
bool Parse(std::string_view text, Json& out, std::string& error, int maxDepth) {
    out = nullptr;
    // The parser itself keeps its open arrays and objects on a heap stack; the callback sees
    // each one start with its depth (0 for the outermost) and stops the parse at the first
    // one past the limit.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto callback = [&](int depth, nlohmann::json::parse_event_t event, Json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        out = Json::parse(begin, end, callback, /*allow_exceptions=*/true);
        return true;
    } catch (const TooDeep&) {
        error = "nesting deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the last token read; only its position and kind are kept.
        error = "syntax error at byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::exception& e) {
        error = "invalid JSON (error " + std::to_string(e.id) + ")";
    }
    out = nullptr;
    return false;
}

}  // namespace

bool ParseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error, int maxDepth) {
    return Parse(text, out, error, maxDepth);
}

bool ParseJsonLimited(std::string_view text, nlohmann::ordered_json& out, std::string& error, int maxDepth) {
    return Parse(text, out, error, maxDepth);
}

}  // namespace sk

#pragma once
// Which record a POST path carries. The event server's records live under
// kEventBase (the game's eventServerUrl ends in it), the game log at kLogPath.
#include <string>
#include <string_view>
#include <vector>

namespace sk::devserver {

inline constexpr std::string_view kEventBase = "/event";
inline constexpr std::string_view kLogPath = "/log";
// Kind of a POST under kEventBase whose path is not one of the game's records.
inline constexpr std::string_view kUnknownKind = "unknown";

// "login", "bout", "menu", "rating", "feedback", "log", or kUnknownKind.
[[nodiscard]] std::string KindOfPath(std::string_view path);
// Every kind a record can have, in the order the page lists them.
[[nodiscard]] const std::vector<std::string>& AllKinds();
// The full request path of a kind's record (base included); empty for unknown.
[[nodiscard]] std::string PathOfKind(std::string_view kind);

}  // namespace sk::devserver

#pragma once
// One parser for every JSON document that comes from outside the program (settings,
// prefabs and the catalogue, push messages, the geolocation reply, stored records): it
// refuses nesting past a depth limit while parsing, before the deep value exists, since
// everything that later walks a document (dump, copy, compare) recurses once per level.
// Its errors name the byte offset and what was wrong, never the text that was read, so a
// damaged file holding a key or a token does not put it into the log.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace sk {

// Nesting of arrays and objects that no document of the game comes near (the deepest shipped
// prefab has 14 levels).
inline constexpr int kMaxJsonDepth = 64;

// False, with `error` set ("nesting deeper than 64 levels", "syntax error at byte 17"), when the text is not one JSON value within the depth limit; `out` is then null.
[[nodiscard]] bool ParseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error,
                                    int maxDepth = kMaxJsonDepth);
[[nodiscard]] bool ParseJsonLimited(std::string_view text, nlohmann::ordered_json& out, std::string& error,
                                    int maxDepth = kMaxJsonDepth);

}  // namespace sk

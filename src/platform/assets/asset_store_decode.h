#pragma once
// Validation and decoding of asset bytes; pure functions run on the store's worker.
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/asset_store.h"

namespace sk::asset_store_detail {

// Deepest nesting of arrays and objects in JSON text, stopping early once past `limit`.
[[nodiscard]] int JsonDepth(std::string_view text, int limit);
[[nodiscard]] std::shared_ptr<const AssetJson> DecodeJson(std::string_view bytes, size_t maxBytes, int maxDepth,
                                                          std::string& error);
[[nodiscard]] std::shared_ptr<AssetImage> DecodeImage(std::string_view bytes, int maxSide, std::string& error);

}  // namespace sk::asset_store_detail

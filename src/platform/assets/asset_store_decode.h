#pragma once
// Validation and decoding of asset bytes; pure functions run on the store's worker.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/asset_store.h"

namespace sk::asset_store_detail {

[[nodiscard]] std::shared_ptr<const AssetJson> DecodeJson(std::string_view bytes, size_t maxBytes, int maxDepth,
                                                          std::string& error);
// A PNG or JPEG decoded to RGBA; refused, before any pixel memory exists, when a side is
// past `maxSide` or the picture has more than `maxPixels` pixels (default: 16 Mi, about
// 4096 x 4096; the widest level picture is 3200 x 1920).
[[nodiscard]] std::shared_ptr<AssetImage> DecodeImage(std::string_view bytes, int maxSide, std::string& error,
                                                      size_t maxPixels = size_t{16} << 20);

}  // namespace sk::asset_store_detail

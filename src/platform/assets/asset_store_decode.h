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
// The size an image of w x h is kept at for `resolution` (at least 1 x 1, at most w x h).
void ShrunkSize(int w, int h, const ImageResolution& resolution, int& outW, int& outH);
// Shrinks the pixels to ShrunkSize by averaging the area each new pixel covers, colours
// weighted by their alpha (so transparent texels lend no colour to the edges). Sets the
// file size to the size before; nothing changes when the image is kept whole.
void ShrinkImage(AssetImage& image, const ImageResolution& resolution);

}  // namespace sk::asset_store_detail

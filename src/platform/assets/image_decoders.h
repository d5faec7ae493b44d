#pragma once
// PNG and JPEG readers of the asset store, on libpng and libjpeg-turbo. Each reads the
// header first, refuses sides and pixel counts past the given limits before any pixel
// memory exists, and then decodes straight into `rgba` (width * height * 4 bytes, rows
// top to bottom, straight alpha). Errors are set and false returned for anything the
// library refuses; a JPEG's corrupt-data warnings count as errors, a PNG's warnings (about
// ancillary chunks it skips) do not. Neither reader prints to the console.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/assets/asset_store.h"

namespace sk::asset_store_detail {

struct ImageLimits {
    int maxSide = 8192;
    size_t maxPixels = 16u << 20;
};

[[nodiscard]] bool IsPng(std::string_view bytes);
[[nodiscard]] bool IsJpeg(std::string_view bytes);
[[nodiscard]] bool DecodePng(std::string_view bytes, const ImageLimits& limits, AssetImage& out, std::string& error);
[[nodiscard]] bool DecodeJpeg(std::string_view bytes, const ImageLimits& limits, AssetImage& out, std::string& error);
// The common size check: empty when width x height fits the limits.
[[nodiscard]] std::string CheckImageSize(long long width, long long height, const ImageLimits& limits);

}  // namespace sk::asset_store_detail

#include <png.h>

#include <cstdint>
#include <cstring>

#include "platform/assets/image_decoders.h"

namespace sk::asset_store_detail {

bool IsPng(std::string_view bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

std::string CheckImageSize(long long width, long long height, const ImageLimits& limits) {
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide)
        return "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels exceeds the limit of " +
               std::to_string(limits.maxSide) + " x " + std::to_string(limits.maxSide);
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > limits.maxPixels)
        return "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels exceeds the budget of " +
               std::to_string(limits.maxPixels) + " pixels";
    return {};
}

bool DecodePng(std::string_view bytes, const ImageLimits& limits, AssetImage& out, std::string& error) {
    // libpng's simplified reader: it streams the compressed data row by row into the output
    // buffer, so what a file inflates to is bounded by the header's size, which is checked
    // before that buffer exists. Ancillary chunks are capped by libpng's own limits
    // (8 MB per chunk, 1000 chunks kept).
    // The size in the header is checked before libpng reads anything (the first chunk of
    // every PNG is IHDR: width and height as big-endian 32-bit numbers).
    if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR") {
        auto be32 = [&](size_t at) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        if (std::string why = CheckImageSize(be32(16), be32(20), limits); !why.empty()) {
            error = why;
            return false;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("corrupt image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (std::string why = CheckImageSize(image.width, image.height, limits); !why.empty()) {
        error = why;
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        error = std::string("corrupt image: ") + image.message;
        png_image_free(&image);
        out = {};
        return false;
    }
    return true;
}

}  // namespace sk::asset_store_detail

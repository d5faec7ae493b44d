#include "platform/assets/asset_store_decode.h"

#include "platform/assets/asset_store_json.h"
#include "platform/assets/image_checks.h"
#include "platform/assets/image_decoders.h"
#include "platform/core/json_limits.h"

namespace sk::asset_store_detail {

std::shared_ptr<const AssetJson> DecodeJson(std::string_view bytes, size_t maxBytes, int maxDepth,
                                            std::string& error) {
    if (bytes.size() > maxBytes) {
        error = "JSON file of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                std::to_string(maxBytes) + " bytes";
        return nullptr;
    }
    nlohmann::json doc;
    if (std::string why; !ParseJsonLimited(bytes, doc, why, maxDepth)) {
        error = (why.starts_with("nesting") ? "JSON " : "malformed JSON: ") + why;
        return nullptr;
    }
    return std::make_shared<const AssetJson>(std::move(doc));
}

std::shared_ptr<AssetImage> DecodeImage(std::string_view bytes, int maxSide, std::string& error, size_t maxPixels) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "not an image (" + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    // Damage that older decoders mishandled; kept as a first line of defence, and as the
    // validator's, which runs the same checks.
    if (std::string why; !JpegHuffmanTablesFit(bytes, why) || !PngChunksFit(bytes, why)) {
        error = "corrupt image: " + why;
        return nullptr;
    }
    const ImageLimits limits{maxSide, maxPixels};
    auto image = std::make_shared<AssetImage>();
    bool ok = false;
    if (IsPng(bytes)) {
        ok = DecodePng(bytes, limits, *image, error);
    } else if (IsJpeg(bytes)) {
        ok = DecodeJpeg(bytes, limits, *image, error);
    } else {
        error = "not a readable image: neither PNG nor JPEG";
    }
    return ok ? image : nullptr;
}

}  // namespace sk::asset_store_detail

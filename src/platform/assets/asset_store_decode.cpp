/*
 * Turns the bytes of a content file into parsed JSON or RGBA pixels, and shrinks decoded pixels to
 * the resolution that can show. Decoding checks its limits first, then hands the bytes to a parser
 * or to the decoder their content calls for; a failure returns null with the reason in `error`.
 * Shrinking is a separate step on an image already decoded: ShrunkSize settles the new size,
 * Weights works out each axis once, and ShrinkImage applies both axes. Nothing is kept between
 * calls.
 */
#include "platform/assets/asset_store_decode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/assets/asset_store_json.h"
#include "platform/assets/image_checks.h"
#include "platform/assets/image_decoders.h"
#include "platform/core/json_limits.h"

namespace sk::asset_store_detail {

std::shared_ptr<const AssetJson> DecodeJson(std::string_view bytes, size_t maxBytes, int maxDepth,
                                            std::string& error) {
    // Checked before parsing, so an oversized file costs no parse; a file of exactly `maxBytes`
    // passes.
    if (bytes.size() > maxBytes) {
        error = "JSON file of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                std::to_string(maxBytes) + " bytes";
        return nullptr;
    }
    nlohmann::json doc;
    if (std::string why; !ParseJsonLimited(bytes, doc, why, maxDepth)) {
        // The choice of prefix depends on the wording of ParseJsonLimited: a reason that starts
        // with "nesting" means well-formed text that goes too deep, so it is not called malformed.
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
    // The format is picked from the bytes, so the file extension in an address plays no part.
    if (IsPng(bytes)) {
        ok = DecodePng(bytes, limits, *image, error);
    } else if (IsJpeg(bytes)) {
        ok = DecodeJpeg(bytes, limits, *image, error);
    } else {
        error = "not a readable image: neither PNG nor JPEG";
    }
    if (!ok) return nullptr;
    // Recorded at full size here; ShrinkImage leaves a file size that is already set alone, so it
    // survives the shrink.
    image->fileWidth = image->width;
    image->fileHeight = image->height;
    return image;
}

void ShrunkSize(int w, int h, const ImageResolution& resolution, int& outW, int& outH) {
    outW = w;
    outH = h;
    if (w <= 0 || h <= 0 || resolution.KeepsAll()) return;
    // One factor for both sides, so the picture keeps its aspect.
    double s = std::max(0.0, static_cast<double>(resolution.scale));
    // The largest ratio wins, so both cover sides are met. For a 1000 x 500 file with scale 0.25
    // and cover 400 x 300 the ratios are 0.25, 0.4 and 0.6, which gives 600 x 300.
    s = std::max({s, static_cast<double>(resolution.coverWidth) / w, static_cast<double>(resolution.coverHeight) / h});
    if (s >= 1) return;
    // Rounding up keeps the cover size met, and the small subtraction stops floating-point noise
    // just above a whole number from adding a pixel. The lower bound matters for a scale of 0
    // without a cover size, which would otherwise give 0.
    outW = std::clamp(static_cast<int>(std::ceil(w * s - 1e-6)), 1, w);
    outH = std::clamp(static_cast<int>(std::ceil(h * s - 1e-6)), 1, h);
}

namespace {

// The source texels each new texel covers along one axis, as runs of (first texel, weights).
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // per new texel, `count` of them, summing to 1
    // Where each new texel's run starts in `weights`; needed because runs differ in length.
    std::vector<size_t> offset;
};

// Needs 0 < `to` <= `from`, which ShrunkSize provides. From 5 to 2 the step is 2.5: the first new
// texel takes texels 0 to 2 with weights 0.4, 0.4, 0.2, the second takes 2 to 4 with 0.2, 0.4,
// 0.4, so texel 2 is split between them.
AxisWeights Weights(int from, int to) {
    AxisWeights a;
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double x0 = i * step, x1 = std::min(static_cast<double>(from), (i + 1) * step);
        const int s0 = static_cast<int>(std::floor(x0));
        const int s1 = std::min(from, static_cast<int>(std::ceil(x1)));
        a.first.push_back(s0);
        a.count.push_back(s1 - s0);
        a.offset.push_back(a.weights.size());
        for (int s = s0; s < s1; ++s) {
            const double covered = std::min(x1, s + 1.0) - std::max(x0, static_cast<double>(s));
            a.weights.push_back(static_cast<float>(covered / (x1 - x0)));
        }
    }
    return a;
}

}  // namespace

void ShrinkImage(AssetImage& image, const ImageResolution& resolution) {
    int w = 0, h = 0;
    ShrunkSize(image.width, image.height, resolution, w, h);
    if (image.fileWidth == 0) {
        image.fileWidth = image.width;
        image.fileHeight = image.height;
    }
    if (w == image.width && h == image.height) return;
    const AxisWeights across = Weights(image.width, w), down = Weights(image.height, h);
    const auto sw = static_cast<size_t>(image.width);
    // One source row at a time is averaged across into `row` (alpha-weighted colour, alpha),
    // then added into `sum` with its share of the new row.
    std::vector<float> row(static_cast<size_t>(w) * 4), sum(static_cast<size_t>(w) * 4);
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const auto yi = static_cast<size_t>(y);
        for (int k = 0; k < down.count[yi]; ++k) {
            const float wy = down.weights[down.offset[yi] + static_cast<size_t>(k)];
            const uint8_t* src = image.rgba.data() + static_cast<size_t>(down.first[yi] + k) * sw * 4;
            for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                const uint8_t* p = src + static_cast<size_t>(across.first[x]) * 4;
                const float* wx = across.weights.data() + across.offset[x];
                for (int j = 0; j < across.count[x]; ++j, p += 4) {
                    // Colour is summed multiplied by alpha and divided by the alpha sum at the
                    // end. An opaque texel of red 255 averaged evenly with a transparent one gives
                    // alpha 127.5 and red 255, not a darkened 127.5.
                    const float wa = wx[j] * p[3];
                    r += wa * p[0];
                    g += wa * p[1];
                    b += wa * p[2];
                    a += wa;
                }
                row[x * 4] = r;
                row[x * 4 + 1] = g;
                row[x * 4 + 2] = b;
                row[x * 4 + 3] = a;
            }
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += wy * row[i];
        }
        uint8_t* dst = out.data() + yi * static_cast<size_t>(w) * 4;
        for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
            const float a = sum[x * 4 + 3];
            auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            // With no alpha at all there is nothing to divide by; the colour bytes keep the zeros
            // `out` was created with.
            if (a > 0) {
                dst[x * 4] = byte(sum[x * 4] / a);
                dst[x * 4 + 1] = byte(sum[x * 4 + 1] / a);
                dst[x * 4 + 2] = byte(sum[x * 4 + 2] / a);
            }
            dst[x * 4 + 3] = byte(a);
        }
    }
    // Pixels and dimensions change together, so `rgba` again holds width * height * 4 bytes.
    image.rgba = std::move(out);
    image.width = w;
    image.height = h;
}

}  // namespace sk::asset_store_detail

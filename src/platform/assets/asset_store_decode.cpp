#include "platform/assets/asset_store_decode.h"

#include "platform/assets/asset_store_json.h"
#include "platform/assets/image_checks.h"

// The one translation unit of sk_services that compiles the stb image reader.
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// Content is PNG and JPEG only. The other readers add nothing but risk: a 38-byte run-length
// TGA that claims 7198 x 7197 pixels decodes, zero-filled, into 200 MB after seconds of work.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// Zeroed allocations: stb_image 2.27 decodes a JPEG scan with whatever Huffman table its
// selectors name, and one that no DHT segment defined was left as uninitialised memory,
// which turned into a read far outside the table. Zeroed, such a table decodes as zeros.
// The decoded picture goes straight into the vector that the caller keeps (see DecodeImage).
namespace sk::asset_store_detail {
namespace {
void* DecodeMalloc(size_t size);
void* DecodeRealloc(void* p, size_t size);
void DecodeFree(void* p);
}  // namespace
}  // namespace sk::asset_store_detail
#define STBI_MALLOC(size) sk::asset_store_detail::DecodeMalloc(size)
#define STBI_REALLOC(p, size) sk::asset_store_detail::DecodeRealloc(p, size)
#define STBI_FREE(p) sk::asset_store_detail::DecodeFree(p)
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>

namespace sk::asset_store_detail {

namespace {

// While this thread decodes an image: the vector the result belongs in and its size in
// bytes. stb_image allocates its output in one piece of that size (the JPEG reader asks for
// one byte more); the first such allocation is served from the vector, so the pixels need
// no copy afterwards. Anything else (tables, rows, a buffer it frees again) comes from the
// C heap as before.
struct OutputSlot {
    std::vector<uint8_t>* pixels = nullptr;
    size_t bytes = 0;
    bool lent = false;  // the vector's memory is in stb_image's hands
};
thread_local OutputSlot t_output;

void* DecodeMalloc(size_t size) {
    OutputSlot& o = t_output;
    if (o.pixels && !o.lent && (size == o.bytes || size == o.bytes + 1) && o.bytes > 0) {
        o.pixels->resize(size);  // zeroed, as calloc would be
        o.lent = true;
        return o.pixels->data();
    }
    return calloc(1, size);
}

void* DecodeRealloc(void* p, size_t size) {
    OutputSlot& o = t_output;
    if (o.lent && p == o.pixels->data()) {
        void* q = malloc(size);
        if (q) std::memcpy(q, p, std::min(size, o.pixels->size()));
        o.lent = false;
        return q;
    }
    return realloc(p, size);
}

void DecodeFree(void* p) {
    OutputSlot& o = t_output;
    if (o.lent && p == o.pixels->data()) {
        o.lent = false;
        return;
    }
    free(p);
}

}  // namespace

int JsonDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::shared_ptr<const AssetJson> DecodeJson(std::string_view bytes, size_t maxBytes, int maxDepth,
                                            std::string& error) {
    if (bytes.size() > maxBytes) {
        error = "JSON file of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                std::to_string(maxBytes) + " bytes";
        return nullptr;
    }
    // Checked before parsing: the parser recurses per level.
    if (JsonDepth(bytes, maxDepth) > maxDepth) {
        error = "JSON nesting deeper than " + std::to_string(maxDepth) + " levels";
        return nullptr;
    }
    try {
        return std::make_shared<const AssetJson>(nlohmann::json::parse(bytes.begin(), bytes.end()));
    } catch (const nlohmann::json::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        return nullptr;
    }
}

std::shared_ptr<AssetImage> DecodeImage(std::string_view bytes, int maxSide, std::string& error) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "not an image (" + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    // Before stbi_info: reading a JPEG header already builds its tables.
    if (std::string why; !JpegHuffmanTablesFit(bytes, why) || !PngChunksFit(bytes, why)) {
        error = "corrupt image: " + why;
        return nullptr;
    }
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        error = std::string("not a readable image: ") + stbi_failure_reason();
        return nullptr;
    }
    // Checked from the header, before any pixel memory is allocated.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels exceeds the limit of " +
                std::to_string(maxSide) + " x " + std::to_string(maxSide);
        return nullptr;
    }
    auto image = std::make_shared<AssetImage>();
    const size_t outBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    t_output = {&image->rgba, outBytes, false};
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    const bool inPlace = pixels && t_output.lent && pixels == image->rgba.data();
    t_output = {};
    if (!pixels) {
        error = std::string("corrupt image: ") + stbi_failure_reason();
        return nullptr;
    }
    if (static_cast<size_t>(w) * static_cast<size_t>(h) * 4 != outBytes) {
        if (!inPlace) stbi_image_free(pixels);
        error = "corrupt image: its header and its data disagree on the size";
        return nullptr;
    }
    image->width = w;
    image->height = h;
    if (inPlace) {
        image->rgba.resize(outBytes);
    } else {
        // Decoded elsewhere after all: one copy.
        image->rgba.assign(pixels, pixels + outBytes);
        stbi_image_free(pixels);
    }
    return image;
}

}  // namespace sk::asset_store_detail

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// Input is handed to libpng's progressive reader in pieces of this size; once the last row
// is in, the rest of the file is never given to it. What a stream inflates to past the
// picture is therefore at most one piece's worth (zlib's ratio is at most about 1032:1).
constexpr size_t kPieceBytes = 16 * 1024;

struct State {
    const ImageLimits* limits;
    AssetImage* out;
    std::vector<png_bytep>* rows;
    int passes = 1;
    bool refusedSize = false;
    bool done = false;
    char message[200];
};

State& Of(png_structp png) { return *static_cast<State*>(png_get_progressive_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
    auto* st = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

// Damaged ancillary chunks (a bad CRC, an odd profile) are skipped by libpng; not worth a line.
void OnWarning(png_structp, png_const_charp) {}

void OnInfo(png_structp png, png_infop info) {
    State& st = Of(png);
    st.out->width = static_cast<int>(png_get_image_width(png, info));
    st.out->height = static_cast<int>(png_get_image_height(png, info));
    if (!CheckImageSize(st.out->width, st.out->height, *st.limits).empty()) {
        st.refusedSize = true;
        png_error(png, "size refused");
    }
    // Every layout becomes 8-bit RGBA; values are kept as stored (no gamma conversion).
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    st.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = static_cast<size_t>(st.out->width) * 4;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row layout");
    st.out->rgba.assign(stride * static_cast<size_t>(st.out->height), 0);
    st.rows->resize(static_cast<size_t>(st.out->height));
    for (size_t y = 0; y < st.rows->size(); ++y) (*st.rows)[y] = st.out->rgba.data() + y * stride;
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    State& st = Of(png);
    if (!row || number >= st.rows->size()) return;
    png_progressive_combine_row(png, (*st.rows)[number], row);
    if (pass == st.passes - 1 && number + 1 == st.rows->size()) st.done = true;
}

void OnEnd(png_structp png, png_infop) { Of(png).done = true; }

// Decodes into out.rgba through `rows`, both owned by the caller: this frame holds nothing
// that a longjmp from libpng would skip destroying. 0: done; 1: libpng failed (message set);
// 2: the size was refused (width and height set).
int Run(std::string_view bytes, State& st) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, OnError, OnWarning);
    if (!png) return 1;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return st.refusedSize ? 2 : 1;
    }
    png_set_user_limits(png, static_cast<png_uint_32>(st.limits->maxSide),
                        static_cast<png_uint_32>(st.limits->maxSide));
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_progressive_read_fn(png, &st, OnInfo, OnRow, OnEnd);
    auto* data = reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data()));
    for (size_t at = 0; at < bytes.size() && !st.done; at += kPieceBytes)
        png_process_data(png, info, data + at, std::min(kPieceBytes, bytes.size() - at));
    if (!st.done) png_error(png, "the file ends before the picture does");
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

}  // namespace

bool DecodePng(std::string_view bytes, const ImageLimits& limits, AssetImage& out, std::string& error) {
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
    std::vector<png_bytep> rows;
    out = {};
    State st{&limits, &out, &rows, 1, false, false, {}};
    const int r = Run(bytes, st);
    if (r == 0) return true;
    error = r == 2 ? CheckImageSize(out.width, out.height, limits) : std::string("corrupt image: ") + st.message;
    out = {};
    return false;
}

}  // namespace sk::asset_store_detail

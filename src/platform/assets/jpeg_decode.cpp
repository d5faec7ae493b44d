// libjpeg reports errors by calling error_exit, which must not return: the decoder
// longjmps back to DecodeJpeg. Between setjmp and longjmp only plain data and the
// decompressor itself live on the stack, so nothing is skipped that needs destroying.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/assets/image_decoders.h"

namespace sk::asset_store_detail {
namespace {

// A progressive file can repeat scans without end, each one a full pass over the
// coefficients; real files have about ten. Past this many the file is refused.
constexpr int kMaxScans = 100;
// Working memory besides the output rows (coefficient buffers of a progressive file are
// w * h * components * 2 bytes: 96 MiB at the pixel budget).
constexpr long kMaxWorkingBytes = 160L << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Corrupt-data warnings (a cut file, a bad marker) are damage too: the decoder would
// otherwise fill what is missing with grey and report success.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
            std::longjmp(err->jump, 1);
        }
    }
}

// Fills `header` or `out.rgba` (already sized by the caller, in the second phase).
// Returns 0 on success, 1 when the decoder failed (message set), 2 when the size was
// refused (width and height set).
int Run(const unsigned char* data, unsigned long size, const ImageLimits& limits, AssetImage& out,
        ErrorManager& err) {
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxWorkingBytes;
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    out.width = static_cast<int>(cinfo.image_width);
    out.height = static_cast<int>(cinfo.image_height);
    if (!CheckImageSize(cinfo.image_width, cinfo.image_height, limits).empty()) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4) {
        std::snprintf(err.message, sizeof err.message, "unexpected output layout");
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    // The output buffer is allocated by the caller's vector only now, after the header
    // passed; libjpeg writes the rows into it one after the other.
    out.rgba.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgba.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

}  // namespace

bool IsJpeg(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

bool DecodeJpeg(std::string_view bytes, const ImageLimits& limits, AssetImage& out, std::string& error) {
    ErrorManager err;
    out = {};
    const int r = Run(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                      limits, out, err);
    if (r == 0) return true;
    error = r == 2 ? CheckImageSize(out.width, out.height, limits) : std::string("corrupt image: ") + err.message;
    out = {};
    return false;
}

}  // namespace sk::asset_store_detail

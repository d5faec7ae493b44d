/*
 * Expands one colour into a pixel buffer and has stb_image_write encode it into a string, with no
 * file involved.
 */
#include "support/png.h"

#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace sk::test {

std::string EncodePng(int width, int height, uint32_t rgba) {
    std::vector<unsigned char> pixels;
    // Pushes the top byte first, giving stb its R, G, B, A order: 0x11223344 becomes 11 22 33 44.
    for (int i = 0; i < width * height; ++i)
        for (int k = 3; k >= 0; --k) pixels.push_back(static_cast<unsigned char>(rgba >> (8 * k)));
    std::string out;
    // The callback appends, so output arriving in pieces still joins up.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

}  // namespace sk::test

#pragma once
// Encodes a small solid-colour RGBA PNG in memory for test content.
#include <cstdint>
#include <string>

namespace sk::test {

// `rgba` is 0xRRGGBBAA.
[[nodiscard]] std::string EncodePng(int width, int height, uint32_t rgba);

}  // namespace sk::test

// The level validator on a fuzzed level prefab, against a small content root holding the
// images that generated levels 1 to 4 name (small, so that every run decodes them), a
// broken image and a non-image file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "levelcheck.h"

namespace {

std::filesystem::path g_root;

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/sk-fuzz-levelcheck-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    g_root = tmpl;
    std::vector<unsigned char> px(64 * 64 * 4, 0x80);
    for (int psb = 1; psb <= 4; ++psb) {
        const auto dir = g_root / ("Assets/Prefabs/Levels/CleanUp/level_cleanup_" + std::to_string(psb));
        std::filesystem::create_directories(dir);
        if (!stbi_write_png((dir / "items.png").c_str(), 64, 64, 4, px.data(), 64 * 4)) abort();
        if (!stbi_write_jpg((dir / "picture.jpg").c_str(), 32, 32, 4, px.data(), 80)) abort();
        WriteBytes(dir / "broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        WriteBytes(dir / "notes.txt", "not an image");
    }
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    levelcheck::Options opt;
    opt.contentRoot = g_root.string();
    // The tutorial rule applies to level 1 only: odd lengths check as level 1.
    const int psb = size % 2 ? 1 : -1;
    const std::vector<std::string> faults = levelcheck::CheckLevelText(text, psb, opt);
    for (const std::string& f : faults)
        if (f.empty()) {
            fprintf(stderr, "validator reported an empty fault line\n");
            __builtin_trap();
        }
    return 0;
}

// The asset store's image path end to end: the input is a bundled .png, fetched by address
// through the worker thread (header check, then decoding) and delivered by Pump().
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/assets/asset_store.h"
#include "platform/core/log.h"

namespace {

std::filesystem::path g_root;
// Built once by LLVMFuzzerInitialize and shared by all runs, so each input goes through the same
// store and the same file path.
std::unique_ptr<sk::AssetStore> g_store;
constexpr const char* kAddress = "UI/fuzz.png";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    // A writable array, because mkdtemp replaces the X's in place with the name it picked.
    char tmpl[] = "/tmp/sk-fuzz-image-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    g_root = tmpl;
    std::filesystem::create_directories(g_root / "content/UI");
    sk::AssetStoreOptions o;
    o.contentRoot = g_root / "content";
    o.dataDir = g_root / "data";
    g_store = std::make_unique<sk::AssetStore>(o, nullptr);
    // The store goes first, then the directory it reads from. The error_code overload keeps a
    // failed removal from throwing during exit.
    atexit([] {
        g_store.reset();
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner scope closes the stream, so the bytes are flushed before the fetch starts;
        // trunc drops the tail of a longer earlier input.
        std::ofstream out(g_root / "content" / kAddress, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool done = false;
    g_store->FetchImage(kAddress, [&](const sk::AssetImageResult& r) {
        done = true;
        if (r.Ok() != (r.image != nullptr)) {
            fprintf(stderr, "image result with %s\n", r.Ok() ? "no image" : "an image and an error");
            __builtin_trap();
        }
        if (r.image) {
            const sk::AssetImage& im = *r.image;
            // The sign tests come first, so the casts to size_t see positive numbers only. Four
            // bytes a pixel: a 2 x 3 image must hold exactly 24 bytes.
            if (im.width <= 0 || im.height <= 0 || im.width > 8192 || im.height > 8192 ||
                im.rgba.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * 4) {
                fprintf(stderr, "decoded image of %d x %d with %zu bytes\n", im.width, im.height, im.rgba.size());
                __builtin_trap();
            }
        }
    });
    // The callback writes to the local `done` by reference, so this function must not return
    // before it has run.
    while (!done) {
        g_store->Pump();
        std::this_thread::yield();
    }
    return 0;
}

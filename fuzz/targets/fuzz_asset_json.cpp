// The asset store's JSON path end to end: the input is a bundled file, fetched by address
// through the worker thread and delivered by Pump(), as the asset loader receives it.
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
#include "platform/assets/asset_store_json.h"
#include "platform/core/log.h"

namespace {

std::filesystem::path g_root;
std::unique_ptr<sk::AssetStore> g_store;
constexpr const char* kAddress = "Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    char tmpl[] = "/tmp/sk-fuzz-json-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    g_root = tmpl;
    std::filesystem::create_directories(g_root / "content/Assets/Prefabs/Levels/CleanUp");
    sk::AssetStoreOptions o;
    o.contentRoot = g_root / "content";
    o.dataDir = g_root / "data";
    g_store = std::make_unique<sk::AssetStore>(o, nullptr);
    atexit([] {
        g_store.reset();
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_root / "content" / kAddress, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool done = false;
    g_store->FetchJson(kAddress, [&](const sk::AssetJsonResult& r) {
        done = true;
        if (r.Ok() != (r.json != nullptr)) {
            fprintf(stderr, "JSON result with %s\n", r.Ok() ? "no value" : "a value and an error");
            __builtin_trap();
        }
        // What a reader of the asset does next: walk the value.
        if (r.json) (void)r.json->Value().dump();
    });
    while (!done) {
        g_store->Pump();
        std::this_thread::yield();
    }
    return 0;
}

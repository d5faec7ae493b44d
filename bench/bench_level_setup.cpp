// Level set-up: from asking the loader for the level asset (the fixed 1 s wait before that
// excluded) through the loader's completion to the HUD's registration of the items, on a
// level with a 2880 x 1920 photo-like JPEG picture and a 2048 x 512 item atlas; beside the
// floor of decoding those two images alone.
// GCC 12 at -O3 reports a false -Wrestrict inside std::string concatenation (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "game_fixture/fixture.cpp"  // NOLINT: the headless level fixture, compiled into this program
#include "core/game_manager.h"
#include "support/png.cpp"  // NOLINT
#include "platform/scene/texture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Smooth colour fields with grain, so that the JPEG costs what a painted scene costs.
std::string PhotoJpeg(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<unsigned char>(std::clamp((x * 255) / w + grain, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp((y * 255) / h + grain, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(((x ^ y) & 0xff) / 2 + 64 + grain, 0, 255));
        }
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 3, px.data(), 90);
    return out;
}

coretest::LevelSpec PhotoLevel() {
    coretest::LevelSpec s = coretest::GridLevel(3);
    s.width = 2880;
    s.height = 1920;
    s.pictureName = "picture.jpg";
    s.pictureBytes = PhotoJpeg(2880, 1920);
    s.itemPixels[0] = 2048;
    s.itemPixels[1] = 512;
    return s;
}

struct Setup {
    coretest::Game game{true, [](coretest::Game& g) { coretest::WriteLevel(g.content, PhotoLevel()); }};
    std::string folder = "Assets/Prefabs/Levels/CleanUp/level_cleanup_3/";
};

Setup& Shared() {
    static Setup s;
    return s;
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_LevelSetUp(benchmark::State& state) {
    Setup& s = Shared();
    GameManager& gm = s.game.gm();
    for (auto _ : state) {
        state.PauseTiming();
        gm.UnLoadLevel();
        s.game.Step();  // frees the previous instance, so its images are decoded afresh
        s.game.loader->UnloadUnusedAssets();
        gm.currentTheme = 0;
        gm.currentLevel = 3;
        gm.currentRealLevel = 3;
        gm.currentGroup = 1;
        gm.isLoading = true;
        bool done = false;
        state.ResumeTiming();
        s.game.loader->InstantiateAsync(gm.GetLevelPath(3), gm.levelViewArea, [&](const sk::AssetHandle& h) {
            gm.OnLoadLevelComplete(h);
            done = true;
        });
        while (!done) {
            s.game.http->Pump();
            s.game.store->Pump();
            if (!done) std::this_thread::yield();
        }
        if (gm.currentLevel != 3) state.SkipWithError("the level did not load");
    }
}

void BM_FloorDecodeImages(benchmark::State& state) {
    Setup& s = Shared();
    const std::string picture = Read(s.game.content / (s.folder + "picture.jpg"));
    const std::string items = Read(s.game.content / (s.folder + "items.png"));
    for (auto _ : state) {
        for (const std::string* bytes : {&picture, &items}) {
            int w = 0, h = 0, n = 0;
            unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                      static_cast<int>(bytes->size()), &w, &h, &n, 4);
            benchmark::DoNotOptimize(px);
            stbi_image_free(px);
        }
    }
}

BENCHMARK(BM_LevelSetUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorDecodeImages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return sk::bench::RunWithRatios(argc, argv, {{"BM_LevelSetUp", "BM_FloorDecodeImages", 1.3}});
}

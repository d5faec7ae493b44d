// Cost of a level frame against the level's item count: a level of 15, 100 or 200 items (in
// groups of up to 20) played headless, each iteration one frame of 1/60 s: Engine::Step,
// building the draw list and drawing it with DrawListRenderer on the software renderer at
// 540 x 960 (the screen's own textures; labels are not rasterised here). The ratio is 200
// items over 15, for reference (no goal): what each added item costs a frame.
// GCC 12 at -O3 reports a false -Wrestrict inside std::string concatenation (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <cstdio>
#include <memory>

#include "game_fixture/fixture.cpp"  // NOLINT: the headless level fixture, compiled into this program
#include "platform/sdl/offscreen_renderer.h"
#include "support/png.cpp"  // NOLINT

namespace {

coretest::LevelSpec LevelOf(int items) {
    coretest::LevelSpec s;
    s.psb = 3;
    s.picturePixels[0] = 1024;
    s.picturePixels[1] = 512;
    s.itemPixels[0] = 1024;
    s.itemPixels[1] = 64;
    for (int i = 0; i < items; ++i) {
        const int g = i / 20 + 1, k = i % 20 + 1;
        s.items.push_back({g, k, -1100.0f + static_cast<float>(k - 1) * 115, -630.0f + static_cast<float>(g - 1) * 140, 60, 60});
    }
    return s;
}

void BM_LevelFrame(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    auto off = sk::sdl::OffscreenRenderer::Create(540, 960, nullptr);
    sk::SetTextureSink(&off->renderer());
    {
        coretest::Game game{true, [items](coretest::Game& g) { coretest::WriteLevel(g.content, LevelOf(items)); }};
        if (!game.Load(3)) {
            state.SkipWithError("level did not load");
        } else {
            sk::DrawList list;
            sk::InputFrame input;
            for (auto _ : state) {
                game.engine.Step(1.0f / 60, input);
                game.engine.BuildDrawList(list);
                off->Render(list);
            }
            state.counters["vertices"] = static_cast<double>(list.vertices.size());
            state.counters["items"] = static_cast<double>(game.gm().items.size());
        }
    }
    sk::SetTextureSink(nullptr);
}

BENCHMARK(BM_LevelFrame)->Arg(15)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return sk::bench::RunWithRatios(argc, argv, {{"BM_LevelFrame/200", "BM_LevelFrame/15", 0}});
}

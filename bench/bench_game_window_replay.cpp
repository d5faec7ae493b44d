// The window's main-thread frame beside a bare-SDL replay of the same frames.
//
// Game side: the program's own start and loop (sk::app::Run) in the window, a returning
// player autoplaying SK_BENCH_REPLAY_LEVELS levels (default 1) with its human delays, paced
// at 60 frames a second. A frame's cost is the main thread's CPU time from the end of the
// wait for it to the end of its Present: input, the game's step, building the draw list,
// drawing and presenting (as in bench_game_window).
//
// Floor: a first run of the same levels records every call the window's drawing hands to
// SDL (sdl::DrawTrace: clear, viewport, clip, colours and blend modes, each copy, fill and
// geometry batch, present) and the pixels of every texture it drew with. A plain SDL program
// then opens a window of the same size with the same kind of renderer, uploads those
// textures once in the format the game's renderer made them in, and replays the recorded
// frames at the same pace: one SDL_RenderCopyF (or CopyExF, when mirrored) per copy the game
// made, a geometry batch only where the game drew one, the same state changes, the same
// present, and the event poll any SDL program runs each frame. Its frame is measured the
// same way (sdl::ReplayCalls: one switch over the recorded calls, each one SDL call). What
// the replay does not do is the game's own work: input, the game's step, the draw list,
// turning it into SDL calls, rasterising labels and uploading textures.
//
// Reports both medians and p99s, and the ratio of the medians (goal <= 1.1).
// Needs a display: xvfb-run -a -s "-screen 0 540x960x24".
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "paced_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/app_services.h"
#include "app/options.h"
#include "app/run.h"
#include "platform/services/prefs.h"
#include "platform/sdl/draw_trace.h"
#include "platform/sdl/window.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(SK_BINARY_DIR) / "content";

int Levels() { return sk::bench::EnvInt("SK_BENCH_REPLAY_LEVELS", 1, 1); }

using sk::bench::SpreadOf;
using sk::bench::Spread;

// The paced window run of the game; frame costs when `frames` is given.
bool PlayInWindow(std::vector<double>* frames, std::string& error) {
    const fs::path data = fs::temp_directory_path() / ("sk_window_replay_" + std::to_string(::getpid()));
    fs::remove_all(data);
    {
        sk::app::Options o;
        o.dataDir = data.string();
        sk::app::AppServices svc;
        if (!svc.OpenData(o, error)) return false;
        (void)svc.prefs->SetInt("tutorialFinished", 1);
    }
    sk::app::Options o;
    o.dataDir = data.string();
    o.contentDir = kContent.string();
    o.autoplay = true;
    o.levels = Levels();
    o.missRate = 0;
    o.seconds = 1200;
    sk::bench::PacedFrames pace;
    bool first = true;
    sk::app::RunHooks hooks;
    hooks.presented = [&] {
        if (!first && frames) frames->push_back(pace.CpuMs());
        first = false;
        return false;
    };
    hooks.nextFrameTime = [&] { return pace.Next(); };
    const int rc = sk::app::Run(o, hooks);
    std::error_code ec;
    fs::remove_all(data, ec);
    if (rc != 0) error = "the autoplayed levels did not finish (exit " + std::to_string(rc) + ")";
    return rc == 0;
}

// The plain SDL program: the same window and renderer, the recorded textures uploaded once,
// the recorded calls of each frame, paced. Frame costs go to `frames`.
bool Replay(const sk::sdl::DrawTrace& trace, std::vector<double>& frames, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const sk::sdl::WindowOptions defaults;
    SDL_Window* window = SDL_CreateWindow("replay", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, defaults.width,
                                          defaults.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = std::string("no renderer: ") + SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    std::vector<SDL_Texture*> textures(trace.textures.size(), nullptr);
    for (size_t i = 0; i < trace.textures.size(); ++i)
        if (trace.textures[i].stateKnown) textures[i] = sk::sdl::MakeRecordedTexture(renderer, trace.textures[i]);  // drawn
    using Op = sk::sdl::DrawTrace::Op;
    // Every call that names a texture must find it made here, or the replay would do less
    // (or SDL's error path) where the game drew.
    for (const sk::sdl::DrawTrace::Call& c : trace.calls) {
        const bool named = c.op == Op::ColorMod || c.op == Op::AlphaMod || c.op == Op::TextureBlend || c.op == Op::Copy ||
                           c.op == Op::CopyEx;
        if ((named && c.texture < 0) || (c.texture >= 0 && !textures[static_cast<size_t>(c.texture)])) {
            error = "a recorded call names a texture the replay could not make";
            for (SDL_Texture* t : textures)
                if (t) SDL_DestroyTexture(t);
            SDL_DestroyRenderer(renderer);
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
    }
    sk::bench::PacedFrames pace;
    for (size_t f = 0; f < trace.frames.size(); ++f) {
        (void)pace.Next();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const size_t end = f + 1 < trace.frames.size() ? trace.frames[f + 1] : trace.calls.size();
        sk::sdl::ReplayCalls(renderer, trace, trace.frames[f], end, textures);
        frames.push_back(pace.CpuMs());
    }
    for (SDL_Texture* t : textures)
        if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return true;
}

double g_game = 0, g_replay = 0, g_gameP99 = 0, g_replayP99 = 0;

void BM_WindowFrameBesideBareSdlReplay(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        sk::sdl::DrawTrace trace;
        sk::sdl::SetDrawTrace(&trace);
        const bool recorded = PlayInWindow(nullptr, error);
        sk::sdl::SetDrawTrace(nullptr);
        // The first frames are the boot's; the replay has as many frames as were recorded.
        std::vector<double> game, replay;
        if (!recorded || trace.FrameCount() < 60 || !PlayInWindow(&game, error) || !Replay(trace, replay, error)) {
            state.SkipWithError(error.empty() ? "too few frames recorded" : error.c_str());
            break;
        }
        size_t copies = 0, batches = 0;
        for (const auto& c : trace.calls) {
            copies += c.op == sk::sdl::DrawTrace::Op::Copy || c.op == sk::sdl::DrawTrace::Op::CopyEx;
            batches += c.op == sk::sdl::DrawTrace::Op::Geometry;
        }
        const Spread g = SpreadOf(game), r = SpreadOf(replay);
        const auto frames = static_cast<double>(trace.FrameCount());
        state.counters["game_frames"] = static_cast<double>(game.size());
        state.counters["replay_frames"] = frames;
        state.counters["textures"] = static_cast<double>(trace.textures.size());
        state.counters["copies_per_frame"] = static_cast<double>(copies) / frames;
        state.counters["geometry_per_frame"] = static_cast<double>(batches) / frames;
        state.counters["game_median_ms"] = g.median;
        state.counters["game_p99_ms"] = g.p99;
        state.counters["replay_median_ms"] = r.median;
        state.counters["replay_p99_ms"] = r.p99;
        g_game = g.median;
        g_replay = r.median;
        g_gameP99 = g.p99;
        g_replayP99 = r.p99;
    }
}

BENCHMARK(BM_WindowFrameBesideBareSdlReplay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    sk::app::SetUpAllocator();  // as the program itself does, so peak memory is the program's
    sk::bench::RunQuietly(argc, argv);
    if (g_replay > 0) {
        std::printf("ratio: window frame median / bare-SDL replay median = %.2f (goal <= 1.1)\n", g_game / g_replay);
        std::printf("ratio: window frame p99 / bare-SDL replay p99 = %.2f (goal <= 0)\n", g_gameP99 / g_replayP99);
    }
    return 0;
}

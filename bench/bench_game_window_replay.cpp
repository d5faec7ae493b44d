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
// geometry batch, present) and the pixels of every texture it drew with. A plain SDL program,
// run as a process of its own after the game's runs (this program started again with
// --replay-child and the trace in a file, so it inherits none of the game's memory, threads
// or renderer state, and keeps glibc's allocator settings as a plain program does), opens a window of
// the same size with the same kind of renderer (under Xvfb SDL's opengl renderer on Mesa's
// software GL, on both sides), uploads those textures once in the format the game's
// renderer made them in, and replays the recorded frames at the same pace: one SDL_RenderCopyF (or CopyExF, when mirrored) per copy the game
// made, a geometry batch only where the game drew one, the same state changes, the same
// present, and the event poll any SDL program runs each frame. Its frame is measured the
// same way (sdl::ReplayCalls: one switch over the recorded calls, each one SDL call). What
// the replay does not do is the game's own work: input, the game's step, the draw list,
// turning it into SDL calls, rasterising labels and uploading textures.
//
// Reports both medians and p99s, and the ratio of the medians (goal <= 1.1). Then the replay's
// median frame is replayed alone SK_BENCH_REPLAY_SAME times (default 1800, 30 s), paced the
// same way: the spread of the very same SDL calls from frame to frame, what this machine's
// display stack gives any program (its p99 over its median is printed beside the game's), and
// the worst of each run of 200 of them over the median (what a level change's frames meet).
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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
    if (!sk::bench::MakeReturningPlayer(data, error)) return false;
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
bool Replay(const sk::sdl::DrawTrace& trace, std::vector<double>& frames, std::vector<double>& same, std::string& error) {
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
    long faults = 0;
    for (size_t f = 0; f < trace.frames.size(); ++f) {
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        (void)pace.Next();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const size_t end = f + 1 < trace.frames.size() ? trace.frames[f + 1] : trace.calls.size();
        sk::sdl::ReplayCalls(renderer, trace, trace.frames[f], end, textures);
        frames.push_back(pace.CpuMs());
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        faults += after.ru_minflt - before.ru_minflt;
    }
    // The median frame again and again.
    if (!frames.empty()) {
        std::vector<size_t> order(frames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2), order.end(),
                         [&](size_t a, size_t b) { return frames[a] < frames[b]; });
        const size_t f = order[order.size() / 2];
        const size_t end = f + 1 < trace.frames.size() ? trace.frames[f + 1] : trace.calls.size();
        for (int k = sk::bench::EnvInt("SK_BENCH_REPLAY_SAME", 0, 1800); k > 0; --k) {
            (void)pace.Next();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            sk::sdl::ReplayCalls(renderer, trace, trace.frames[f], end, textures);
            same.push_back(pace.CpuMs());
        }
    }
    if (std::getenv("SK_BENCH_REPLAY_FAULTS"))
        std::fprintf(stderr, "replay: %.1f page faults a frame\n", static_cast<double>(faults) / static_cast<double>(frames.size()));
    for (SDL_Texture* t : textures)
        if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return true;
}

// The trace in a file, for the replay's own process: its textures (size, format, access,
// state, pixels), its calls, vertices and frame starts, each as stored in memory.
template <class T>
void Put(std::FILE* f, const T& v) { std::fwrite(&v, sizeof v, 1, f); }
template <class T>
void PutAll(std::FILE* f, const std::vector<T>& v) {
    Put(f, static_cast<uint64_t>(v.size()));
    if (!v.empty()) std::fwrite(v.data(), sizeof(T), v.size(), f);
}
template <class T>
bool Get(std::FILE* f, T& v) { return std::fread(&v, sizeof v, 1, f) == 1; }
template <class T>
bool GetAll(std::FILE* f, std::vector<T>& v) {
    uint64_t n = 0;
    if (!Get(f, n) || n > (uint64_t{1} << 34) / sizeof(T)) return false;
    v.resize(static_cast<size_t>(n));
    return n == 0 || std::fread(v.data(), sizeof(T), v.size(), f) == v.size();
}

bool SaveTrace(const sk::sdl::DrawTrace& t, const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the trace to " + path;
        return false;
    }
    Put(f, static_cast<uint64_t>(t.textures.size()));
    for (const sk::sdl::DrawTrace::Texture& x : t.textures) {
        Put(f, x.w), Put(f, x.h), Put(f, x.format), Put(f, x.access), Put(f, x.blend), Put(f, x.scale), Put(f, x.mod),
            Put(f, x.stateKnown);
        PutAll(f, x.rgba);
    }
    PutAll(f, t.calls);
    PutAll(f, t.vertices);
    PutAll(f, t.frames);
    const bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !ok) error = "cannot write the trace to " + path;
    return error.empty();
}

bool LoadTrace(const std::string& path, sk::sdl::DrawTrace& t) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint64_t n = 0;
    bool ok = Get(f, n) && n < 1u << 20;
    if (ok) t.textures.resize(static_cast<size_t>(n));
    for (sk::sdl::DrawTrace::Texture& x : t.textures) {
        ok = ok && Get(f, x.w) && Get(f, x.h) && Get(f, x.format) && Get(f, x.access) && Get(f, x.blend) &&
             Get(f, x.scale) && Get(f, x.mod) && Get(f, x.stateKnown) && GetAll(f, x.rgba) &&
             x.rgba.size() == static_cast<size_t>(std::max(x.w, 0)) * static_cast<size_t>(std::max(x.h, 0)) * 4;
    }
    ok = ok && GetAll(f, t.calls) && GetAll(f, t.vertices) && GetAll(f, t.frames);
    for (const sk::sdl::DrawTrace::Call& c : t.calls)
        ok = ok && c.texture < static_cast<int>(t.textures.size()) &&
             (c.op != sk::sdl::DrawTrace::Op::Geometry || uint64_t{c.first} + c.count <= t.vertices.size());
    for (size_t s : t.frames) ok = ok && s <= t.calls.size();
    std::fclose(f);
    return ok;
}

// The replay as a program of its own: a fresh process (no memory, threads or allocator
// settings left by the game's runs) that reads the trace, replays it and writes its frame
// costs. Returns its exit code.
int ReplayChild(const char* tracePath, const char* outPath) {
    sk::sdl::DrawTrace trace;
    if (!LoadTrace(tracePath, trace)) {
        std::fprintf(stderr, "replay: cannot read the trace %s\n", tracePath);
        return 2;
    }
    std::vector<double> frames, same;
    std::string error;
    if (!Replay(trace, frames, same, error)) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(outPath, "wb");
    if (!f) return 2;
    PutAll(f, frames);
    PutAll(f, same);
    return std::fclose(f) == 0 ? 0 : 2;
}

// Runs ReplayChild in a new process of this program (no shell) and reads its frame costs.
bool ReplayInOwnProcess(const sk::sdl::DrawTrace& trace, std::vector<double>& frames, std::vector<double>& same,
                        std::string& error) {
    const fs::path dir = fs::temp_directory_path() / ("sk_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string tracePath = (dir / "trace.bin").string(), outPath = (dir / "frames.bin").string();
    bool ok = SaveTrace(trace, tracePath, error);
    if (ok) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string flag = "--replay-child";
        std::vector<char*> argv{self.data(), flag.data(), const_cast<char*>(tracePath.c_str()),
                                const_cast<char*>(outPath.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        ok = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 &&
             waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) error = "the replay's process failed";
    }
    if (ok) {
        std::FILE* f = std::fopen(outPath.c_str(), "rb");
        ok = f && GetAll(f, frames) && GetAll(f, same);
        if (f) std::fclose(f);
        if (!ok) error = "cannot read the replay's frame costs";
    }
    std::error_code ec;
    // SK_BENCH_REPLAY_KEEP=<file> keeps the trace (the replay child reads it: --replay-child <file> <out>).
    if (const char* keep = std::getenv("SK_BENCH_REPLAY_KEEP")) fs::copy_file(tracePath, keep, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(dir, ec);
    return ok;
}

double g_game = 0, g_replay = 0, g_gameP99 = 0, g_replayP99 = 0, g_sameSpread = 0;
double g_sameWindowWorstMedian = 0, g_sameWindowWorstMax = 0;
constexpr size_t kChangeFrames = 200;

void BM_WindowFrameBesideBareSdlReplay(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        sk::sdl::DrawTrace trace;
        sk::sdl::SetDrawTrace(&trace);
        const bool recorded = PlayInWindow(nullptr, error);
        sk::sdl::SetDrawTrace(nullptr);
        // The first frames are the boot's; the replay has as many frames as were recorded.
        std::vector<double> game, replay;
        // SK_BENCH_REPLAY_IN_PROCESS=1 replays in this process after the game's runs, as the
        // benchmark first did (kept to compare).
        const bool inProcess = std::getenv("SK_BENCH_REPLAY_IN_PROCESS") != nullptr;
        bool ok = recorded && trace.FrameCount() >= 60 && PlayInWindow(&game, error);
        std::vector<double> same;
        if (ok) ok = inProcess ? Replay(trace, replay, same, error) : ReplayInOwnProcess(trace, replay, same, error);
        if (!ok) {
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
        const Spread s = SpreadOf(same);
        state.counters["same_frame_median_ms"] = s.median;
        state.counters["same_frame_p99_ms"] = s.p99;
        g_sameSpread = s.median > 0 ? s.p99 / s.median : 0;
        // The worst of each run of 200 replays (about a level change's frames, from the one it
        // is asked in to 120 after the one it appears in) over the median: what the level
        // change's goal of no frame over twice the median meets on this display stack.
        std::vector<double> worst;
        for (size_t at = 0; s.median > 0 && at + kChangeFrames <= same.size(); at += kChangeFrames)
            worst.push_back(*std::max_element(same.begin() + static_cast<std::ptrdiff_t>(at),
                                              same.begin() + static_cast<std::ptrdiff_t>(at + kChangeFrames)) /
                            s.median);
        if (!worst.empty()) {
            std::sort(worst.begin(), worst.end());
            g_sameWindowWorstMedian = worst[worst.size() / 2];
            g_sameWindowWorstMax = worst.back();
            state.counters["same_frame_windows"] = static_cast<double>(worst.size());
        }
    }
}

BENCHMARK(BM_WindowFrameBesideBareSdlReplay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // The replay is a plain SDL program: it keeps glibc's own allocator settings. With the
    // game's fixed mmap threshold (1 MiB) the replay in a fresh process took about 140 page
    // faults a frame and nearly twice the CPU; with glibc's own, 0.3 and the in-process figure.
    if (argc == 4 && std::string(argv[1]) == "--replay-child") return ReplayChild(argv[2], argv[3]);
    sk::app::SetUpAllocator();  // as the program itself does
    sk::bench::RunQuietly(argc, argv);
    if (g_replay > 0) {
        std::printf("ratio: window frame median / bare-SDL replay median = %.2f (goal <= 1.1)\n", g_game / g_replay);
        std::printf("ratio: window frame p99 / bare-SDL replay p99 = %.2f (goal <= 0)\n", g_gameP99 / g_replayP99);
        std::printf("ratio: window frame p99, replay run / its median = %.2f (goal <= 0)\n", g_gameP99 / g_game);
        if (g_sameSpread > 0)
            std::printf("ratio: one replayed frame p99 / its median = %.2f (goal <= 0)\n", g_sameSpread);
        if (g_sameWindowWorstMedian > 0) {
            std::printf("ratio: one replayed frame, worst of 200 / its median, the median run = %.2f (goal <= 0)\n",
                        g_sameWindowWorstMedian);
            std::printf("ratio: one replayed frame, worst of 200 / its median, the worst run = %.2f (goal <= 0)\n",
                        g_sameWindowWorstMax);
        }
    }
    return 0;
}

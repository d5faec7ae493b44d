// Peak resident memory of the window run: the UI alone (a returning player's start, left on
// the home screen for five seconds of frames), one autoplayed level, and
// SK_BENCH_MEMORY_LEVELS levels in a row (default 10). Each run is its own child process, so
// each peak is that run's alone, with the program's allocator settings. Frames are not paced (memory does not depend on it): a frame
// follows the last at once with 1/60 s of game time.
// The goal: the many-level peak stays within 1.5 x the one-level peak (the UI plus one level's
// pictures at the screen's resolution): older levels' textures are freed as levels change and
// the level loaded ahead holds only its files until it is played.
// Needs a display: xvfb-run -a -s "-screen 0 540x960x24".
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "paced_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_services.h"
#include "app/options.h"
#include "app/run.h"
#include "platform/services/prefs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(SK_BINARY_DIR) / "content";

int ManyLevels() { return sk::bench::EnvInt("SK_BENCH_MEMORY_LEVELS", 2, 10); }

// The run in this (child) process; its exit status.
int RunChild(int levels) {
    sk::app::SetUpAllocator();
    const fs::path data = fs::temp_directory_path() / ("sk_memory_" + std::to_string(::getpid()));
    std::string error;
    if (!sk::bench::MakeReturningPlayer(data, error)) return 2;
    sk::app::Options o;
    o.dataDir = data.string();
    o.contentDir = kContent.string();
    o.missRate = 0;
    if (levels > 0) {
        o.autoplay = true;
        o.levels = levels;
        o.seconds = 3600;
    }
    sk::app::RunHooks hooks;
    int frames = 0;
    hooks.nextFrameTime = [] { return 1.0f / 60; };
    hooks.presented = [&] { return levels == 0 && ++frames >= 300; };
    const int rc = sk::app::Run(o, hooks);
    std::error_code ec;
    fs::remove_all(data, ec);
    return rc;
}

// Peak resident megabytes of a child that made the run, or a negative value.
double PeakOfRun(int levels) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(RunChild(levels));
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double g_one = 0, g_many = 0;

void Measure(benchmark::State& state, int levels, double* out) {
    for (auto _ : state) {
        const double mb = PeakOfRun(levels);
        if (mb < 0) {
            state.SkipWithError("the run failed");
            break;
        }
        state.counters["peak_rss_mb"] = mb;
        state.counters["levels"] = levels;
        if (out) *out = mb;
    }
}

void BM_WindowPeakMemoryUiAlone(benchmark::State& state) { Measure(state, 0, nullptr); }
void BM_WindowPeakMemoryOneLevel(benchmark::State& state) { Measure(state, 1, &g_one); }
void BM_WindowPeakMemoryManyLevels(benchmark::State& state) { Measure(state, ManyLevels(), &g_many); }

BENCHMARK(BM_WindowPeakMemoryUiAlone)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowPeakMemoryOneLevel)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowPeakMemoryManyLevels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    sk::bench::RunQuietly(argc, argv);
    if (g_one > 0 && g_many > 0)
        std::printf("ratio: window peak memory over %d levels / one level's = %.2f (goal <= 1.5)\n", ManyLevels(),
                    g_many / g_one);
    return 0;
}

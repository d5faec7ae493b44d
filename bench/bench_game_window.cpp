// The real frame in the window, paced at 60 a second, through whole autoplayed levels: the
// program's own start and loop (sk::app::Run) for a returning player, the built-in player
// pressing play, finding every item with its human delays and going on to the next level,
// SK_BENCH_WINDOW_LEVELS levels (default 1). A frame's cost is the main thread's CPU time
// from the end of the wait for it to the end of its Present: input, the game's step,
// building the draw list, drawing and presenting; the wait for the next frame is not in it.
// CPU time of the thread, not wall time, so that other work on the machine does not count.
// Reports the median, p99 and worst frame, how many frames cost more than twice the median
// (those of a level change, mostly), the wall-time median and p99 beside them, and the
// process's peak resident memory. The ratio is p99 over the median, goal <= 1.25. Then the
// frames of each level change (the one in which the level appears, its set-up logged
// "OnLoadLevelComplete", and the three after it) and the worst frames over twice the median.
// With SK_BENCH_WINDOW_BREAKDOWN=1 each of those is taken apart (the step's own parts beside
// the draw list, drawing and presenting), with their mean; the clock reads this takes make
// every frame dearer (the median rose by 0.15 ms), so the ratio of such a run is not the figure.
// With SK_BENCH_WINDOW_TAIL=1 (which takes the frames apart as the breakdown does) the frames
// between the 98th and the 99.5th percentile are listed instead: their parts, their draw items
// and texts, the textures created, the labels rasterised in them and arrived from the label
// thread, the uploads still waiting, the frames since the last level appeared and the log lines
// written during them; then the same figures' mean over those frames beside the median frame's.
// SK_BENCH_WINDOW_CHANGE=1 lists every frame of each level change the same way.
// A level change runs from the frame the level is asked for (logged "LoadLevel(") to 120
// frames after the one it appears in; the worst frame of each is listed, and the worst of all
// of them over the median is the second ratio, goal <= 2: no frame of a level change (its
// pictures' upload included) over twice the median frame.
// New labels are rasterised on the window's label thread (its CPU is not the main thread's);
// SK_BENCH_WINDOW_LABEL_THREAD=0 rasterises them in their frame instead.
// Needs a display: xvfb-run -a -s "-screen 0 540x960x24".
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "paced_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/app_services.h"
#include "app/options.h"
#include "app/run.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/prefs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(SK_BINARY_DIR) / "content";

int Levels() { return sk::bench::EnvInt("SK_BENCH_WINDOW_LEVELS", 1, 1); }

double g_median = 0, g_p99 = 0, g_changeWorst = 0;
// Frames after the one a level appears in that still belong to its change.
constexpr size_t kChangeTail = 120;

// SK_BENCH_WINDOW_LABEL_THREAD=0 rasterises every new label in its frame, to compare.
bool LabelThread() {
    const char* s = std::getenv("SK_BENCH_WINDOW_LABEL_THREAD");
    return !(s && *s == '0');
}

bool EnvOn(const char* name) {
    const char* s = std::getenv(name);
    return s && *s && *s != '0';
}
bool Tail() { return EnvOn("SK_BENCH_WINDOW_TAIL"); }
bool ChangeFrames() { return EnvOn("SK_BENCH_WINDOW_CHANGE"); }
bool Breakdown() { return Tail() || ChangeFrames() || EnvOn("SK_BENCH_WINDOW_BREAKDOWN"); }

// One frame's parts: the window's four and the step's seven.
struct Parts {
    size_t index = 0;
    double total = 0;
    sk::app::RunHooks::FrameParts window;
    sk::Engine::StepCost step;
    size_t sinceLevel = 0;  // frames since the last level appeared (0: none yet, or this one)
    std::string log;  // the log lines written during the frame
};
// One level change: the frame it was asked in, the one the level appeared in, its worst frame.
struct Change {
    size_t asked = 0, appeared = 0;
    Parts worst;  // with the breakdown, taken apart
};
std::vector<Change> g_changes;
std::vector<Parts> g_long;  // frames over twice the median, of the last run
std::vector<Parts> g_change;  // the frames of each level change, of the last run
std::vector<Parts> g_tail;  // frames between the 98th and 99.5th percentile, of the last run
std::vector<Parts> g_changeFrames;  // with SK_BENCH_WINDOW_CHANGE, every frame of each level change
Parts g_tailMean, g_medianFrame;

void AddParts(Parts& sum, const Parts& p) {
    sum.total += p.total;
    sum.window.step += p.window.step;
    sum.window.drawList += p.window.drawList;
    sum.window.render += p.window.render;
    sum.window.present += p.window.present;
    sum.window.drawItems += p.window.drawItems;
    sum.window.texts += p.window.texts;
    sum.window.texturesMade += p.window.texturesMade;
    sum.window.labelsOnFrame += p.window.labelsOnFrame;
    sum.window.labelsArrived += p.window.labelsArrived;
    sum.window.uploadsWaiting += p.window.uploadsWaiting;
    sum.window.drawCalls += p.window.drawCalls;
    sum.window.textureChanges += p.window.textureChanges;
    sum.window.presentFaults += p.window.presentFaults;
    sum.window.presentSwitches += p.window.presentSwitches;
    sum.step.input += p.step.input;
    sum.step.hooks += p.step.hooks;
    sum.step.updates += p.step.updates;
    sum.step.routines += p.step.routines;
    sum.step.tweens += p.step.tweens;
    sum.step.lateUpdates += p.step.lateUpdates;
    sum.step.flush += p.step.flush;
}

void PrintTailLine(const char* what, const Parts& p, double n) {
    std::printf("%s %5.2f ms: input %.2f svc %.2f upd %.2f rout %.2f tw %.2f late %.2f flush %.2f | list %.2f "
                "render %.2f present %.2f | items %.0f texts %.0f tex %.1f lab %.1f/%.1f waiting %.1f | calls %.0f switches %.0f | present faults %.1f cs %.1f",
                what, p.total / n, p.step.input / n, p.step.hooks / n, p.step.updates / n, p.step.routines / n,
                p.step.tweens / n, p.step.lateUpdates / n, p.step.flush / n, p.window.drawList / n,
                p.window.render / n, p.window.present / n, static_cast<double>(p.window.drawItems) / n,
                static_cast<double>(p.window.texts) / n, static_cast<double>(p.window.texturesMade) / n,
                static_cast<double>(p.window.labelsOnFrame) / n, static_cast<double>(p.window.labelsArrived) / n,
                static_cast<double>(p.window.uploadsWaiting) / n, static_cast<double>(p.window.drawCalls) / n,
                static_cast<double>(p.window.textureChanges) / n, static_cast<double>(p.window.presentFaults) / n,
                static_cast<double>(p.window.presentSwitches) / n);
    if (n == 1) std::printf(" | +%zu %s", p.sinceLevel, p.log.c_str());
    std::printf("\n");
}

void PrintTail() {
    if (g_tail.empty()) return;
    std::printf("frames between the 98th and 99.5th percentile: %zu (lab: on the frame / arrived)\n", g_tail.size());
    PrintTailLine("  mean  ", g_tailMean, static_cast<double>(g_tail.size()));
    PrintTailLine("  median", g_medianFrame, 1);
    for (const Parts& p : g_tail) {
        char what[32];
        std::snprintf(what, sizeof what, "  #%-6zu", p.index);
        PrintTailLine(what, p, 1);
    }
}

void PrintBreakdown() {
    if (ChangeFrames()) {
        std::printf("every frame of each level change, from the one it was asked in (lab: on the frame / arrived)\n");
        for (const Parts& p : g_changeFrames) {
            char what[32];
            std::snprintf(what, sizeof what, "  #%-6zu", p.index);
            PrintTailLine(what, p, 1);
        }
    }
    if (Tail()) {
        PrintTail();
        return;
    }
    const bool parts = Breakdown();
    Parts sum;
    for (const Parts& p : g_long) AddParts(sum, p);
    const auto line = [parts](const char* what, const Parts& p, double n) {
        if (!parts) {
            std::printf("%s %6.2f ms\n", what, p.total / n);
            return;
        }
        std::printf("%s %6.2f ms: step %.2f (input %.2f, services %.2f, updates %.2f, routines %.2f, tweens %.2f, "
                    "late %.2f, flush %.2f), draw list %.2f, render %.2f, present %.2f\n",
                    what, p.total / n, p.window.step / n, p.step.input / n, p.step.hooks / n, p.step.updates / n,
                    p.step.routines / n, p.step.tweens / n, p.step.lateUpdates / n, p.step.flush / n,
                    p.window.drawList / n, p.window.render / n, p.window.present / n);
    };
    for (const Change& c : g_changes) {
        std::printf("level change: asked in #%zu, appeared in #%zu; its worst frame:\n", c.asked, c.appeared);
        char what[32];
        std::snprintf(what, sizeof what, "  #%-6zu", c.worst.index);
        line(what, c.worst, 1);
    }
    if (!g_change.empty()) std::printf("level changes (the frame the level appears in, then three more):\n");
    for (const Parts& p : g_change) {
        char what[32];
        std::snprintf(what, sizeof what, "  #%-6zu", p.index);
        line(what, p, 1);
    }
    if (g_long.empty()) return;
    std::printf("frames over twice the median: %zu; the worst of them%s\n", g_long.size(),
                parts ? ", after their mean" : "");
    if (parts) line("  mean ", sum, static_cast<double>(g_long.size()));
    std::vector<Parts> worst = g_long;
    std::sort(worst.begin(), worst.end(), [](const Parts& a, const Parts& b) { return a.total > b.total; });
    worst.resize(std::min<size_t>(worst.size(), 12));
    for (const Parts& p : worst) {
        char what[32];
        std::snprintf(what, sizeof what, "  #%-6zu", p.index);
        line(what, p, 1);
    }
}

using sk::bench::SpreadOf;
using sk::bench::Spread;

void BM_WindowFramesThroughAutoplayedLevels(benchmark::State& state) {
    const fs::path data = fs::temp_directory_path() / ("sk_window_frames_" + std::to_string(::getpid()));
    for (auto _ : state) {
        std::string error;
        if (!sk::bench::MakeReturningPlayer(data, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        sk::app::Options o;
        o.dataDir = data.string();
        o.contentDir = kContent.string();
        o.autoplay = true;
        o.levels = Levels();
        o.missRate = 0;
        o.seconds = 1200;
        std::vector<double> frames, wall;
        std::vector<Parts> parts;
        sk::Engine* engine = nullptr;
        // The frames in which a level appeared (the line is logged during the frame, before
        // it is counted).
        std::vector<size_t> appeared;
        std::vector<size_t> asked;  // the frames in which a level was asked for
        std::vector<std::string> logs;  // per frame, with the tail's listing
        const bool tail = Tail() || ChangeFrames();
        const sk::LogSink previous = sk::SetLogSink([&](sk::LogLevel level, std::string_view line) {
            if (line.find("OnLoadLevelComplete") != std::string_view::npos) appeared.push_back(frames.size());
            if (line.rfind("LoadLevel(", 0) == 0) asked.push_back(frames.size());
            if (tail) {
                if (logs.size() <= frames.size()) logs.resize(frames.size() + 1);
                std::string& into = logs[frames.size()];
                if (!into.empty()) into += " / ";
                into.append(line.substr(0, 80));
            }
            sk::WriteToConsole(level, line);
        });
        sk::bench::PacedFrames pace;
        bool first = true;
        sk::app::RunHooks hooks;
        hooks.labelThread = LabelThread();
        if (Breakdown()) {
            hooks.booted = [&](sk::Engine& e) {
                engine = &e;
                e.measureStep = true;
            };
            hooks.frameParts = [&](const sk::app::RunHooks::FrameParts& f) {
                Parts p;
                p.window = f;
                if (engine) p.step = engine->lastStepCost();
                parts.push_back(p);
            };
        }
        hooks.presented = [&] {
            if (first) parts.clear();
            if (!first) {
                frames.push_back(pace.CpuMs());
                wall.push_back(pace.WallMs());
            }
            first = false;
            return false;
        };
        hooks.nextFrameTime = [&] { return pace.Next(); };
        const int rc = sk::app::Run(o, hooks);
        (void)sk::SetLogSink(previous);
        if (rc != 0 || frames.size() < 60) {
            state.SkipWithError("the autoplayed levels did not finish");
            break;
        }
        const Spread cpu = SpreadOf(frames), w = SpreadOf(wall);
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["median_ms"] = cpu.median;
        state.counters["p99_ms"] = cpu.p99;
        state.counters["worst_ms"] = cpu.worst;
        state.counters["over_2x_median"] = static_cast<double>(
            std::count_if(frames.begin(), frames.end(), [&](double f) { return f > 2 * cpu.median; }));
        // The share of frames the p99 goal allows over 1.25 x the median is 1%.
        state.counters["over_1.25x_median_pct"] =
            100.0 * static_cast<double>(std::count_if(frames.begin(), frames.end(), [&](double f) { return f > 1.25 * cpu.median; })) /
            static_cast<double>(frames.size());
        state.counters["p90_ms"] = cpu.p90;
        state.counters["p95_ms"] = cpu.p95;
        state.counters["wall_median_ms"] = w.median;
        state.counters["wall_p99_ms"] = w.p99;
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
        g_median = cpu.median;
        g_p99 = cpu.p99;
        g_long.clear();
        g_change.clear();
        for (size_t at : appeared)
            for (size_t i = at; i < at + 4 && i < frames.size(); ++i) {
                Parts p = i < parts.size() ? parts[i] : Parts{};
                p.index = i;
                p.total = frames[i];
                g_change.push_back(p);
            }
        g_changes.clear();
        g_changeFrames.clear();
        g_changeWorst = 0;
        // Each level that appeared, from the first time one was asked for after the last one
        // appeared.
        for (size_t a = 0, b = 0; b < appeared.size(); ++b) {
            while (a < asked.size() && b > 0 && asked[a] <= appeared[b - 1]) ++a;
            if (a == asked.size() || asked[a] > appeared[b]) continue;
            Change c;
            c.asked = asked[a];
            c.appeared = appeared[b];
            for (size_t i = c.asked; i <= c.appeared + kChangeTail && i < frames.size(); ++i)
                if (frames[i] > c.worst.total) {
                    c.worst = i < parts.size() ? parts[i] : Parts{};
                    c.worst.index = i;
                    c.worst.total = frames[i];
                }
            g_changeWorst = std::max(g_changeWorst, c.worst.total);
            if (ChangeFrames())
                for (size_t i = c.asked; i <= c.appeared + kChangeTail && i < frames.size(); ++i) {
                    Parts p = i < parts.size() ? parts[i] : Parts{};
                    p.index = i;
                    p.total = frames[i];
                    p.sinceLevel = i >= c.appeared ? i - c.appeared : 0;
                    if (i < logs.size()) p.log = logs[i];
                    g_changeFrames.push_back(p);
                }
            g_changes.push_back(c);
        }
        state.counters["change_worst_ms"] = g_changeWorst;
        g_tail.clear();
        g_tailMean = g_medianFrame = Parts{};
        if (tail) {
            std::vector<double> sorted = frames;
            std::sort(sorted.begin(), sorted.end());
            const double lo = sorted[sorted.size() * 98 / 100];
            const double hi = sorted[std::min(sorted.size() - 1, sorted.size() * 995 / 1000)];
            size_t last = 0, median = 0;
            for (size_t i = 0, a = 0; i < frames.size(); ++i) {
                while (a < appeared.size() && appeared[a] <= i) last = appeared[a++];
                if (frames[i] == cpu.median) median = i;
                if (frames[i] < lo || frames[i] > hi) continue;
                Parts p = i < parts.size() ? parts[i] : Parts{};
                p.index = i;
                p.total = frames[i];
                p.sinceLevel = appeared.empty() || appeared.front() > i ? 0 : i - last;
                if (i < logs.size()) p.log = logs[i];
                AddParts(g_tailMean, p);
                g_tail.push_back(p);
            }
            if (median < parts.size()) g_medianFrame = parts[median];
            g_medianFrame.total = cpu.median;
        }
        // parts[i] belongs to frames[i] (the first frame is in neither).
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] <= 2 * cpu.median) continue;
            Parts p = i < parts.size() ? parts[i] : Parts{};
            p.index = i;
            p.total = frames[i];
            g_long.push_back(p);
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}

BENCHMARK(BM_WindowFramesThroughAutoplayedLevels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    sk::app::SetUpAllocator();  // as the program itself does, so peak memory is the program's
    sk::bench::RunQuietly(argc, argv);
    PrintBreakdown();
    if (g_median > 0)
        std::printf("ratio: window frame p99 / window frame median = %.2f (goal <= 1.25)\n", g_p99 / g_median);
    if (g_median > 0 && g_changeWorst > 0)
        std::printf("ratio: worst frame of a level change / window frame median = %.2f (goal <= 2)\n",
                    g_changeWorst / g_median);
    return 0;
}

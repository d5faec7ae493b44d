// Paced engine frames (60 a second of wall time, as in the game) while the telemetry
// managers post their records through the real libcurl client. Two stalls, each between two
// phases against a healthy server (answering at once) in the same run, whose p99s' mean is
// its floor: a server that accepts every connection and never answers, and one that answers
// after 5 s; all on loopback, in this process. Each phase lasts SK_BENCH_STALL_SECONDS
// (default 30) of wall time, so requests pile up against the stalled servers and the 5 s
// answers come back many times. A request never blocks a frame, so the p99 of the frame's own
// work (the wait for the next frame excluded) should not move: goal <= 1.05x the healthy
// phases. The healthy phases handle their answers in the frame, which the stalled ones do
// not have to.
//
// Each frame (1/60 s) advances 200 looping tweens; every 10th frame the event hub sends a
// menu event and the game log a record, about 12 posts a second.
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/curl/curl_http.h"
#include "platform/registry/services.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "platform/services/fixed_device.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/settings.h"
#include "platform/sim/simulation.h"
#include "platform/tween/tween.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60;

int FramesPerPhase() {
    const char* s = std::getenv("SK_BENCH_STALL_SECONDS");
    const int seconds = s ? std::atoi(s) : 30;
    return std::max(1, seconds) * 60;
}

// An in-process HTTP server on loopback that answers every request after `delay`.
class LoopbackServer {
public:
    explicit LoopbackServer(std::chrono::milliseconds delay) : delay_(delay) {
        auto answer = [this](const httplib::Request&, httplib::Response& res) {
            const auto until = std::chrono::steady_clock::now() + delay_;
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("{}", "application/json");
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] int port() const { return port_; }

private:
    std::chrono::milliseconds delay_;
    std::atomic<bool> stopping_{false};
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

std::map<std::string, double> g_p99;  // benchmark name -> p99 frame time, microseconds

void RunFrames(benchmark::State& state, const char* name, int port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    sk::Settings settings;
    settings.eventServerUrl = base + "/event";
    settings.logServerUrl = base + "/log";
    settings.geolocationUrl = base + "/geo";
    sk::FixedDevice device;
    sk::MemoryPrefs prefs;
    // The client's own limits stand, as in the game: a stalled request holds its slot.
    sk::CurlHttp http;
    const auto dataDir = std::filesystem::temp_directory_path() / ("sk_bench_stall_" + std::to_string(port));
    sk::sim::Simulation sim(sk::sim::SimSettings{}, dataDir, 1);
    const sk::Services saved = sk::Svc();
    sk::Svc().prefs = &prefs;
    sk::Svc().http = &http;
    sk::Svc().device = &device;
    sk::Svc().settings = &settings;
    sk::Svc().sdk = &sim;

    std::vector<double> frames;
    {
        sk::Engine engine;
        sk::Scene* scene = engine.scenes.CreateScene("GameScene");
        for (int i = 0; i < 200; ++i) {
            sk::Node* n = scene->root().CreateChild("Sprite" + std::to_string(i));
            n->AddComponent<sk::Image>();
            sk::ScaleTo(n, 1.5f, 0.5f + 0.01f * static_cast<float>(i)).SetLoops(-1);
        }
        sk::Node* t = scene->root().CreateChild("Telemetry");
        LSEventManager* hub = t->AddComponent<LSEventManager>();
        LogManager* log = t->AddComponent<LogManager>();

        frames.reserve(static_cast<size_t>(FramesPerPhase()));
        int frame = 0;
        auto next = std::chrono::steady_clock::now();
        for (auto _ : state) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const auto start = std::chrono::steady_clock::now();
            if (frame % 10 == 0) {
                hub->LogMenuEvent("游戏中", "1-" + std::to_string(frame) + "物品找到");
                LogManagement::ArgDict args;
                args.Set("LevelId", 1);
                args.Set("ValidItem", "11");
                log->AppendToLog("GameItemClick", std::move(args), "", "", true);
            }
            http.Pump();
            sim.Pump(kFrame);
            engine.Step(kFrame, {});
            frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            ++frame;
        }
        engine.scenes.UnloadScene("GameScene");
        engine.Step(kFrame, {});
    }
    http.Shutdown(0);
    sk::Svc() = saved;
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);

    std::sort(frames.begin(), frames.end());
    const double p99 = frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["p99_us"] = p99;
    state.counters["p50_us"] = frames.empty() ? 0 : frames[frames.size() / 2];
    g_p99[name] = p99;
}

// Healthy phases before, between and after the stalled ones: each stall's floor is the mean
// of the healthy phases on either side of it, which cancels what drifts over the process's
// life (identical healthy phases measured 57 us at the median frame first and 75 us third).
void BM_Healthy1(benchmark::State& state) {
    LoopbackServer server(std::chrono::milliseconds(0));
    RunFrames(state, "BM_Healthy1", server.port());
}

void BM_ServerNeverAnswers(benchmark::State& state) {
    // Answers only when the server stops, after the phase.
    LoopbackServer server(std::chrono::hours(1));
    RunFrames(state, "BM_ServerNeverAnswers", server.port());
}

void BM_Healthy2(benchmark::State& state) {
    LoopbackServer server(std::chrono::milliseconds(0));
    RunFrames(state, "BM_Healthy2", server.port());
}

void BM_ServerAnswersAfter5s(benchmark::State& state) {
    LoopbackServer server(std::chrono::milliseconds(5000));
    RunFrames(state, "BM_ServerAnswersAfter5s", server.port());
}

void BM_Healthy3(benchmark::State& state) {
    LoopbackServer server(std::chrono::milliseconds(0));
    RunFrames(state, "BM_Healthy3", server.port());
}

BENCHMARK(BM_Healthy1)->Iterations(FramesPerPhase())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerNeverAnswers)->Iterations(FramesPerPhase())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Healthy2)->Iterations(FramesPerPhase())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerAnswersAfter5s)->Iterations(FramesPerPhase())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Healthy3)->Iterations(FramesPerPhase())->Unit(benchmark::kMillisecond);

double Find(const std::string& prefix) {
    for (const auto& [k, v] : g_p99)
        if (k.rfind(prefix, 0) == 0) return v;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sk::bench::RunQuietly(argc, argv);
    // The same line form as the other programs' ratios, over p99 frame times.
    struct Pair {
        const char *figure, *before, *after;
    };
    for (const Pair& p : {Pair{"BM_ServerNeverAnswers", "BM_Healthy1", "BM_Healthy2"},
                          Pair{"BM_ServerAnswersAfter5s", "BM_Healthy2", "BM_Healthy3"}}) {
        const double f = Find(p.figure), x = Find(p.before), y = Find(p.after);
        if (f > 0 && x > 0 && y > 0)
            std::printf("ratio: %s p99 / mean p99 of %s and %s = %.2f (goal <= 1.05)\n", p.figure, p.before, p.after,
                        f / ((x + y) / 2));
    }
    return 0;
}

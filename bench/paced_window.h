#pragma once
// What the window benchmarks share: a returning player's data directory, main-thread CPU time,
// the spread of a run's frame costs, and the paced frame clock they drive the program's loop
// with (RunHooks::nextFrameTime).
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/options.h"
#include "platform/services/prefs.h"

namespace sk::bench {

// A whole number from the environment, at least `least`; `fallback` when unset.
inline int EnvInt(const char* name, int least, int fallback) {
    const char* s = std::getenv(name);
    return s ? std::max(least, std::atoi(s)) : fallback;
}

// A fresh data directory at `data` of a returning player (the tutorial done), so a run goes
// straight to the levels; false with `error` when the store cannot be made.
inline bool MakeReturningPlayer(const std::filesystem::path& data, std::string& error) {
    std::filesystem::remove_all(data);
    sk::app::Options o;
    o.dataDir = data.string();
    sk::app::AppServices svc;
    if (!svc.OpenData(o, error)) return false;
    (void)svc.prefs->SetInt("tutorialFinished", 1);
    return true;
}

inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Spread {
    double median = 0, p90 = 0, p95 = 0, p99 = 0, worst = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    auto at = [&v](size_t per1000) { return v[std::min(v.size() - 1, v.size() * per1000 / 1000)]; };
    return {v[v.size() / 2], at(900), at(950), at(990), v.back()};
}

// 60 frames a second of wall time; a late frame starts the next at once, as the window's
// pacer does. Next() waits for the next frame's start and gives its time step; each frame's
// own work is measured from that start.
class PacedFrames {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFrame = std::chrono::microseconds(16667);

    PacedFrames() : start_(Clock::now()), next_(start_), last_(start_), cpuStart_(ThreadCpuMs()) {}

    float Next() {
        next_ += kFrame;
        const Clock::time_point now = Clock::now();
        if (next_ < now) next_ = now;
        std::this_thread::sleep_until(next_);
        start_ = Clock::now();
        cpuStart_ = ThreadCpuMs();
        const float dt = std::min(std::chrono::duration<float>(start_ - last_).count(), 0.1f);
        last_ = start_;
        return dt;
    }
    // Main-thread CPU and wall time since the frame started.
    [[nodiscard]] double CpuMs() const { return ThreadCpuMs() - cpuStart_; }
    [[nodiscard]] double WallMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

private:
    Clock::time_point start_, next_, last_;
    double cpuStart_;
};

}  // namespace sk::bench

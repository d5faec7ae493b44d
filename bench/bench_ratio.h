#pragma once
// Every benchmark measures a figure beside its floor. This reporter prints, after Google
// Benchmark's table, one line per pair in a fixed form that scripts/bench collects:
//   ratio: <figure> / <floor> = <x> (goal <= <g>)
// The goal is 0 when the pair has none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace sk::bench {

struct RatioPair {
    std::string figure;  // benchmark name (a prefix is enough when no name equals it)
    std::string floor;
    double goal = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the figure.
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())) times_[r.run_name.str()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_.insert(r.run_name.str());
                times_[r.run_name.str()] = r.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioPair& p : pairs_) {
            double f = Find(p.figure), fl = Find(p.floor);
            if (f > 0 && fl > 0) std::printf("ratio: %s / %s = %.2f (goal <= %g)\n", p.figure.c_str(), p.floor.c_str(), f / fl, p.goal);
        }
        std::fflush(stdout);
    }

private:
    double Find(const std::string& prefix) const {
        if (auto exact = times_.find(prefix); exact != times_.end()) return exact->second;
        for (const auto& [k, v] : times_)
            if (k.rfind(prefix, 0) == 0) return v;
        return 0;
    }
    std::vector<RatioPair> pairs_;
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

// Runs the registered benchmarks with ratio lines for the given pairs.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Runs the registered benchmarks with the console log silenced: the game's lines are built
// as in the game but not printed. For programs that print their own ratio lines after.
inline void RunQuietly(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace sk::bench

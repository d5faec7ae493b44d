/*
 * Sets up and tears down the surroundings of a test by object lifetime: constructors create the
 * directory or install the log sink and clock, and destructors undo it, so a Simulation should
 * live inside their scope. Timeline and Watch turn ad callbacks into strings that a test can
 * compare as one ordered list. Their stamps come from the Simulation's own time, which PumpFor
 * advances, and not from the ManualClock.
 */
#pragma once
// Shared pieces of the simulated-SDK tests: a fresh data directory, a fixed
// clock, captured log lines and a log of SDK events stamped with game time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/sim/simulation.h"

namespace sk::sim::test {

class TempDir {
public:
    TempDir() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The counter keeps names apart within one process even when two directories are made on
        // the same clock tick.
        path_ = std::filesystem::temp_directory_path() / ("sk_sim_test_" + std::to_string(stamp) + "_" +
                                                          std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

class LogCapture {
public:
    LogCapture() {
        // The sink captures this, so the object must stay at its address until the destructor puts
        // the previous sink back.
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            (level == LogLevel::Error ? errors : infos).emplace_back(line);
        });
    }
    ~LogCapture() { SetLogSink(previous_); }
    [[nodiscard]] std::string All() const {
        // Groups the lines by kind, infos before errors, so the result does not show the order in
        // which they were logged. It suits searches for text that must not appear.
        std::string s;
        for (const auto& l : infos) s += l + "\n";
        for (const auto& l : errors) s += l + "\n";
        return s;
    }
    std::vector<std::string> infos;
    std::vector<std::string> errors;

private:
    LogSink previous_;
};

class ClockOverride {
public:
    // The address of the member is handed out, so this object must neither move nor end while the
    // clock is in use.
    ClockOverride() { SetClock(&clock); }
    ~ClockOverride() { SetClock(nullptr); }
    ManualClock clock{1'700'000'000'123};  // 2023-11-14T22:13:20.123Z
};

inline std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    // A missing file gives an empty list, the same as an empty file, and a final newline adds no
    // extra line.
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    // Replaces existing content. The parent directory must already exist, since a stream does not
    // create it.
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// "1.50 Loaded" style entries: game time with two decimals, then what happened.
class Timeline {
public:
    explicit Timeline(const Simulation& sim) : sim_(sim) {}
    void Add(const std::string& what) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f ", sim_.Now());
        entries.push_back(t + what);
    }
    std::vector<std::string> entries;

private:
    const Simulation& sim_;
};

// Subscribes `timeline` to every event of one ad format.
inline void Watch(AdMediation& ads, AdFormat format, Timeline& timeline) {
    // The subscriptions below hold the timeline by reference, so it must outlive any event the ads
    // can still raise.
    AdUnitEvents& e = ads.Events(format);
    e.Loaded.Subscribe([&timeline](const std::string&, const AdInfo&) { timeline.Add("Loaded"); });
    e.LoadFailed.Subscribe([&timeline](const std::string&, const AdError& err) {
        timeline.Add("LoadFailed " + std::to_string(static_cast<int>(err.code)) + " " + err.message);
    });
    e.Displayed.Subscribe([&timeline](const std::string&, const AdInfo&) { timeline.Add("Displayed"); });
    e.DisplayFailed.Subscribe([&timeline](const std::string&, const AdError& err, const AdInfo&) {
        timeline.Add("DisplayFailed " + std::to_string(static_cast<int>(err.code)) + " " + err.message);
    });
    e.Clicked.Subscribe([&timeline](const std::string&, const AdInfo&) { timeline.Add("Clicked"); });
    e.Hidden.Subscribe([&timeline](const std::string&, const AdInfo&) { timeline.Add("Hidden"); });
    e.RevenuePaid.Subscribe([&timeline](const std::string&, const AdInfo&) { timeline.Add("RevenuePaid"); });
    e.RewardReceived.Subscribe([&timeline](const std::string&, const AdReward& r, const AdInfo&) {
        timeline.Add("RewardReceived " + r.label + " " + std::to_string(r.amount));
    });
}

inline void PumpFor(Simulation& sim, double seconds, float dt) {
    // Rounds to the nearest whole frame. For 1 second at 0.1f the quotient is just under 10,
    // because 0.1f is slightly more than 0.1; plain truncation would give 9 frames, adding 0.5
    // gives 10.
    const int frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) sim.Pump(dt);
}

}  // namespace sk::sim::test

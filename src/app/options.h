#pragma once
// The seekling program's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sk::app {

struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<int> levels;      // stop after this many wins (autoplay)
    std::optional<double> seconds;  // stop after this much game time
    std::optional<int64_t> frames;  // stop after this many frames
    uint64_t seed = 1;
    std::string dataDir;            // empty: the XDG data directory
    std::string settingsFile;
    std::string contentDir;         // empty: the bundled content next to the program
    std::string screenshot;         // write a PNG when the run ends
    std::string lang;               // device language override (ISO 639-1)
    double missRate = 0.1;          // autoplay: share of taps that miss
    std::optional<double> chaos;    // autoplay: chance per decision of a careless act (0..1)
    // Testing: the process kills itself (SIGKILL) at a frame: "N" (frame N, from 0), or
    // "TEXT+N" (N frames after the first log line holding TEXT). Empty: never.
    std::string killAt;
    bool dumpPrefs = false;
    bool help = false;
};

// Parses argv; on error returns false with a one-line message in `error`.
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
[[nodiscard]] const char* UsageText();

}  // namespace sk::app

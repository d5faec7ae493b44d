#pragma once
#include "app/options.h"

#include <functional>

namespace sk::app {

// What a driver of the window run (a benchmark) may steer. Unset members keep the program's
// own behaviour.
struct RunHooks {
    // The game time the next frame advances by, in place of waiting for the frame pacer.
    std::function<float()> nextFrameTime;
    // After each presented frame; true ends the run.
    std::function<bool()> presented;
};

// Runs the program with parsed options; returns the exit status.
[[nodiscard]] int Run(const Options& opts, const RunHooks& hooks = {});

}  // namespace sk::app

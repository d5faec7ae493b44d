#pragma once
#include "app/options.h"

#include <functional>

namespace sk {
class Engine;
}

namespace sk::app {

// What a driver of the window run (a benchmark) may steer. Unset members keep the program's
// own behaviour.
struct RunHooks {
    // The game time the next frame advances by, in place of waiting for the frame pacer.
    std::function<float()> nextFrameTime;
    // After each presented frame; true ends the run.
    std::function<bool()> presented;
    // Once the game has been booted, before the first frame (headless and window runs).
    std::function<void(Engine&)> booted;
    // Window runs: after each presented frame (before `presented`), what its parts cost the
    // main thread's CPU in milliseconds: the game's step, the draw list, drawing, presenting.
    // Beside them what the frame held: its draw items and texts, the textures created in
    // it, the labels rasterised in it on the main thread and those arriving from the label
    // thread, and the uploads still waiting for their share after it.
    struct FrameParts {
        double step = 0, drawList = 0, render = 0, present = 0;
        size_t drawItems = 0, texts = 0, texturesMade = 0, labelsOnFrame = 0, labelsArrived = 0, uploadsWaiting = 0;
        // SDL draw calls of the frame, and those drawing from another texture than the one before.
        size_t drawCalls = 0, textureChanges = 0;
        // Page faults and context switches of the main thread while presenting.
        size_t presentFaults = 0, presentSwitches = 0;
    };
    std::function<void(const FrameParts&)> frameParts;
    // Window runs: new labels are rasterised on a thread of their own (off to compare).
    bool labelThread = true;
};

// Exit status of a run ended by an exception escaping a routine.
inline constexpr int kRoutineFailed = 4;

// The allocator settings the program runs with: main sets them first, and so does a
// benchmark that runs the program's loop and measures its memory.
void SetUpAllocator();

// Runs the program with parsed options; returns the exit status.
[[nodiscard]] int Run(const Options& opts, const RunHooks& hooks = {});

}  // namespace sk::app

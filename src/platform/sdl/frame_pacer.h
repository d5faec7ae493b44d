#pragma once
// Frame pacing for the window: the app calls Wait(engine.time.targetFrameRate) once per
// frame after presenting; it sleeps (never spins) until the next frame is due and returns
// the real seconds since the previous call, clamped to maxDelta (default 0.1 s) so a stall
// (a dragged window, a breakpoint) does not make the game jump. That value is the frame
// time handed to Engine::Step.
#include <chrono>

namespace sk::sdl {

class FramePacer {
public:
    explicit FramePacer(float maxDelta = 0.1f) : maxDelta_(maxDelta) {}
    // targetFps <= 0: no limit (returns at once with the measured time).
    [[nodiscard]] float Wait(int targetFps);

private:
    using Clock = std::chrono::steady_clock;
    float maxDelta_;
    bool started_ = false;
    Clock::time_point last_{};
    Clock::time_point deadline_{};
};

}  // namespace sk::sdl

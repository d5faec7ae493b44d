#include "platform/sdl/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace sk::sdl {

float FramePacer::Wait(int targetFps) {
    Clock::time_point now = Clock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        deadline_ = now;
    }
    if (targetFps > 0) {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetFps));
        deadline_ += period;
        // More than a frame behind: start counting again from now instead of rushing to catch up.
        if (deadline_ + period < now) deadline_ = now;
        if (deadline_ > now) {
            std::this_thread::sleep_until(deadline_);
            now = Clock::now();
        }
    }
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return std::clamp(dt, 0.0f, maxDelta_);
}

}  // namespace sk::sdl

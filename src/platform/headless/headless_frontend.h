#pragma once
// Headless front end: no window, a fixed frame time, scripted input, and the last frame's
// draw list kept for inspection. Time is simulated, so a run goes as fast as the machine
// allows and repeats exactly with the same seed and input.
#include <deque>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/draw_list.h"

namespace sk {

class HeadlessFrontEnd {
public:
    // dt: seconds per frame (1/60 by default: exact enough for game timings, and the
    // engine's waits resume on the first frame at which they have elapsed).
    explicit HeadlessFrontEnd(Engine& engine, float dt = 1.0f / 60.0f);

    // Input for coming frames, one InputFrame per frame in order.
    void Queue(InputFrame frame) { queued_.push_back(std::move(frame)); }
    // Taps (press this frame, release next) at a screen point.
    void QueueTap(Vec2 p, int finger = 0);
    // A drag from a to b over `frames` frames.
    void QueueDrag(Vec2 a, Vec2 b, int frames, int finger = 0);

    // Runs one frame with the next queued input (or none) and keeps its draw list.
    void Frame();
    // Runs frames until `stop` says so or `maxFrames` have run; returns frames run.
    int64_t RunUntil(const std::function<bool()>& stop, int64_t maxFrames);
    void RunFrames(int64_t n);
    void RunSeconds(float seconds);

    [[nodiscard]] const DrawList& drawList() const { return drawList_; }
    [[nodiscard]] float frameTime() const { return dt_; }
    [[nodiscard]] bool hasQueuedInput() const { return !queued_.empty(); }
    // Set to rasterise the last draw list to a PNG (the software renderer is the SDL one).
    std::function<bool(const DrawList&, const std::string& path)> rasterizer;
    [[nodiscard]] bool Screenshot(const std::string& path) const;

private:
    Engine& engine_;
    float dt_;
    std::deque<InputFrame> queued_;
    DrawList drawList_;
};

}  // namespace sk

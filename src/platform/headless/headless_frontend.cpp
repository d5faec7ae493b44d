/*
 * Plays scripted input into an engine at a fixed frame time and keeps the last frame's draw list.
 * The queue helpers append whole frames and each frame run takes one from the front, so gestures
 * queued in turn play one after the other. The other run calls all come down to RunUntil.
 */
#include "platform/headless/headless_frontend.h"

#include "platform/core/log.h"

namespace sk {

HeadlessFrontEnd::HeadlessFrontEnd(Engine& engine, float dt) : engine_(engine), dt_(dt) {}

void HeadlessFrontEnd::QueueTap(Vec2 p, int finger) {
    InputFrame down;
    down.touches.push_back({finger, p, p, {}, TouchPhase::Began});
    InputFrame up;
    up.touches.push_back({finger, p, p, {}, TouchPhase::Ended});
    Queue(std::move(down));
    Queue(std::move(up));
}

void HeadlessFrontEnd::QueueDrag(Vec2 a, Vec2 b, int frames, int finger) {
    if (frames < 1) frames = 1;
    InputFrame down;
    down.touches.push_back({finger, a, a, {}, TouchPhase::Began});
    Queue(std::move(down));
    Vec2 prev = a;
    for (int i = 1; i <= frames; ++i) {
        // From x 0 to 100 over 4 frames the moves land on 25, 50, 75 and 100; with press and
        // release the drag fills 6 frames.
        Vec2 p = Vec2::Lerp(a, b, static_cast<float>(i) / static_cast<float>(frames));
        InputFrame f;
        f.touches.push_back({finger, p, p, p - prev, TouchPhase::Moved});
        Queue(std::move(f));
        prev = p;
    }
    InputFrame up;
    up.touches.push_back({finger, b, b, {}, TouchPhase::Ended});
    Queue(std::move(up));
}

void HeadlessFrontEnd::Frame() {
    InputFrame in;
    if (!queued_.empty()) {
        in = std::move(queued_.front());
        queued_.pop_front();
    }
    engine_.Step(dt_, in);
    engine_.BuildDrawList(drawList_);
}

int64_t HeadlessFrontEnd::RunUntil(const std::function<bool()>& stop, int64_t maxFrames) {
    int64_t n = 0;
    // Tested before each frame, so a condition that already holds runs none; an empty function is
    // skipped, as calling it would throw.
    while (n < maxFrames && !(stop && stop()) && !engine_.quitRequested()) {
        Frame();
        ++n;
    }
    return n;
}

void HeadlessFrontEnd::RunFrames(int64_t n) { RunUntil({}, n); }

void HeadlessFrontEnd::RunSeconds(float seconds) {
    // The half rounds to the nearest frame: 0.33 s at 1/60 s is 19.8 frames, run as 20.
    RunFrames(static_cast<int64_t>(seconds / dt_ + 0.5f));
}

bool HeadlessFrontEnd::Screenshot(const std::string& path) const {
    if (!rasterizer) {
        LogError("screenshot: no software renderer available");
        return false;
    }
    return rasterizer(drawList_, path);
}

}  // namespace sk

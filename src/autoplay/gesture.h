#pragma once
// Finger gestures as the touch frames a front end would report, one frame per entry, in
// screen pixels. The player plays them back one frame at a time.
#include <deque>
#include <vector>

#include "platform/input/pointer.h"


using TouchFrame = std::vector<sk::Touch>;

class AutoGesture {
public:
    // Press, hold `holdFrames` frames without moving, release where it was pressed.
    static AutoGesture Tap(sk::Vec2 at, int finger, int holdFrames = 2);
    // One finger from `from` to `to` in `frames` even moves, then lifted at `to`.
    static AutoGesture Drag(sk::Vec2 from, sk::Vec2 to, int frames, int finger);
    // Two fingers on a horizontal line through `centre`, spread from `startGap` to `endGap`
    // pixels apart in `frames` moves; both lift in the same frame, so the release still
    // sees two touches.
    static AutoGesture Pinch(sk::Vec2 centre, float startGap, float endGap, int frames, int firstFinger);

    // This gesture, then `next` (a double tap is a tap then a tap).
    AutoGesture& Then(AutoGesture next) {
        for (TouchFrame& f : next.frames_) frames_.push_back(std::move(f));
        return *this;
    }

    [[nodiscard]] bool empty() const { return frames_.empty(); }
    // The next frame's touches; the gesture shrinks by one frame.
    [[nodiscard]] TouchFrame Pop();

private:
    void Push(TouchFrame f) { frames_.push_back(std::move(f)); }
    std::deque<TouchFrame> frames_;
};


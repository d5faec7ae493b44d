/*
 * Builds taps, drags and pinches as queues of touch frames and hands them out one at a time. Each
 * builder pushes a Began frame, then its holding or moving frames, then an Ended frame, so a tap
 * held for 2 frames is 4 entries long. Pop takes from the front until the queue is empty.
 */
#include "autoplay/gesture.h"

#include <algorithm>

namespace {

sk::Touch MakeTouch(int finger, sk::Vec2 p, sk::Vec2 delta, sk::TouchPhase phase) {
    sk::Touch t;
    t.fingerId = finger;
    t.position = p;
    t.rawPosition = p;
    t.deltaPosition = delta;
    t.phase = phase;
    return t;
}

}  // namespace

AutoGesture AutoGesture::Tap(sk::Vec2 at, int finger, int holdFrames) {
    AutoGesture g;
    g.Push({MakeTouch(finger, at, {0, 0}, sk::TouchPhase::Began)});
    for (int i = 0; i < holdFrames; ++i) g.Push({MakeTouch(finger, at, {0, 0}, sk::TouchPhase::Stationary)});
    g.Push({MakeTouch(finger, at, {0, 0}, sk::TouchPhase::Ended)});
    return g;
}

AutoGesture AutoGesture::Drag(sk::Vec2 from, sk::Vec2 to, int frames, int finger) {
    AutoGesture g;
    // A count of zero or less becomes one move, which keeps the division below defined.
    frames = std::max(frames, 1);
    g.Push({MakeTouch(finger, from, {0, 0}, sk::TouchPhase::Began)});
    sk::Vec2 prev = from;
    for (int i = 1; i <= frames; ++i) {
        // Worked out from the start point each time, so rounding does not add up: 0 to 100 in 4
        // frames gives 25, 50, 75 and 100.
        sk::Vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames));
        g.Push({MakeTouch(finger, p, p - prev, sk::TouchPhase::Moved)});
        prev = p;
    }
    g.Push({MakeTouch(finger, to, {0, 0}, sk::TouchPhase::Ended)});
    return g;
}

AutoGesture AutoGesture::Pinch(sk::Vec2 centre, float startGap, float endGap, int frames, int firstFinger) {
    AutoGesture g;
    frames = std::max(frames, 1);
    auto pair = [&](float gap, sk::Vec2 delta, sk::TouchPhase phase) {
        sk::Vec2 half{gap * 0.5f, 0};
        return TouchFrame{MakeTouch(firstFinger, centre - half, -delta, phase),
                          MakeTouch(firstFinger + 1, centre + half, delta, phase)};
    };
    g.Push(pair(startGap, {0, 0}, sk::TouchPhase::Began));
    float prev = startGap;
    for (int i = 1; i <= frames; ++i) {
        float gap = startGap + (endGap - startGap) * (static_cast<float>(i) / static_cast<float>(frames));
        // Each finger takes half of the change in the gap, in opposite directions.
        g.Push(pair(gap, {(gap - prev) * 0.5f, 0}, sk::TouchPhase::Moved));
        prev = gap;
    }
    g.Push(pair(endGap, {0, 0}, sk::TouchPhase::Ended));
    return g;
}

TouchFrame AutoGesture::Pop() {
    // front() on an empty deque is undefined, so a finished gesture yields a frame without
    // touches.
    if (frames_.empty()) return {};
    TouchFrame f = std::move(frames_.front());
    frames_.pop_front();
    return f;
}


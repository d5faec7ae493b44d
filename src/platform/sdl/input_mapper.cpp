/*
 * Turns SDL mouse, wheel, touch, trackpad and key events into one InputFrame of touches, text and
 * key flags. SetView sets the mapping from window to view, Handle takes events as they arrive, and
 * Finish closes the frame, stepping the pinch first and then reporting the fingers. Wheel and
 * trackpad zoom gather in pendingSpread_, which StepPinch plays out as two made-up fingers. A
 * finger is reported as Began first and removed only once its Ended has gone out.
 */
#include "platform/sdl/input_mapper.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace sk::sdl {

void InputMapper::SetView(float x, float y, float w, float h, Vec2 viewPixels, Vec2 windowSize) {
    vx_ = x;
    vy_ = y;
    // At least 1, since ToView divides by both sizes.
    vw_ = std::max(1.0f, w);
    vh_ = std::max(1.0f, h);
    viewPixels_ = viewPixels;
    windowSize_ = windowSize;
}

// Scales to view pixels and flips y, so that it grows upwards. With a view 600 high at vy_ 0 and
// 1200 view pixels, a window y of 150 becomes 1200 - 300 = 900.
Vec2 InputMapper::ToView(float wx, float wy) const {
    return {(wx - vx_) * viewPixels_.x / vw_, viewPixels_.y - (wy - vy_) * viewPixels_.y / vh_};
}

InputMapper::Finger* InputMapper::Find(int64_t source) {
    // Ended fingers are passed over, so a source can press again while its earlier release still
    // waits to be reported.
    for (auto& f : fingers_)
        if (f.source == source && !f.ended) return &f;
    return nullptr;
}

// Gives the lowest id from 1 up, as 0 is the mouse: with 1 and 3 taken, it returns 2. A released
// finger holds its id until Finish removes it.
int InputMapper::FreeTouchId() const {
    for (int id = 1;; ++id) {
        bool used = std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
        if (!used) return id;
    }
}

void InputMapper::Press(int64_t source, int id, Vec2 pos) {
    if (Find(source)) return;
    fingers_.push_back({source, id, pos, pos});
}

void InputMapper::Release(int64_t source, Vec2 pos) {
    if (Finger* f = Find(source)) {
        f->pos = pos;
        f->ended = true;
    }
}

void InputMapper::Move(int64_t source, Vec2 pos) {
    if (Finger* f = Find(source)) f->pos = pos;
}

void InputMapper::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL can also send touches as mouse events; taking those too would count one finger
        // twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        cursor_ = ToView(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN) Press(kMouse, 0, cursor_);
        else Release(kMouse, cursor_);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        cursor_ = ToView(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        Move(kMouse, cursor_);
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        pendingSpread_ += notches * kSpreadPerNotch;
        break;
    }
    case SDL_MULTIGESTURE: {
        // A touch screen's own fingers already pinch; this is for trackpads.
        bool screenFingers = std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.source >= 0; });
        if (!screenFingers) pendingSpread_ += e.mgesture.dDist * kSpreadPerPinch;
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Fingers on a trackpad do not point at a place in the window, so they must not become
        // touches.
        if (SDL_GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE ||
            SDL_GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE)
            break;
        // Keep SDL's id non-negative so that it never meets the mouse and pinch sources.
        const int64_t source = e.tfinger.fingerId & 0x7FFFFFFFFFFFFFFF;
        // SDL gives finger positions as fractions of the window, hence the scaling before ToView.
        Vec2 p = ToView(e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y);
        if (e.type == SDL_FINGERDOWN) Press(source, FreeTouchId(), p);
        else if (e.type == SDL_FINGERUP) Release(source, p);
        else Move(source, p);
        break;
    }
    case SDL_TEXTINPUT:
        frame_.typedText += e.text.text;
        break;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE: ++frame_.backspaces; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: frame_.submit = true; break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: frame_.backKey = true; break;
        default: break;
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) frame_.focusLost = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) frame_.focusGained = true;
        break;
    default: break;
    }
}

void InputMapper::StepPinch(uint32_t nowMs) {
    Finger* a = Find(kPinchA);
    Finger* b = Find(kPinchB);
    if (pinchActive_ && (!a || !b)) pinchActive_ = false;  // lifted last frame
    if (pinchActive_ && liftPinch_) {
        // Out of room last frame: lift without moving (the game reads only Moved fingers).
        a->ended = b->ended = true;
        liftPinch_ = false;
        return;
    }
    if (std::fabs(pendingSpread_) > 1e-3f) {
        lastPinchMs_ = nowMs;
        if (!pinchActive_) {
            // This frame only puts the fingers down: the game takes their distance as the start.
            pinchActive_ = true;
            spread_ = kStartSpread;
            pinchCenter_ = cursor_;
            // Press may move fingers_ in memory, so a and b must not be used after this.
            Press(kPinchA, kPinchFingerA, pinchCenter_ - Vec2{spread_ * 0.5f, 0});
            Press(kPinchB, kPinchFingerB, pinchCenter_ + Vec2{spread_ * 0.5f, 0});
            return;
        }
        if (!a->reportedBegan) return;
        float target = std::clamp(spread_ + pendingSpread_, kMinSpread, kMaxSpread);
        // Keeps what did not fit. From spread 100 with 60 pending and a limit of 130, the fingers
        // move to 130 and 30 stays for the next pinch.
        pendingSpread_ -= target - spread_;
        spread_ = target;
        a->pos = pinchCenter_ - Vec2{spread_ * 0.5f, 0};
        b->pos = pinchCenter_ + Vec2{spread_ * 0.5f, 0};
        // Out of room: the rest goes to a new pinch after these fingers lift.
        liftPinch_ = std::fabs(pendingSpread_) > 1e-3f;
        return;
    }
    if (pinchActive_ && a && b && a->reportedBegan && nowMs - lastPinchMs_ > kIdleMs) a->ended = b->ended = true;
}

void InputMapper::Finish(uint32_t nowMs, InputFrame& out) {
    StepPinch(nowMs);
    out = std::move(frame_);
    // A moved-from frame has no dependable content, so the next one starts from a fresh value.
    frame_ = InputFrame{};
    out.touches.clear();
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        t.rawPosition = f.pos;
        if (!f.reportedBegan) {
            // Reported as Began even if it was already released: the release comes next frame.
            t.phase = TouchPhase::Began;
            // Uses the place of the press, not the latest one. A press at x 10 that moves to 25
            // within the frame begins at 10, and the next frame reports a delta of 15.
            t.position = t.rawPosition = f.reported;
            f.reportedBegan = true;
            out.touches.push_back(t);
            continue;
        }
        t.deltaPosition = f.pos - f.reported;
        t.phase = f.ended ? TouchPhase::Ended : (t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved);
        f.reported = f.pos;
        // Set only once Ended is reported, so a quick tap that still owes its Began survives the
        // erase below.
        f.gone = f.ended;
        out.touches.push_back(t);
    }
    std::erase_if(fingers_, [](const Finger& f) { return f.gone; });
}

}  // namespace sk::sdl

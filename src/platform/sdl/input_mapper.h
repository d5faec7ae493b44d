#pragma once
// Turns SDL events into the engine's InputFrame. The window owns one and, each frame,
// calls SetView (where the game view lies), Handle for every event, then Finish.
//
// - The left mouse button is finger 0 (press Began, motion Moved, release Ended).
// - Touch-screen fingers are touches with ids from 1 up, in game-view pixels; the mouse
//   events SDL makes up from them are ignored. Trackpad fingers (indirect touch devices)
//   are not touches: their pinch arrives as SDL_MULTIGESTURE.
// - The wheel and a trackpad pinch become two synthetic fingers (ids 100 and 101) about the
//   cursor, set side by side kStartSpread pixels apart, that spread apart (zoom in) or
//   close (zoom out) over the following frames and lift once the input has been idle
//   kIdleMs. One wheel notch is kSpreadPerNotch = 50 px of spread; a trackpad pinch
//   moves kSpreadPerPinch = 1000 px per unit of SDL's normalised finger distance. The
//   game's pinch zoom adds 0.002 scale per pixel of spread, so ten notches (a large flick
//   of the wheel, 500 px) raise the zoom by 1. When the spread would leave
//   [kMinSpread, kMaxSpread] the fingers lift on the next frame and a new pinch begins.
//   A press or release is never reported in the same frame as its counterpart: a click
//   within one frame reports Began now and Ended on the next frame.
// - Typed text, Backspace, Enter (submit), Escape and the Android back key (backKey),
//   and window focus lost and gained.
#include <cstdint>
#include <vector>

#include "platform/input/pointer.h"

union SDL_Event;

namespace sk::sdl {

class InputMapper {
public:
    static constexpr float kSpreadPerNotch = 50;
    static constexpr float kSpreadPerPinch = 1000;
    static constexpr float kStartSpread = 200;
    static constexpr float kMinSpread = 20;
    static constexpr float kMaxSpread = 2000;
    static constexpr uint32_t kIdleMs = 120;
    static constexpr int kPinchFingerA = 100;
    static constexpr int kPinchFingerB = 101;

    // The game view's rectangle in window coordinates (those of mouse events) and the
    // size of the window in those coordinates (touch events are normalised to it).
    void SetView(float x, float y, float w, float h, Vec2 viewPixels, Vec2 windowSize);
    void Handle(const SDL_Event& e);
    // Writes this frame's input (replacing `out`). nowMs: SDL_GetTicks.
    void Finish(uint32_t nowMs, InputFrame& out);

    // Game-view pixels (y up) of a point in window coordinates.
    [[nodiscard]] Vec2 ToView(float wx, float wy) const;

private:
    struct Finger {
        int64_t source;  // kMouse, kPinch*, or SDL's finger id
        int id;
        Vec2 pos;
        Vec2 reported;
        bool reportedBegan = false;
        bool ended = false;
        bool gone = false;  // its end has been reported
    };
    static constexpr int64_t kMouse = -1;
    static constexpr int64_t kPinchA = -2;
    static constexpr int64_t kPinchB = -3;

    Finger* Find(int64_t source);
    void Press(int64_t source, int id, Vec2 pos);
    void Release(int64_t source, Vec2 pos);
    void Move(int64_t source, Vec2 pos);
    [[nodiscard]] int FreeTouchId() const;
    void StepPinch(uint32_t nowMs);

    float vx_ = 0, vy_ = 0, vw_ = 1, vh_ = 1;
    Vec2 viewPixels_{1, 1};
    Vec2 windowSize_{1, 1};
    Vec2 cursor_;  // view pixels
    std::vector<Finger> fingers_;

    float pendingSpread_ = 0;  // pixels asked by the wheel or trackpad, not yet applied
    bool pinchActive_ = false;
    bool liftPinch_ = false;
    float spread_ = 0;
    Vec2 pinchCenter_;
    uint32_t lastPinchMs_ = 0;

    InputFrame frame_;  // text, keys and focus gathered since the last Finish
};

}  // namespace sk::sdl

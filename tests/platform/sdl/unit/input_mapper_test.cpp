/*
 * Feeds made-up SDL mouse events to an InputMapper and checks the touches it reports frame by
 * frame. The left button acts as one finger, and the wheel as two fingers pinching about the
 * cursor. The mapper keeps state between frames, so the tests are sequences in which each Frame
 * call builds on the ones before it. Time comes from the fixture's own counter, which makes the
 * idle timeout of a pinch exact and free of real waiting.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/input_mapper.h"

using namespace sk;
using sk::sdl::InputMapper;

namespace {

// A 1000 x 960 window with the 540 x 960 game view centred in it (230 px bars).
struct MapperFixture : ::testing::Test {
    InputMapper mapper;
    // Milliseconds, moved on by Frame alone.
    uint32_t now = 1000;
    void SetUp() override { mapper.SetView(230, 0, 540, 960, {540, 960}, {1000, 960}); }

    // Runs one frame the way the mapper expects it: first the events, then Finish with the new
    // time, which fills in the touches. An empty event list is a frame in which nothing happened.
    InputFrame Frame(std::vector<SDL_Event> events, uint32_t advanceMs = 8) {
        for (auto& e : events) mapper.Handle(e);
        InputFrame f;
        now += advanceMs;
        mapper.Finish(now, f);
        return f;
    }
    static SDL_Event Button(bool down, int x, int y) {
        // Zeroed first, so fields not set here hold 0. In a wheel event that means the normal,
        // unflipped direction.
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event Wheel(float notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = notches;
        // The whole-number field drops any fraction, so 0.5 would give 0 here and stay 0.5 in
        // preciseY.
        e.wheel.y = static_cast<int>(notches);
        return e;
    }
};

// Needs two touches in the frame; callers check the count first.
float Spread(const InputFrame& f) { return Vec2::Distance(f.touches[0].position, f.touches[1].position); }

TEST_F(MapperFixture, MouseIsFingerZeroInViewPixelsWithYUp) {
    InputFrame press = Frame({Button(true, 230, 0)});
    ASSERT_EQ(press.touches.size(), 1u);
    EXPECT_EQ(press.touches[0].fingerId, 0);
    EXPECT_EQ(press.touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(press.touches[0].position, (Vec2{0, 960}));  // the view's upper-left corner

    InputFrame still = Frame({});
    EXPECT_EQ(still.touches.at(0).phase, TouchPhase::Stationary);

    InputFrame move = Frame({Motion(500, 480)});
    EXPECT_EQ(move.touches.at(0).phase, TouchPhase::Moved);
    // One window pixel is one view pixel here: x is 500 - 230 = 270 and y is 960 - 480 = 480. The
    // delta runs from the press at (0, 960).
    EXPECT_EQ(move.touches[0].position, (Vec2{270, 480}));
    EXPECT_EQ(move.touches[0].deltaPosition, (Vec2{270, -480}));

    InputFrame up = Frame({Button(false, 500, 480)});
    EXPECT_EQ(up.touches.at(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Frame({}).touches.empty());
}

// A frame reports one phase per finger, so a press and release that arrive together are spread
// over two frames: Began now, Ended in the next.
TEST_F(MapperFixture, ClickInsideOneFrameIsNotLost) {
    InputFrame first = Frame({Button(true, 400, 300), Button(false, 400, 300)});
    ASSERT_EQ(first.touches.size(), 1u);
    EXPECT_EQ(first.touches[0].phase, TouchPhase::Began);
    InputFrame second = Frame({});
    ASSERT_EQ(second.touches.size(), 1u);
    EXPECT_EQ(second.touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Frame({}).touches.empty());
}

// The game zooms by 0.002 per pixel of spread between two fingers; the wheel must feed it
// as a pinch that starts one frame, spreads the next, and lifts when the wheel rests.
TEST_F(MapperFixture, WheelBecomesAPinchAboutTheCursor) {
    struct Case {
        float notches;
        float expectedSpread;  // after the fingers went down at kStartSpread
    };
    // A notch is worth 50 px of spread: 3 notches open the pinch by 150, and -2 close it by 100.
    const Case cases[] = {{3, InputMapper::kStartSpread + 150}, {-2, InputMapper::kStartSpread - 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        // Places the cursor at (270, 480) in the view. No button is down, so this puts no finger
        // there.
        Frame({Motion(500, 480)});
        InputFrame down = Frame({Wheel(c.notches)});
        ASSERT_EQ(down.touches.size(), 2u);
        EXPECT_EQ(down.touches[0].phase, TouchPhase::Began);
        EXPECT_EQ(down.touches[1].phase, TouchPhase::Began);
        // The fingers land at the starting spread; the wheel's movement follows in the next frame,
        // where it can show as a delta.
        EXPECT_FLOAT_EQ(Spread(down), InputMapper::kStartSpread);
        Vec2 mid = (down.touches[0].position + down.touches[1].position) * 0.5f;
        EXPECT_EQ(mid, (Vec2{270, 480}));

        InputFrame spread = Frame({});
        ASSERT_EQ(spread.touches.size(), 2u);
        EXPECT_EQ(spread.touches[0].phase, TouchPhase::Moved);
        EXPECT_FLOAT_EQ(Spread(spread), c.expectedSpread);

        // Half the idle time keeps the fingers down. The full idle time added by the next frame
        // takes the rest past the limit, and they lift.
        InputFrame resting = Frame({}, InputMapper::kIdleMs / 2);
        ASSERT_EQ(resting.touches.size(), 2u);
        EXPECT_EQ(resting.touches[0].phase, TouchPhase::Stationary);
        InputFrame lifted = Frame({}, InputMapper::kIdleMs);
        ASSERT_EQ(lifted.touches.size(), 2u);
        EXPECT_EQ(lifted.touches[0].phase, TouchPhase::Ended);
        // The mapper is shared by the cases, so the pinch must be gone before the next one starts.
        EXPECT_TRUE(Frame({}).touches.empty());
    }
}

TEST_F(MapperFixture, LongZoomOutRestartsThePinchAndLosesNoSpread) {
    Frame({Motion(500, 480)});
    // The result can be dropped: in this frame the fingers go down and have not moved yet.
    Frame({Wheel(-10)});  // 500 px of closing, more than one pinch has room for
    float closed = 0;
    for (int i = 0; i < 40; ++i) {
        InputFrame f = Frame({});
        // Between two pinches there are frames without two fingers, which add nothing to the sum.
        if (f.touches.size() != 2) continue;
        ASSERT_GE(Spread(f), InputMapper::kMinSpread - 0.01f);
        // The fingers move evenly towards the cursor, so the spread changes by twice one finger's
        // step. Finger 0 moves right when closing: a step of 25 px adds -50, and the total should
        // reach -500. Began and Ended frames are left out, so putting the fingers back at the
        // start does not count as opening.
        if (f.touches[0].phase == TouchPhase::Moved) closed += -f.touches[0].deltaPosition.x * 2;
    }
    EXPECT_NEAR(closed, -10 * InputMapper::kSpreadPerNotch, 0.5f);
}

}  // namespace

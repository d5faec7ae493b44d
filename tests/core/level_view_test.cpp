// Pan, zoom and tap recognition of the level picture; the hint's glide.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/item.h"
#include "core/level_move_controller.h"
#include "game_fixture/fixture.h"

using coretest::Game;

namespace {
// Dereferences the picture's controller unchecked, so a level must be loaded first. OwnMin and
// OwnMax read the picture's corner markers in screen pixels.
LevelMoveController& Mover(Game& g) { return *g.gm().Picture()->GetComponent<LevelMoveController>(); }
sk::Vec2 OwnMin(Game& g) { return Mover(g).bottomLeft->position().xy(); }
sk::Vec2 OwnMax(Game& g) { return Mover(g).topRight->position().xy(); }
// Passes p twice and a zero vector, so a test tells of movement just by giving a new p under the
// same id.
sk::Touch T(int id, sk::Vec2 p, sk::TouchPhase phase) { return {id, p, p, {0, 0}, phase}; }
}  // namespace

// The point is empty picture, where a recognised tap counts as a click even though it finds
// nothing; clickCount therefore tells a tap from a drag. Each case needs its own game to start
// from a count of 0. The limit of five pixels is inclusive.
TEST(LevelView, AReleaseWithinFivePixelsIsATapSixIsNot) {
    struct Case {
        float offset;
        bool tap;
    };
    for (const Case c : {Case{5, true}, Case{6, false}, Case{0, true}}) {
        Game g;
        ASSERT_TRUE(g.Load(1));
        g.Tap({700, 850}, {700, 850 + c.offset});
        EXPECT_EQ(g.gm().clickCount, c.tap ? 1 : 0) << c.offset;
    }
}

TEST(LevelView, APressDuringWhichAZoomWasAppliedIsNeverATap) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    const sk::Vec2 a{700, 850}, b{900, 850}, b2{1000, 850};
    // Finger 0 stays on one spot from press to release, so by distance alone it would be a tap.
    // The spread grows from 200 to 300 px, and the zoom this causes is what rules the tap out.
    g.StepInput({T(0, a, sk::TouchPhase::Began), T(1, b, sk::TouchPhase::Began)});
    g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Moved)});
    g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Stationary)});
    EXPECT_NEAR(g.gm().Picture()->localScale.x, 1.2f, 1e-5);  // 100 px of spread: +0.2
    g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Ended)});
    g.StepInput({T(0, a, sk::TouchPhase::Ended)});
    EXPECT_EQ(g.gm().clickCount, 0);
    EXPECT_EQ(g.gm().HP, 5);
}

TEST(LevelView, ZoomAboveTheMaximumIsDroppedBelowTheMinimumClamped) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    struct Case {
        float ask, expect;
    };
    // The cases run in order on one picture, so a dropped request leaves the scale of the case
    // before: 2.6 keeps 1.0, and 3.0 keeps the 2.5 just set. 0.3 is not dropped but raised to 0.5.
    for (const Case c : {Case{2.6f, 1.0f}, Case{2.5f, 2.5f}, Case{3.0f, 2.5f}, Case{0.3f, 0.5f}, Case{1.7f, 1.7f}}) {
        Mover(g).Scroll({540, 1000}, c.ask);
        EXPECT_FLOAT_EQ(g.gm().Picture()->localScale.x, c.expect) << c.ask;
    }
}

TEST(LevelView, LongDragsLeaveTheEdgesExactlyAligned) {
    struct Case {
        sk::Vec2 step;
        int axis;      // 0 x, 1 y
        bool minEdge;  // the picture's lower-left marker against the view's, else upper-right
        float limit;   // the view's limit on that axis
    };
    const Case cases[] = {
        {{100, 0}, 0, true, 0},
        {{-100, 0}, 0, false, 1080},
        {{0, 100}, 1, true, 300},
        {{0, -100}, 1, false, 1700},
    };
    for (const Case& c : cases) {
        Game g;
        ASSERT_TRUE(g.Load(1));
        // At scale 1 the picture is 1400 high and just fills the view from 300 to 1700. At 1.5 it
        // is 3600 x 2100, so it can move on both axes, and 40 steps of 100 px are more than enough
        // to reach any edge.
        Mover(g).Scroll({540, 1000}, 1.5f);
        g.Drag({600, 1000}, c.step, 40);
        const sk::Vec2 edge = c.minEdge ? OwnMin(g) : OwnMax(g);
        EXPECT_NEAR(c.axis == 0 ? edge.x : edge.y, c.limit, 1e-3) << c.step.x << "," << c.step.y;
    }
}

// At 0.9 the picture is 900 wide and cannot touch both sides of the view. Its right edge goes to
// 1080, which leaves the gap of 180 on the left.
TEST(LevelView, AfterAZoomANarrowPictureAlignsRight) {
    Game g;
    ASSERT_TRUE(g.Load(5));  // 1000 wide in a 1080 wide view
    Mover(g).Scroll({300, 1000}, 0.9f);
    EXPECT_NEAR(OwnMax(g).x, 1080, 1e-3);
}

TEST(LevelView, TwoFingerDragsMoveNothingNorDoesTheRestOfThatDrag) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    const sk::Vec3 start = g.gm().Picture()->position();
    sk::Vec2 a{600, 900}, b{800, 900};
    g.StepInput({T(0, a, sk::TouchPhase::Began), T(1, b, sk::TouchPhase::Began)});
    // Both fingers move alike, so their spread stays 200 px and no zoom hides a pan.
    for (int i = 0; i < 3; ++i) {
        a += {40, 0};
        b += {40, 0};
        g.StepInput({T(0, a, sk::TouchPhase::Moved), T(1, b, sk::TouchPhase::Moved)});
    }
    // Finger 1 lifts while finger 0 stays down; the moves that follow still belong to the
    // two-finger drag and must not start a pan.
    g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b, sk::TouchPhase::Ended)});
    for (int i = 0; i < 3; ++i) {
        a += {40, 0};
        g.StepInput({T(0, a, sk::TouchPhase::Moved)});
    }
    g.StepInput({T(0, a, sk::TouchPhase::Ended)});
    g.Step();
    EXPECT_EQ(g.gm().Picture()->position(), start);
}

TEST(LevelView, NothingMovesOnceTheLevelIsLost) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    // Zooming before the loss gives the picture room to move, and 2.0 is within the zoom range, so
    // the loss is the one thing that can hold both back.
    Mover(g).Scroll({540, 1000}, 1.5f);
    g.gm().Lose();
    const sk::Vec3 start = g.gm().Picture()->position();
    g.Drag({600, 1000}, {50, 0}, 5);
    Mover(g).Scroll({540, 1000}, 2.0f);
    EXPECT_EQ(g.gm().Picture()->position(), start);
    EXPECT_FLOAT_EQ(g.gm().Picture()->localScale.x, 1.5f);
}

TEST(LevelView, TheHintGlideEndsAtLeastNinetyNinePointNinePercentOfTheWay) {
    for (float from : {1.0f, 0.5f, 2.0f}) {
        Game g;
        ASSERT_TRUE(g.Load(1));
        Mover(g).Scroll({540, 1000}, from);
        g.gm().FindItem(true);
        EXPECT_TRUE(g.FindItem(1, 1)->isTarget);
        g.Step(40);
        const float scale = g.gm().Picture()->localScale.x;
        // The glide heads for the largest zoom, 2.5, and may stop just short of it: from 1.0 at
        // least 2.4985, from 0.5 at least 2.498. It must not pass 2.5.
        EXPECT_GE(scale, from + 0.999f * (2.5f - from)) << from;
        EXPECT_LE(scale, 2.5f);
        EXPECT_EQ(g.gm().magUseCount, 1);
        // The circle is loaded apart from the glide, so it may need more pumping after the picture
        // has arrived.
        g.PumpUntil([&] { return g.FindItem(1, 1)->targetIcon.get() != nullptr; });
        ASSERT_NE(g.FindItem(1, 1)->targetIcon.get(), nullptr);
        EXPECT_EQ(g.FindItem(1, 1)->targetIcon->tag, "circle");
    }
}

TEST(LevelView, ATargetCircleArrivingAfterItsItemWasFoundIsDropped) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    g.gm().FindItem(false);  // marks (1,1); the circle is still loading
    g.Tap(g.ItemScreen(1, 1));
    ASSERT_TRUE(g.FindItem(1, 1)->isCollected);
    // No event marks a dropped circle, so the predicate simply counts 100 pumps to give the
    // pending load time to finish.
    int pumps = 0;
    (void)g.PumpUntil([&] { return ++pumps > 100; });
    g.Step();
    // The whole scene is searched by tag, since a late circle could hang in it without the item's
    // targetIcon pointing to it.
    std::vector<sk::Node*> circles;
    g.engine.scenes.GetScene("GameScene")->root().FindWithTag("circle", circles);
    EXPECT_TRUE(circles.empty());
    EXPECT_EQ(g.FindItem(1, 1)->targetIcon.get(), nullptr);
}

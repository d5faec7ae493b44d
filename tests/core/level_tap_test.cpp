// Tap resolution: hit boxes, their edges, overlaps, listed items only, misses, the tutorial.
#include <gtest/gtest.h>

#include "core/error_tip.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "core/tutorial.h"
#include "game_fixture/fixture.h"
#include "telemetry/ls_event_manager.h"

using coretest::Game;

// The box is centred on the node's origin, so x and y are minus half the final size. Each side is
// widened by itself: 40 x 60 grows on both sides to 150, 300 x 80 in height alone, and 151 is
// kept, giving the half value -75.5.
TEST(ItemHitBox, ShortSidesWidenTo150AboutTheCentre) {
    struct Case {
        sk::Vec2 size;
        sk::Rect box;
    };
    const Case cases[] = {
        {{40, 60}, {-75, -75, 150, 150}},
        {{300, 80}, {-150, -75, 300, 150}},
        {{150, 151}, {-75, -75.5f, 150, 151}},
    };
    for (const Case& c : cases) {
        sk::Node n;
        n.sizeDelta = c.size;
        Item* item = n.AddComponent<Item>();
        EXPECT_EQ(item->GetRect(), c.box) << c.size.x << " x " << c.size.y;
    }
}

// Item (1,1) is at (240, 700) on screen and its box spans [165, 315) x [625, 775).
TEST(TapResolution, LeftAndBottomEdgesHitRightAndTopEdgesMiss) {
    // The hit test is half-open: a point on the left or bottom edge is inside, one on the right or
    // top edge is outside.
    Game g;
    ASSERT_TRUE(g.Load(1));
    struct Case {
        sk::Vec2 at;
        int group, index;
        bool hit;
    };
    const Case cases[] = {
        {{915, 700}, 1, 3, false},  // right edge of (1,3)
        {{840, 775}, 1, 3, false},  // top edge of (1,3)
        {{165, 700}, 1, 1, true},   // left edge of (1,1)
        {{540, 625}, 1, 2, true},   // bottom edge of (1,2)
    };
    // The cases share one level, so hearts carry over from one to the next: the two misses on
    // (1,3) take 5 to 3, and the two hits leave it at 3.
    int hp = 5;
    for (const Case& c : cases) {
        g.Tap(c.at);
        g.Step(2);
        if (!c.hit) --hp;
        EXPECT_EQ(g.FindItem(c.group, c.index)->isCollected, c.hit) << c.at.x << "," << c.at.y;
        EXPECT_EQ(g.gm().HP, hp) << c.at.x << "," << c.at.y;
    }
    // Hits and misses both count as clicks, hence four for four taps.
    EXPECT_EQ(g.gm().clickCount, 4);
}

// A found item no longer takes taps, so the second tap at the same point passes (1,1) and reaches
// (1,2). Both taps find something, so no heart is lost.
TEST(TapResolution, OverlappingBoxesGoToTheLowerGroupThenTheLowerIndex) {
    Game g;
    ASSERT_TRUE(g.Load(6));  // (2,1), (1,2) and (1,1) share the centre; all three are listed
    const sk::Vec2 centre{540, 1000};
    g.Tap(centre);
    g.Step(2);
    EXPECT_TRUE(g.FindItem(1, 1)->isCollected);
    EXPECT_FALSE(g.FindItem(1, 2)->isCollected);
    g.Tap(centre);
    g.Step(2);
    EXPECT_TRUE(g.FindItem(1, 2)->isCollected);
    EXPECT_FALSE(g.FindItem(2, 1)->isCollected);
    EXPECT_EQ(g.gm().HP, 5);
}

TEST(TapResolution, AnUnlistedItemIsAMissWithMarkerSoundPulseAndRecord) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    g.AddTelemetry();
    g.Step();
    // The point lies on a real item of group 2 while group 1 is being played, so a hit box alone
    // is not enough for a find.
    const sk::Vec2 unlisted = g.ItemScreen(2, 1);
    g.Tap(unlisted);
    EXPECT_FALSE(g.FindItem(2, 1)->isCollected);
    EXPECT_EQ(g.gm().HP, 4);
    sk::Node* tip = g.SceneNode("Canvas/LevelRoot/ErrorTip");
    EXPECT_TRUE(tip->activeSelf());
    // The marker is placed at the tapped point itself.
    EXPECT_EQ(tip->position().xy(), unlisted);
    EXPECT_EQ(g.EffectCount("clipError"), 1);
    EXPECT_EQ(g.haptics.heavyPulses, 1);
    EXPECT_EQ(g.gm().clickCount, 1);
    EXPECT_EQ(g.Posts("", "\"ValidItem\":\"00\""), 1);
}

// The tap on empty picture is the first counted one: it posts GameFirstClick, and the item tap
// after it posts no second one. GameItemClick is posted for the miss as well as for the find.
TEST(TapResolution, FirstCountedTapIsRecordedOnceAndResetsTheDragCount) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    g.AddTelemetry();
    g.Step();
    // Three moves of 30 px within one press make one drag, not three.
    g.Drag({600, 1200}, {30, 0}, 3);
    EXPECT_EQ(g.gm().dragCount, 1);
    g.Tap({700, 850});  // empty picture
    g.Tap(g.ItemScreen(1, 1));
    g.Step(2);
    EXPECT_EQ(g.gm().dragCount, 0);
    EXPECT_EQ(g.gm().clickCount, 2);
    EXPECT_EQ(g.Posts("", "GameFirstClick"), 1);
    EXPECT_EQ(g.Posts("", "GameItemClick"), 2);
}

TEST(TapResolution, DuringTheTutorialAMissDoesNothing) {
    Game g(false);  // the first start loads level 1 with the tutorial, without the overlay
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return g.gm().currentLevel == 1 && !g.gm().isLoading; }));
    g.Step(20);
    ASSERT_NE(g.gm().tutorial.get(), nullptr);
    EXPECT_FALSE(g.Logged("Translate:Show()"));
    // This point is on no item; outside the tutorial such a tap costs a heart and counts as a
    // click.
    g.Tap({700, 850});
    g.Step(2);
    EXPECT_EQ(g.gm().HP, 5);
    EXPECT_EQ(g.gm().clickCount, 0);
    EXPECT_FALSE(g.SceneNode("Canvas/LevelRoot/ErrorTip")->activeSelf());
    EXPECT_EQ(g.EffectCount("clipError"), 0);
    // Items can still be found; the find moves the tutorial on.
    g.Tap(g.ItemScreen(1, 1));
    g.Step(12);
    EXPECT_TRUE(g.FindItem(1, 1)->isCollected);
    EXPECT_EQ(g.gm().tutorial->currentStep, 2);
}

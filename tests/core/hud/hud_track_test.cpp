// The stage track, the stage and gift icons' flight, and the hearts counter.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/gift_box.h"
#include "platform/scene/text_metrics.h"
#include "hud_support.h"

using hudtest::Hud;

namespace {
// Nodes are numbered from 1, like the groups, while the vector starts at 0.
StateNode& Node(int n) { return *GameMenu::Instance()->levelState->stateNodes[static_cast<size_t>(n - 1)].get(); }
const sk::Sprite* Shown(int n) { return Node(n).imageState->sprite.get(); }
const sk::Sprite* Look(int n, int which) { return Node(n).stateSprites[static_cast<size_t>(which)].get(); }
// Indices into a node's stateSprites, passed to Look as its second argument.
constexpr int kPassed = 0, kCurrent = 1, kAhead = 2;
float Fill() { return GameMenu::Instance()->levelState->levelStateProgress->fillAmount; }
// The bar's width is the x scale of the fill image's parent: 0.75 for three groups and 1 for four.
float BarWidth() { return GameMenu::Instance()->levelState->levelStateProgress->node()->parent()->localScale.x; }
GiftBox& GiftEnd() { return *GameMenu::Instance()->giftIconEnd->GetComponent<GiftBox>(); }
}  // namespace

TEST(Track, AThreeGroupLevelShowsThreeNodesOnABarOfThreeQuartersAndNodeOneBecomesCurrent) {
    Hud h;
    EXPECT_FLOAT_EQ(BarWidth(), 0.75f);
    // The track has four nodes whatever the level's size; the one beyond the last group is hidden,
    // not removed.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Node(n).node()->activeSelf(), n <= 3) << n;
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Shown(1), Look(1, kCurrent));
    EXPECT_TRUE(Node(1).lbState->node()->activeSelf());
    EXPECT_EQ(Node(1).lbState->text, "1");
    EXPECT_EQ(Shown(2), Look(2, kAhead));
    EXPECT_FALSE(Node(2).lbState->node()->activeSelf());
}

TEST(Track, FinishingAStageMarksItPassedWithoutACurrentNodeAndTheLastClampsTheBar) {
    Hud h({3, 3, 3, 3});
    GameMenu& m = h.menu();
    // Sounds are compared with a count taken beforehand, since setting up the level may already
    // have played this one.
    const int stars = h.game.EffectCount("clipStar_down");
    // Finishing up to 3 marks nodes 1 and 2 as passed and leaves 3 and 4 ahead, with no node
    // current. The fill is the share of the three gaps between four nodes: (3 - 1) / (4 - 1), or
    // two thirds.
    m.SetLevelStateOnlyFinish(3);
    EXPECT_EQ(h.game.EffectCount("clipStar_down"), stars + 1);
    EXPECT_FLOAT_EQ(BarWidth(), 1.0f);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Shown(n), Look(n, n < 3 ? kPassed : kAhead)) << n;
        EXPECT_FALSE(Node(n).lbState->node()->activeSelf()) << n;
    }
    EXPECT_FLOAT_EQ(Fill(), 2.0f / 3.0f);
    // By the same sum 5 would give 4/3, so the fill stops at 1.
    m.SetLevelStateOnlyFinish(5);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
}

TEST(Track, StageIconLandsAtOnePointOneAndPlayResumesAtOnePointSeven) {
    Hud h;
    GameManager& gm = h.game.gm();
    const int stars = h.game.EffectCount("clipStar_down");
    // -1 means not seen yet, so each variable keeps the first frame in which its event shows.
    int landed = -1, resumed = -1;
    h.menu().CreateStateIcons(false);
    for (int frame = 1; frame <= 25; ++frame) {
        h.game.Step();
        if (frame == 2) {
            EXPECT_FALSE(h.menu().giftIconEnd->activeSelf());  // hidden while the gift flies
        }
        // The star sound marks the landing. At 0.1 s a frame, 1.1 s is frame 11 and 1.7 s is frame
        // 17, each with one frame of slack.
        if (landed < 0 && h.game.EffectCount("clipStar_down") > stars) landed = frame;
        // The gift comes to rest in the frame that puts the level into play.
        if (resumed < 0 && h.menu().giftIconEnd->activeSelf()) resumed = frame;
    }
    // The loop runs to frame 25, well past the expected 17, so this reads the settled state.
    EXPECT_EQ(gm.gameState, GameState::GAME_PLAY);
    EXPECT_NEAR(landed, 11, 1);
    EXPECT_NEAR(resumed, 17, 1);
    EXPECT_TRUE(h.menu().giftIconEnd->activeSelf());
}

TEST(Track, AResumedLastGroupFliesOntoItsNodeAndItsGiftIsAStar) {
    struct Case {
        int resume;
        bool star;
    };
    // 0 writes no save and starts at group 1. The default level has three groups, so 3 is the last
    // one and the only case whose gift is a star instead of a box.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
        Hud h({}, c.resume);
        const int group = c.resume > 0 ? c.resume : 1;
        ASSERT_EQ(h.game.gm().currentGroup, group);
        EXPECT_EQ(h.menu().GetStateIconMoveTarget(), Node(group).node());
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(Shown(n), Look(n, n < group ? kPassed : (n == group ? kCurrent : kAhead))) << "group " << group;
        EXPECT_EQ(GiftEnd().imageStar->activeSelf(), c.star) << "group " << group;
        EXPECT_EQ(GiftEnd().imageBox->activeSelf(), !c.star) << "group " << group;
    }
}

TEST(Hearts, TheCounterShowsNoNegativeValues) {
    Hud h;
    // Zero is tried beside -2 to cover the edge of the clamp.
    for (const auto& [hp, shown] : {std::pair{-2, "0"}, std::pair{0, "0"}, std::pair{3, "3"}}) {
        h.menu().SetHP(hp);
        EXPECT_EQ(h.menu().lbHP->text, shown) << hp;
    }
}

TEST(Hearts, TwoQuickMissesLeaveTheHeartAtRestAtItsStartPosition) {
    Hud h;
    GameMenu& m = h.menu();
    // The menu's stored rest position, which the shake has to return to.
    const sk::Vec3 rest = m.heartPos;
    ASSERT_FLOAT_EQ(m.imageHeart->node()->position().x, rest.x);
    h.game.Tap({700, 850});
    h.game.Step(1);
    EXPECT_GT(m.imageHeart->node()->position().x, rest.x);  // shaking, to the right
    // The second miss comes while the heart is still displaced. A shake that took its current
    // place as the start would leave the heart too far right.
    h.game.Tap({720, 850});
    EXPECT_EQ(h.game.gm().HP, 3);
    EXPECT_EQ(m.lbHP->text, "3");
    // 1.2 s is long enough for the shake to end.
    h.game.Step(12);
    EXPECT_FLOAT_EQ(m.imageHeart->node()->position().x, rest.x);
    EXPECT_FLOAT_EQ(m.imageHeart->node()->position().y, rest.y);
}

TEST(Hearts, AShakeAfterTheTopRowMirroredForArabicEndsAtTheMirroredPlace) {
    Hud h;
    GameMenu& m = h.menu();
    const float english = m.imageHeart->node()->position().x;
    sk::SetTextLanguage("ar");  // as loading the Arabic table does
    // Gives the HUD frames in which to notice the new language and mirror the row.
    h.game.Step(2);
    const float arabic = m.imageHeart->node()->position().x;
    // Checks on both sides of 540 prove that the row really changed sides; otherwise the shake
    // test below would say nothing about mirroring.
    ASSERT_LT(english, 540.0f);
    ASSERT_GT(arabic, 540.0f);  // the hearts stand at the right, where the row starts
    h.game.Tap({700, 850});
    h.game.Step(1);
    // The shake still goes toward larger x in the mirrored row; only its resting place differs.
    EXPECT_GT(m.imageHeart->node()->position().x, arabic);
    h.game.Step(12);
    EXPECT_FLOAT_EQ(m.imageHeart->node()->position().x, arabic);
    // The text language is global and outlives this Hud, so it is put back for the tests that
    // follow in the same process.
    sk::SetTextLanguage("en");
}

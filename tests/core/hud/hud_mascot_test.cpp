// The HUD's per-frame step: the mascot's combo, thinking and hint glance, the magnifier's
// pulse and price, and the pause dialog's freeze.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/item.h"
#include "data/data_manager.h"
#include "hud_support.h"
#include "platform/engine/engine.h"
#include "platform/scene/animator.h"
#include "platform/scene/skeleton.h"

using hudtest::Hud;

namespace {
// Reads the animation from the skeleton view itself, so the tests see what plays on screen rather
// than a flag of the menu.
const std::string& Playing(const Hud& h) { return h.menu().skeletonView->currentAnimation(); }

sk::Node* Pause(Hud& h) { return h.game.SceneNode("Canvas/Pause"); }

// Searches the root of every loaded scene, so the mark is found wherever it hangs. Results gather
// in one vector, and a single hit in one scene is enough. It takes no arguments so that it can
// serve directly as a PumpUntil predicate.
bool CircleShown() {
    std::vector<sk::Node*> found;
    for (sk::Scene* s : sk::Engine::Get().scenes.scenes()) s->root().FindWithTag("circle", found);
    return !found.empty();
}
}  // namespace

TEST(Mascot, ASecondFindWithinThreeSecondsPlaysTheCombo) {
    struct Case {
        int framesApart;
        bool combo;
    };
    // A frame lasts 0.1 s, so 20 frames are 2 s, inside the three-second window, and 40 frames are
    // 4 s, past it. A new Hud per case keeps the first case's combo out of the second.
    for (const Case c : {Case{20, true}, Case{40, false}}) {
        Hud h;
        ASSERT_NE(h.menu().skeletonView.get(), nullptr);
        h.menu().OnItemPressed();
        h.game.Step(c.framesApart);
        h.menu().OnItemPressed();
        EXPECT_EQ(Playing(h) == "item2", c.combo) << c.framesApart << " frames apart";
    }
}

TEST(Mascot, AGlanceDueWhileThinkingIsDroppedButTheHintTimeMovesOn) {
    Hud h;
    GameMenu& m = h.menu();
    m.thinkTime = h.now();
    // 0.45 s falls within the seven frames (0.7 s) stepped before the second check, so the glance
    // comes due while thinking still plays.
    m.hintTime = h.now() + 0.45f;
    h.game.Step();
    ASSERT_EQ(Playing(h), "thinking");
    // Half speed stretches the 2.267 s clip to 4.534 s, which is the length the last step has to
    // outlast.
    EXPECT_FLOAT_EQ(m.skeletonView->timeScale, 0.5f);
    h.game.Step(6);
    EXPECT_EQ(Playing(h), "thinking");
    // Both bounds count from the clock after the six steps, not from the moment the glance was
    // dropped.
    EXPECT_GE(m.hintTime, h.now() + 6.0f);
    EXPECT_LE(m.hintTime, h.now() + 10.0f);
    h.game.Step(40);  // 4.534 s after it began, thinking gives way to idle
    EXPECT_EQ(Playing(h), "idle");
    EXPECT_FALSE(m.isPlayNotIdle);
}

TEST(Mascot, TheGlanceLooksTowardTheNearestListedItem) {
    Hud h;
    GameMenu& m = h.menu();
    Item* nearest = m.FindNearestItem();
    ASSERT_NE(nearest, nullptr);
    // A position of 0 or more means the item has a slot in the strip, so the nearest item is
    // picked from the listed ones.
    EXPECT_GE(m.GetItemMenuPosition(*nearest), 0);
    // A time this far off keeps thinking from starting and taking the animation from the glance.
    m.thinkTime = 1e30f;
    m.hintTime = h.now() + 0.15f;  // due within the coming frame
    h.game.Step();
    const float x = nearest->node()->position().x;
    // The two dog nodes divide the x axis into three bands. An item exactly level with either node
    // belongs to the middle band, hence the strict test on the left and the inclusive one on the
    // right.
    const std::string want = x < m.dogLeft->position().x    ? "hint_zuoshangkan"
                             : x <= m.dogRight->position().x ? "hint_shangkan"
                                                             : "hint_youshangkan";
    EXPECT_EQ(Playing(h), want);
}

TEST(Magnifier, PulsesAtThirtyThirtyOneAndAHalfAndThirtyThreeSecondsThenEveryThirtyThree) {
    Hud h;
    GameMenu& m = h.menu();
    m.thinkTime = 1e30f;
    m.hintTime = 1e30f;
    // Starting the counter at zero makes the frame number ten times the counter's seconds.
    m.magTime = 0;
    sk::Animator& mag = *m.magAnimator.get();
    std::vector<int> pulses;
    // 670 frames are 67 s, enough for two full rounds: 30, 31.5 and 33 s, then the same three 33 s
    // later at 63, 64.5 and 66 s.
    for (int frame = 1; frame <= 670; ++frame) {
        h.game.Step();
        if (mag.currentState() == "show") {
            // Counts a pulse once, then moves the animator out of "show". Left in that state, the
            // same pulse would be counted again on the following frames.
            pulses.push_back(frame);
            (void)mag.Play("New State");
        }
    }
    const std::vector<int> want = {300, 315, 330, 630, 645, 660};
    // Asserted before the loop, which indexes pulses by the length of want.
    ASSERT_EQ(pulses.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(pulses[i], want[i], 1) << "pulse " << i;
}

TEST(Magnifier, PriceVideoMarkedItemAndCompleteGroup) {
    struct Case {
        const char* name;
        int coins;
        int coinsAfter;
        int videos;
        bool videoBadge;
    };
    // The price is 100. With exactly 100 the press is paid and leaves 0, so the badge turns to the
    // video. With 99 nothing is taken and one video is requested. With 250 the 150 left still
    // cover another use, so the coin badge stays.
    for (const Case c : {Case{"exactly 100", 100, 0, 0, true}, Case{"99", 99, 99, 1, true},
                         Case{"250", 250, 150, 0, false}}) {
        Hud h;
        DataManager::SetCoin(c.coins);
        h.menu().RefreshMag();
        const int uses = h.game.gm().magUseCount;
        h.menu().OnAdPressed();
        EXPECT_EQ(DataManager::GetCoin(), c.coinsAfter) << c.name;
        EXPECT_EQ(static_cast<int>(h.game.rewarded.size()), c.videos) << c.name;
        EXPECT_EQ(h.menu().imageAD->activeSelf(), c.videoBadge) << c.name;
        EXPECT_EQ(h.menu().imageCoin->activeSelf(), !c.videoBadge) << c.name;
        // A paid press counts as a use at once. A requested video does not count here, since the
        // test runs none of its callbacks.
        EXPECT_EQ(h.game.gm().magUseCount, uses + (c.videos ? 0 : 1)) << c.name;
    }
}

TEST(Magnifier, PressingAgainWhileAnItemIsMarkedGlidesBackFree) {
    Hud h;
    DataManager::SetCoin(300);
    h.menu().OnAdPressed();
    // The second press is free only while an item is marked, so the test waits for the mark to
    // appear before pressing again.
    ASSERT_TRUE(h.game.PumpUntil(CircleShown));
    ASSERT_EQ(DataManager::GetCoin(), 200);
    const int uses = h.game.gm().magUseCount;
    h.menu().OnAdPressed();
    EXPECT_EQ(DataManager::GetCoin(), 200);
    EXPECT_EQ(h.game.gm().magUseCount, uses);
    EXPECT_TRUE(h.game.rewarded.empty());
}

TEST(Magnifier, PressingWhenTheGroupIsCompleteOnlyPlaysTheSound) {
    Hud h;
    // Collects the items directly and steps no frame afterwards, so the press meets a complete
    // group before any later frame can move the game on.
    for (int i = 1; i <= 3; ++i) h.game.FindItem(1, i)->Collect();
    DataManager::SetCoin(500);
    // A nonzero start shows that the press resets the counter even though nothing is bought.
    h.menu().magTime = 12;
    const int clicks = h.game.EffectCount("btnPressed");
    h.menu().OnAdPressed();
    EXPECT_EQ(h.game.EffectCount("btnPressed"), clicks + 1);
    EXPECT_EQ(DataManager::GetCoin(), 500);
    EXPECT_TRUE(h.game.rewarded.empty());
    EXPECT_EQ(h.menu().magTime, 0);
}

TEST(Pause, TheDialogFreezesTheMascotAndTheCountersAndClosingResumesAtFullSpeed) {
    Hud h;
    GameMenu& m = h.menu();
    // Nonzero values tell a frozen counter from one that was reset.
    m.magTime = 5;
    m.comboState = true;
    m.comboLeftTime = 2;
    Pause(h)->SetActive(true);
    // Ten frames are one second, so a running magTime would read 6 instead of 5.
    h.game.Step(10);
    EXPECT_FLOAT_EQ(m.skeletonView->timeScale, 0);
    EXPECT_FLOAT_EQ(m.magTime, 5);
    EXPECT_FLOAT_EQ(m.comboLeftTime, 2);
    m.PlayAnim("touch", 1.367f, true);  // nothing plays behind the dialog
    EXPECT_NE(Playing(h), "touch");
    Pause(h)->SetActive(false);
    h.game.Step(1);
    EXPECT_FLOAT_EQ(m.skeletonView->timeScale, 1);
    // Only the one frame after closing is added. The second spent behind the dialog is not made
    // up.
    EXPECT_NEAR(m.magTime, 5.1f, 1e-4f);
}

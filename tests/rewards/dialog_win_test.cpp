// Win dialog: the star box's counters per win, its clips, Play's label and target, sparkles.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game_manager.h"
#include "core/hud/pool_manager.h"
#include "data/data_manager.h"
#include "core/hud/pool_manager.h"
#include "data/star_box.h"
#include "platform/scene/animator.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/graphics.h"
#include "rewards/box_progress.h"
#include "rewards/dialog_win.h"
#include "rewards_fixture.h"
#include "shell/main_menu.h"
#include "ui/ui_manager.h"

using coretest::Game;
using namespace rewardtest;

namespace {
// The star lands 2.75 s after the dialog opens.
constexpr int kLandingFrames = 28;

// As a win does: its star is stored with it, then the dialog opens and shows it landing.
void OpenWin(Game& g) {
    g.gm().gameState = GameState::GAME_WIN;
    // The star is stored before the dialog opens, so the dialog has to show the count from before
    // it. With 0 stars stored earlier, the label reads "0/3" while the stored count is already 1.
    StarBox::AddStar();
    UIManager::Instance()->ShowDialogWin(MakeShot(g));
}
}  // namespace

TEST(DialogWin, StarBoxCountersPerWin) {
    struct Case {
        int star, boxes;
        const char* before;
        const char* after;
        int starAfter, boxesAfter;
        bool full;
    };
    // The number of stars a box needs follows the boxes opened so far: 3 for the first, 5 for the
    // next three, 3 again after four. The star that fills a box sets the stored count to 0 and
    // raises the box count, while the label still shows the full box, such as "3/3".
    for (const Case c : {Case{0, 0, "0/3", "1/3", 1, 0, false}, Case{2, 0, "2/3", "3/3", 0, 1, true},
                         Case{0, 1, "0/5", "1/5", 1, 1, false}, Case{4, 2, "4/5", "5/5", 0, 3, true},
                         Case{4, 3, "4/5", "5/5", 0, 4, true}, Case{0, 4, "0/3", "1/3", 1, 4, false}}) {
        SCOPED_TRACE(testing::Message() << "stars " << c.star << " boxes " << c.boxes);
        Game g(true, FillFromBuiltContent);
        g.prefs.SetInt("star", c.star);
        g.prefs.SetInt("boxOpenedCount", c.boxes);
        ASSERT_EQ(DataManager::GetStar(), c.star);
        ASSERT_TRUE(g.Load(2));
        // Taken as a baseline, because the same sound may have played before the dialog; only the
        // difference is compared.
        const int landings = g.EffectCount("clipStar_down");
        OpenWin(g);
        DialogWin& win = Win();
        EXPECT_EQ(win.boxProgress->lbProgress->text, c.before);
        EXPECT_EQ(Alpha(win.btnPlay), 0);
        g.Step(kLandingFrames);
        EXPECT_EQ(win.boxProgress->lbProgress->text, c.after);
        EXPECT_EQ(DataManager::GetStar(), c.starAfter);
        EXPECT_EQ(DataManager::GetBoxOpenCount(), c.boxesAfter);
        // When the box is full, Play is switched off at the landing so that the reward comes
        // first. Otherwise it stays active and fades in from alpha 0.
        EXPECT_EQ(Active(win.btnPlay), !c.full);
        EXPECT_EQ(g.EffectCount("clipStar_down") - landings, 1);
        g.Step(12);  // 1.2 s after the landing
        EXPECT_EQ(win.animator->currentState(), c.full ? "show_reward" : "show");
        g.Step(20);  // "show" has faded Play in; "show_reward" has brought it back
        EXPECT_TRUE(Active(win.btnPlay));
        // For a full box only Play's return is checked at this moment; its full alpha is checked
        // after 20 more frames, for both kinds of case.
        if (!c.full) {
            EXPECT_FLOAT_EQ(Alpha(win.btnPlay), 1);
        }
        g.Step(20);
        EXPECT_FLOAT_EQ(Alpha(win.btnPlay), 1);
        EXPECT_EQ(DataManager::GetStar(), c.starAfter);  // one star per win
    }
}

TEST(DialogWin, SetProgressShowsTheCountAtOnceAndFillsOverTime) {
    Game g(true, FillFromBuiltContent);
    Win().Bind();
    BoxProgress& bar = *Win().boxProgress.get();
    // Goes from 2 to 3 out of 5 in one second: the label jumps to "3/5" while the fill travels
    // from 0.4 to 0.6.
    bar.SetProgress(2, 3, 5, 1);
    const float w = bar.imageProgress->node()->size().x;
    EXPECT_FLOAT_EQ(bar.imageProgress->fillAmount, 0.4f);
    // The particle rides on the edge of the fill, measured from the bar's centre. For a width of
    // 100, a fill of 0.4 puts it at -50 + 40 = -10 and 0.6 at +10.
    EXPECT_FLOAT_EQ(bar.particle->anchoredPosition.x, -w / 2 + 0.4f * w);
    EXPECT_EQ(bar.lbProgress->text, "3/5");
    g.Step(5);
    // Halfway through, the fill need only lie between its ends, so the test doesn't depend on the
    // easing used.
    EXPECT_GT(bar.imageProgress->fillAmount, 0.4f);
    EXPECT_LT(bar.imageProgress->fillAmount, 0.6f);
    g.Step(5);
    EXPECT_FLOAT_EQ(bar.imageProgress->fillAmount, 0.6f);
    EXPECT_NEAR(bar.particle->anchoredPosition.x, -w / 2 + 0.6f * w, 1e-3);
}

TEST(DialogWin, PlayLeadsToTheNextLevelOrHomeAfterTheLast) {
    struct Case {
        int level;
        const char* label;
        int levelAfter;
    };
    // Level 6 is the last one: winning it offers the way home, where no level is current and the
    // level number is -1.
    for (const Case c : {Case{5, "Level 6", 6}, Case{6, "Home", -1}}) {
        SCOPED_TRACE(c.level);
        Game g(true, FillFromBuiltContent);
        UseTestStrings();
        ASSERT_TRUE(g.Load(c.level));
        OpenWin(g);
        EXPECT_EQ(Win().lbPlay->text, c.label);
        g.Step(50);
        Win().btnPlay->Click();
        EXPECT_FALSE(Win().node()->activeSelf());
        // The dialog closes at once, but the change of level or screen takes time, so frames are
        // run and loading is waited for before the result is read.
        g.Step(20);
        ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
        g.Step(5);
        EXPECT_EQ(g.gm().currentLevel, c.levelAfter);
        EXPECT_EQ(UIManager::Instance()->mainMenu->activeSelf(), c.levelAfter < 0);
    }
}

TEST(DialogWin, HomeOrPlayReleasesEveryStarSparkle) {
    for (const bool home : {true, false}) {
        Game g(true, FillFromBuiltContent);
        // The pool has to exist before the dialog opens, since the sparkles are taken from it and
        // the test counts their return.
        sk::Node* poolNode = AddPool(g, DialogWin::kSparklePool);
        Pool* pool = poolNode->GetComponent<Pool>();
        ASSERT_TRUE(g.Load(2));
        OpenWin(g);
        g.Step(kLandingFrames + 2);
        DialogWin& win = Win();
        ASSERT_EQ(win.vfxsToClear.size(), 2u);  // one as the star rises, one at its landing
        // Counted while both sparkles are out, so the release must raise it by exactly 2. An
        // emptied list alone would not show that they went back to the pool.
        const size_t freeBefore = pool->freeCount();
        if (home)
            win.btnHome->Click();
        else
            win.btnPlay->Click();
        EXPECT_TRUE(win.vfxsToClear.empty());
        EXPECT_EQ(pool->freeCount(), freeBefore + 2);
        EXPECT_FALSE(win.node()->activeSelf());
    }
}

TEST(DialogWin, ResetBoxEmptiesTheBarAndLeavesTheBoxClosed) {
    Game g(true, FillFromBuiltContent);
    // Two stars of the three the first box needs, so this win fills it and leads to the reward
    // clip.
    g.prefs.SetInt("star", 2);
    ASSERT_TRUE(g.Load(2));
    OpenWin(g);
    g.Step(kLandingFrames + 40);  // the box filled and its reward clip has played
    DialogWin& win = Win();
    sk::Node* closed = win.subBoxRoot->FindChild("closed");
    sk::Node* open = win.subBoxRoot->FindChild("open");
    ASSERT_EQ(win.animator->currentState(), "show_reward");
    EXPECT_TRUE(open->activeSelf());
    EXPECT_TRUE(win.boxVFX->activeSelf());
    win.ResetBox();
    // One box has been opened by now, so the next needs 5 stars. The label and bar change at once,
    // whereas the box itself is put back by the clip during the frames that follow.
    EXPECT_EQ(win.boxProgress->lbProgress->text, "0/5");
    EXPECT_FLOAT_EQ(win.boxProgress->imageProgress->fillAmount, 0);
    g.Step(10);
    EXPECT_EQ(win.animator->currentState(), "resetBox");
    EXPECT_TRUE(closed->activeSelf());
    EXPECT_FALSE(open->activeSelf());
    EXPECT_FALSE(win.boxVFX->activeSelf());
    // The reward clip may leave the box scaled, so the reset has to bring the scale back as well
    // as swap the open and closed pictures.
    EXPECT_FLOAT_EQ(win.subBoxRoot->localScale.x, 1);
    EXPECT_EQ(g.EffectCount("clipReset_box"), 1);
}

TEST(DialogWin, WinningLevelFiveInPlayOffersAndLoadsLevelSix) {
    Game g(true, FillFromBuiltContent);
    UseTestStrings();
    g.prefs.SetInt("gameGroup", 3);
    ASSERT_TRUE(g.Load(5));
    for (int i = 1; i <= 3; ++i) {
        g.Tap(g.ItemScreen(3, i));
        g.Step(2);
    }
    // Both waits are bounded, 10 frames for the win and 120 for the dialog, so a win that doesn't
    // come fails the assertion after the loop instead of hanging.
    for (int i = 0; i < 10 && g.gm().gameState != GameState::GAME_WIN; ++i) g.Step();
    ASSERT_EQ(g.gm().gameState, GameState::GAME_WIN);
    DialogWin& win = Win();
    for (int i = 0; i < 120 && !win.node()->activeSelf(); ++i) g.Step();
    ASSERT_TRUE(win.node()->activeSelf());
    EXPECT_EQ(win.lbPlay->text, "Level 6");
    // Read in the frame in which the dialog is first seen active, before the star lands, so the
    // count is still the old one.
    EXPECT_EQ(win.boxProgress->lbProgress->text, "0/3");
    g.Step(kLandingFrames + 25);  // landed, bar filled, Play faded in
    EXPECT_EQ(win.boxProgress->lbProgress->text, "1/3");
    EXPECT_FLOAT_EQ(Alpha(win.btnPlay), 1);
    win.btnPlay->Click();
    g.Step(20);
    ASSERT_TRUE(g.PumpUntil([&] { return !g.gm().isLoading; }));
    g.Step(5);
    EXPECT_EQ(g.gm().currentLevel, 6);
    EXPECT_EQ(g.gm().gameState, GameState::GAME_PLAY);
}

// The level picture shows inside its frame and nowhere else: once it has settled, the clip it
// is drawn with is the frame's own box on screen.
TEST(DialogWin, ThePictureIsClippedToItsFrame) {
    Game g(true, FillFromBuiltContent);
    g.checkInvariants = false;  // the dialog is opened by hand over a level in play
    ASSERT_TRUE(g.Load(2));
    sk::Node* shot = MakeShot(g);
    shot->child(0)->AddComponent<sk::Image>();  // the picture itself
    UIManager::Instance()->ShowDialogWin(shot);
    g.Step(12);  // the glide (0.5 s) and the bounce (0.25 s) are over
    sk::Node* content = shot->child(0);
    sk::Node* frame = nullptr;
    // Finds the frame by its traits: an active direct child of the picture that carries an Image.
    // With several such children the last one would be taken.
    for (const auto& c : content->children())
        if (c->activeSelf() && c->GetComponent<sk::Image>()) frame = c.get();
    ASSERT_NE(frame, nullptr);
    const sk::Rect r = frame->rect();
    // Starts with the limits inverted so that the first corner replaces them. Two opposite corners
    // are enough for an upright box, and taking minimum and maximum keeps the order right if the
    // transform flips an axis.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (sk::Vec2 p : {sk::Vec2{r.x, r.y}, sk::Vec2{r.xMax(), r.yMax()}}) {
        const sk::Vec2 w = frame->TransformPoint(p);
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
    sk::DrawList list;
    g.engine.BuildDrawList(list);
    int pictures = 0;
    for (const sk::DrawItem& item : list.items) {
        if (item.node != content) continue;
        ++pictures;
        // The clip has to be present before its edges mean anything; they are then compared in
        // screen units with a tolerance of 1.
        ASSERT_TRUE(item.clipped);
        EXPECT_NEAR(item.clip.xMin(), x0, 1.0f);
        EXPECT_NEAR(item.clip.xMax(), x1, 1.0f);
        EXPECT_NEAR(item.clip.yMin(), y0, 1.0f);
        EXPECT_NEAR(item.clip.yMax(), y1, 1.0f);
    }
    // Guards the loop above: if the picture were not drawn, none of its checks would run and the
    // test would pass without testing anything.
    EXPECT_EQ(pictures, 1);
}

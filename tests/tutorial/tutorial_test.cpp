// The first-level tutorial on a first start: its four steps, the gesture each step lets
// through, the spotlight, and the finish with the mascot's flight into the HUD.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/item.h"
#include "core/tutorial.h"
#include "game_fixture/fixture.h"

using coretest::Game;

namespace {

sk::Touch T(int id, sk::Vec2 p, sk::TouchPhase phase) { return {id, p, p, {0, 0}, phase}; }

// A first start with the authored overlay, run until step 1 is up.
class FirstStart : public ::testing::Test {
protected:
    FirstStart() : g(false, [](Game& game) {
              ASSERT_TRUE(coretest::PreloadTutorial(game));
          }) {
        g.Step(10);
        EXPECT_TRUE(g.PumpUntil([&] { return g.gm().currentLevel == 1 && !g.gm().isLoading; }));
        g.Step(20);
    }

    Tutorial* tutorial() { return g.gm().tutorial.get(); }
    sk::Node* picture() { return g.gm().Picture(); }
    sk::Node* panel(int step) { return tutorial()->steps[static_cast<size_t>(step - 1)].get(); }
    // Whether the HUD shows its mascot (SetDogVisible), read where the tutorial's mascot lands.
    bool hudMascotShown() {
        sk::Image* mascot = GameMenu::Instance()->skeleton.get();
        EXPECT_NE(mascot, nullptr);
        return mascot && mascot->node()->activeInHierarchy();
    }

    void Pinch(sk::Vec2 a, sk::Vec2 b, float spread) {
        const sk::Vec2 b2 = b + sk::Vec2{spread, 0};
        g.StepInput({T(0, a, sk::TouchPhase::Began), T(1, b, sk::TouchPhase::Began)});
        g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Moved)});
        g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Stationary)});
        g.StepInput({T(0, a, sk::TouchPhase::Stationary), T(1, b2, sk::TouchPhase::Ended)});
        g.StepInput({T(0, a, sk::TouchPhase::Ended)});
        g.Step();
    }
    // Step 1 done by finding the item under the spotlight, then waiting out the 1 s.
    void ToStep2() {
        g.Tap(g.ItemScreen(1, 1));
        g.Step(12);
        ASSERT_EQ(tutorial()->currentStep, 2);
    }
    void ToStep3() {
        ToStep2();
        Pinch({500, 900}, {700, 900}, 100);
        g.Step();
        ASSERT_EQ(tutorial()->currentStep, 3);
    }
    void ToStep4() {
        ToStep3();
        g.Drag({600, 900}, {-20, 0}, 5);
        g.Step();
        ASSERT_EQ(tutorial()->currentStep, 4);
    }

    Game g;
};

}  // namespace

TEST_F(FirstStart, StepOneShowsTheSpotlightOverTheFirstItemCentredOnTheLevelRoot) {
    ASSERT_NE(tutorial(), nullptr);
    EXPECT_FALSE(g.Logged("Translate:Show()"));  // a new player's first level has no overlay
    EXPECT_EQ(tutorial()->node()->parent(), g.SceneNode("Canvas/TutorialRoot"));
    EXPECT_EQ(tutorial()->currentStep, 1);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(panel(s)->activeSelf(), s == 1) << s;

    const sk::Vec3 item = g.FindItem(1, 1)->node()->position();
    const sk::Vec3 root = g.gm().levelClone->position();
    EXPECT_NEAR(item.x, root.x, 1e-3);  // authored 300 left of the picture's centre
    EXPECT_NEAR(picture()->position().y, root.y, 1e-3);
    sk::Node* hole = tutorial()->hole.get();
    ASSERT_NE(hole, nullptr);
    EXPECT_TRUE(hole->activeInHierarchy());
    EXPECT_NEAR(hole->position().y, item.y, 1e-3);
    EXPECT_FLOAT_EQ(hole->anchoredPosition.x, 0);
    EXPECT_FALSE(hudMascotShown());
}

TEST_F(FirstStart, AMissCostsNothingAndAFindLeadsToStepTwoAfterOneSecond) {
    g.Tap({1000, 1700});
    g.Step(2);
    EXPECT_EQ(g.gm().HP, 5);
    EXPECT_EQ(g.gm().clickCount, 0);
    EXPECT_FALSE(g.SceneNode("Canvas/LevelRoot/ErrorTip")->activeSelf());

    g.Tap(g.ItemScreen(1, 1));
    EXPECT_FALSE(panel(1)->activeSelf());
    // A second find in the pause does not bring step 2 back once step 3 is up.
    g.Tap(g.ItemScreen(1, 2));
    g.Step(5);  // 0.8 s after the first find
    EXPECT_EQ(tutorial()->currentStep, 1);
    g.Step(4);
    EXPECT_EQ(tutorial()->currentStep, 2);
    EXPECT_TRUE(panel(2)->activeSelf());
    Pinch({500, 900}, {700, 900}, 100);
    g.Step(20);
    EXPECT_EQ(tutorial()->currentStep, 3);
}

TEST_F(FirstStart, EachStepLetsThroughOnlyItsOwnGesture) {
    ToStep2();
    const sk::Vec3 before = picture()->position();
    g.Drag({600, 900}, {30, 0}, 5);  // one finger in step 2: nothing moves, still step 2
    EXPECT_EQ(picture()->position(), before);
    EXPECT_EQ(tutorial()->currentStep, 2);

    const float scale = picture()->localScale.x;
    Pinch({500, 900}, {700, 900}, 100);
    EXPECT_GT(picture()->localScale.x, scale);  // zoom is step 2's gesture
    g.Step();
    ASSERT_EQ(tutorial()->currentStep, 3);

    const float zoomed = picture()->localScale.x;
    Pinch({500, 900}, {700, 900}, 100);  // a pinch in step 3: no zoom, still step 3
    EXPECT_FLOAT_EQ(picture()->localScale.x, zoomed);
    EXPECT_EQ(tutorial()->currentStep, 3);
    EXPECT_TRUE(tutorial()->step3_1->activeSelf());
}

TEST_F(FirstStart, ADragEndingWithTwoFingersDoesNotCountForStepThree) {
    ToStep3();
    sk::Vec2 a{600, 900};
    g.StepInput({T(0, a, sk::TouchPhase::Began)});
    for (int i = 0; i < 4; ++i) {
        a += {-20, 0};
        g.StepInput({T(0, a, sk::TouchPhase::Moved)});
    }
    const sk::Vec2 b{800, 900};
    g.StepInput({T(0, a, sk::TouchPhase::Ended), T(1, b, sk::TouchPhase::Stationary)});
    g.StepInput({T(1, b, sk::TouchPhase::Ended)});
    g.Step(3);
    EXPECT_EQ(tutorial()->currentStep, 3);
    EXPECT_FALSE(tutorial()->step3Moved);

    // A one-finger drag ends it; the demonstration stops where it stood.
    g.Drag({600, 900}, {-20, 0}, 5);
    EXPECT_TRUE(tutorial()->step3Moved);
    EXPECT_FALSE(tutorial()->routine3.IsRunning());
    EXPECT_FALSE(tutorial()->seq3.IsActive());
    EXPECT_FALSE(tutorial()->step3_1->activeSelf());
    g.Step();
    EXPECT_EQ(tutorial()->currentStep, 4);
}

TEST_F(FirstStart, StepThreeDemonstratesThePanEveryTwoSeconds) {
    ToStep2();
    sk::Node* root = g.gm().levelClone.get();
    const float start = root->position().x;  // the level root does not move in step 2
    Pinch({500, 900}, {700, 900}, 100);
    ASSERT_EQ(tutorial()->currentStep, 3);
    // Over one 2 s round: out to 150 left with the arrow of the way out, back with the other.
    float lowest = start, backTo = -1e9f;
    bool outArrowWhileOut = true, backArrowWhileBack = true;
    for (int i = 0; i < 20; ++i) {
        const float before = root->position().x;
        g.Step();
        const float x = root->position().x;
        if (x < lowest) lowest = x;
        if (x > before) backTo = std::max(backTo, x);
        // Frames wholly inside one leg: a frame may end one leg (or the round) and begin the next.
        const float far = start - Tutorial::kDemoDistance + 1;
        if (x < before && x > far) outArrowWhileOut &= tutorial()->step3Arrows[1]->activeSelf();
        if (x > before && before > far && x < start - 1)
            backArrowWhileBack &= tutorial()->step3Arrows[0]->activeSelf();
    }
    EXPECT_NEAR(lowest, start - Tutorial::kDemoDistance, 1e-2);
    EXPECT_NEAR(backTo, start, 1e-2);
    EXPECT_TRUE(outArrowWhileOut);
    EXPECT_TRUE(backArrowWhileBack);
    EXPECT_LT(root->position().x, start - 1);  // the next round has begun
}

TEST_F(FirstStart, StepFourEndsOnAnyPressEvenOneThatBecomesADrag) {
    ToStep4();
    EXPECT_EQ(g.prefs.GetInt("tutorialFinished", 0), 0);
    g.StepInput({T(0, {600, 900}, sk::TouchPhase::Began)});
    EXPECT_EQ(g.prefs.GetInt("tutorialFinished", 0), 1);
    g.StepInput({T(0, {640, 900}, sk::TouchPhase::Moved)});
    g.StepInput({T(0, {680, 900}, sk::TouchPhase::Ended)});
    EXPECT_EQ(g.gm().tutorial.get(), nullptr);
    EXPECT_TRUE(g.gm().tutorialFinished);
}

// "Tap anywhere to start playing": the press that ends the tutorial is spent on it; its
// release is no tap on the level, so it neither misses nor finds.
TEST_F(FirstStart, ThePressThatEndsTheTutorialIsNoTapOnTheLevel) {
    ToStep4();
    const int clicks = g.gm().clickCount;
    const sk::Vec2 empty = g.ItemScreen(1, 2) + sk::Vec2{0, 150};  // between two rows of items
    g.Tap(empty);
    EXPECT_EQ(g.prefs.GetInt("tutorialFinished", 0), 1);
    g.Step(2);
    EXPECT_EQ(g.gm().HP, 5);
    EXPECT_EQ(g.gm().clickCount, clicks);
    EXPECT_FALSE(g.SceneNode("Canvas/LevelRoot/ErrorTip")->activeSelf());
    // The next tap is an ordinary one again.
    g.Tap(empty);
    EXPECT_EQ(g.gm().HP, 4);
}

TEST_F(FirstStart, FinishingStoresTheFlagShowsTheBannerAndTheHudMascotAfterTheFlight) {
    ToStep4();
    sk::Ref<Tutorial> t = tutorial();
    sk::Node* hidden = GameMenu::Instance()->tutorialHidenObjects.at(0).get();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    const int banners = g.banners;

    g.Tap({600, 900});
    EXPECT_EQ(g.prefs.GetInt("tutorialFinished", 0), 1);
    EXPECT_EQ(g.banners, banners + 1);
    EXPECT_TRUE(hidden->activeSelf());
    ASSERT_NE(t.get(), nullptr);
    sk::Node* flying = t->dog.get();
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->parent(), t->node());
    EXPECT_TRUE(flying->activeSelf());
    EXPECT_FALSE(hudMascotShown());

    g.Step(3);  // 0.5 s after the press, the mascot is still on its way
    EXPECT_FALSE(hudMascotShown());
    ASSERT_NE(t.get(), nullptr);
    EXPECT_LT(t->steps[3]->GetComponent<sk::CanvasGroup>()->alpha, 1e-3f);  // faded in 0.2 s
    g.Step(2);
    EXPECT_TRUE(hudMascotShown());
    g.Step();
    EXPECT_EQ(t.get(), nullptr);
    EXPECT_TRUE(g.SceneNode("Canvas/TutorialRoot")->FindChild("Tutorial") == nullptr);
}

TEST(TutorialRestart, QuittingBeforeTheEndReplaysItFromStepOneOnAFreshLevel) {
    std::vector<sk::PrefEntry> stored;
    {
        Game g(false, [](Game& game) {
              ASSERT_TRUE(coretest::PreloadTutorial(game));
          });
        g.Step(10);
        ASSERT_TRUE(g.PumpUntil([&] { return g.gm().currentLevel == 1 && !g.gm().isLoading; }));
        g.Step(20);
        g.Tap(g.ItemScreen(1, 1));
        g.Step(12);
        ASSERT_EQ(g.gm().tutorial->currentStep, 2);
        stored = g.prefs.AllEntries();
    }
    Game g(false, [&](Game& game) {
        for (const sk::PrefEntry& e : stored) {
            if (e.type == sk::PrefType::Int) (void)game.prefs.SetInt(e.key, e.intValue);
            if (e.type == sk::PrefType::Float) (void)game.prefs.SetFloat(e.key, e.floatValue);
            if (e.type == sk::PrefType::String) (void)game.prefs.SetString(e.key, e.stringValue);
        }
        ASSERT_TRUE(coretest::PreloadTutorial(game));
    });
    g.Step(10);
    ASSERT_TRUE(g.PumpUntil([&] { return g.gm().currentLevel == 1 && !g.gm().isLoading; }));
    g.Step(20);
    ASSERT_NE(g.gm().tutorial.get(), nullptr);
    EXPECT_EQ(g.gm().tutorial->currentStep, 1);
    EXPECT_FALSE(g.FindItem(1, 1)->isCollected);
    EXPECT_TRUE(g.gm().tutorial->steps[0]->activeSelf());
}

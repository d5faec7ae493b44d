/*
 * Checks the easing curves and the tween engine by running short animations frame by frame and
 * reading the animated fields back. The fixture builds an engine with one scene, in which a canvas
 * holds an icon node with an image; tests start tweens on these nodes and Step carries them
 * forward by fixed time slices. Order and timing are observed through callbacks, many of which
 * append a name and a frame number to a log. Most durations and steps are sums of powers of two,
 * so frame ends fall exactly on tween ends and exact comparisons are possible. The tests use the
 * real clock of the engine object, so what a tween shows depends on the frames stepped since it
 * was made.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace sk {
namespace {

struct EaseCase {
    Ease ease;
    float half;  // Penner's value at t = 1/2
};

TEST(Ease, EveryEaseStartsAtZeroEndsAtOneAndMatchesPennerAtOneHalf) {
    // Out curves mirror In curves, so their midpoints add up to 1: InBack gives -0.0876975 and
    // OutBack 1.0876975. InOut curves cross at 0.5. The back and elastic values lie outside 0 to
    // 1, so clamping the result of Evaluate would break these rows.
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f},         {Ease::InSine, 0.29289322f},    {Ease::OutSine, 0.70710678f},
        {Ease::InOutSine, 0.5f},      {Ease::InQuad, 0.25f},          {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},      {Ease::InCubic, 0.125f},        {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},     {Ease::InQuart, 0.0625f},       {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},     {Ease::InQuint, 0.03125f},      {Ease::OutQuint, 0.96875f},
        {Ease::InOutQuint, 0.5f},     {Ease::InExpo, 0.03125f},       {Ease::OutExpo, 0.96875f},
        {Ease::InOutExpo, 0.5f},      {Ease::InCirc, 0.13397460f},    {Ease::OutCirc, 0.86602540f},
        {Ease::InOutCirc, 0.5f},      {Ease::InElastic, -0.015625f},  {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f},   {Ease::InBack, -0.0876975f},    {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},      {Ease::InBounce, 0.234375f},    {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    // Ties the table to kEaseCount: raising the count without adding a row stops the test here,
    // before the loop.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kEaseCount));
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        // The ends are compared exactly, since a tween that finishes must land on its target
        // value; the midpoint gets a tolerance for rounding in the sine, root and power curves.
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.half, 2e-6f);
        // Outside [0, 1] the ends hold.
        EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
    }
}

TEST(Ease, ParsesEveryStandardNameAndRejectsOthers) {
    for (int i = 0; i < kEaseCount; ++i) {
        // Names go out through EaseName and come back through ParseEase, so the two tables must
        // agree for every index below kEaseCount.
        Ease e = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(static_cast<Ease>(i)), e));
        EXPECT_EQ(e, static_cast<Ease>(i));
    }
    // Starts from a value that neither failed parse could be expected to write, so the last check
    // shows that a rejected name leaves the output untouched. "outBack" differs from the accepted
    // spelling by the case of one letter.
    Ease e = Ease::InBack;
    EXPECT_FALSE(ParseEase("outBack", e));
    EXPECT_FALSE(ParseEase("", e));
    EXPECT_EQ(e, Ease::InBack);
}

// Collects error lines for as long as it lives by replacing the log sink, then puts the previous
// sink back. The sink's lambda holds this object's address, so copying is disabled and the object
// must stay in place while installed.
class LogCapture {
public:
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            // The line arrives as a view, so it is stored as an owned string that can still be
            // read after the log call returns.
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    ~LogCapture() { SetLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> errors;

private:
    LogSink previous_;
};

// Gives each test a new engine and a small scene. The node and image pointers don't own anything:
// once a test destroys the node, neither may be used again.
class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        Scene* s = engine.scenes.CreateScene("T");
        canvas = s->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        node = canvas->CreateChild("Icon");
        image = node->AddComponent<Image>();
    }
    // Runs whole frames of dt seconds each. Step(0.25f, 2) and Step(0.5f) cover the same time but
    // differ in frame count, which matters to the logged frame numbers and to tweens that start on
    // the next frame.
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(dt, {});
    }
    // What happened and in which frame, counted from `base`.
    std::string At(const char* what) { return std::string(what) + "@" + std::to_string(engine.time.frameCount - base); }

    Engine engine;
    Node* canvas = nullptr;
    Node* node = nullptr;
    Image* image = nullptr;
    // Frame number that At subtracts. It stays 0 unless a test runs several cases on the same
    // engine and wants each to count from its own start.
    uint64_t base = 0;
};

TEST_F(TweenTest, StepsHandTheirLeftoverTimeToTheNextAndEndExactly) {
    int completions = 0;
    Sequence(node)
        .Append(ScaleTo(node, 1.2f, 0.15f).SetEase(Ease::Linear))
        .Append(ScaleTo(node, 1.0f, 0.15f).SetEase(Ease::Linear))
        .OnComplete([&] { ++completions; });
    Step(0.1f);
    // Two thirds of the way from 1 to 1.2 gives about 1.1333.
    EXPECT_NEAR(node->localScale.x, 1.0f + 0.2f * (0.1f / 0.15f), 1e-5f);
    Step(0.1f);  // the first step ends at 0.15; its 0.05 s left over go to the second
    // One third of the way back from 1.2 is again about 1.1333. If the leftover 0.05 s were
    // dropped, the value would still be 1.2.
    EXPECT_NEAR(node->localScale.x, 1.2f - 0.2f * (0.05f / 0.15f), 1e-5f);
    EXPECT_EQ(completions, 0);
    Step(0.1f);
    EXPECT_EQ(node->localScale, (Vec3{1, 1, 1}));
    EXPECT_EQ(completions, 1);
    // Further frames show that a finished sequence doesn't complete again and that the manager has
    // let go of it and its steps.
    Step(0.1f, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.tweens.activeCount(), 0u);
}

TEST_F(TweenTest, JoinsInsertsIntervalsAndCallbacksKeepTheirPlaceOnTheTimeline) {
    auto* group = node->AddComponent<CanvasGroup>();
    std::vector<std::string> log;
    node->localRotation = 10;
    auto s = Sequence(node);
    // The timeline is: move 0 to 0.25, scale 0 to 0.5, pause to 0.75, callback at 0.75, rotation
    // 0.75 to 1. Append places a step after the longest one so far, not after the last one added;
    // Insert puts the fade at 0.125 to 0.375 without shifting what follows.
    s.Append(MoveAnchoredTo(node, {100, 0}, 0.25f).OnComplete([&] { log.push_back(At("move")); }))
        .Join(ScaleTo(node, 2.0f, 0.5f).OnComplete([&] { log.push_back(At("scale")); }))
        .AppendInterval(0.25f)
        .AppendCallback([&] { log.push_back(At("callback")); })
        .Insert(0.125f, FadeGroup(group, 0, 0.25f).OnComplete([&] { log.push_back(At("fade")); }))
        .Append(RotateTo(node, 90, 0.25f).SetEase(Ease::Linear).OnComplete([&] { log.push_back(At("rotate")); }))
        .OnComplete([&] { log.push_back(At("done")); });
    EXPECT_EQ(s.duration(), 1.0f);
    Step(0.125f, 3);
    node->localRotation = 40;  // before the rotation's step begins: it must start from here
    Step(0.125f, 4);
    // Seven frames make 0.875 s, halfway through the rotation: 40 + (90 - 40) / 2 = 65. Starting
    // from the 10 set at build time would give 50.
    EXPECT_FLOAT_EQ(node->localRotation, 65);
    Step(0.125f);
    // With frames of 0.125 s, an end at 0.375 s is logged in frame 3 and one at 0.75 s in frame 6.
    // In frame 8 the last step must report before the sequence does.
    EXPECT_EQ(log, (std::vector<std::string>{"move@2", "fade@3", "scale@4", "callback@6", "rotate@8", "done@8"}));
    EXPECT_EQ(node->anchoredPosition, (Vec2{100, 0}));
    EXPECT_EQ(node->localScale, (Vec3{2, 2, 2}));
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(node->localRotation, 90.0f);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheTweenStartsNotWhenItIsBuilt) {
    node->anchoredPosition = {0, 0};
    MoveAnchoredTo(node, {100, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Step(0.25f);
    node->anchoredPosition = {60, 0};  // still within the delay
    Step(0.25f, 2);                    // 0.25 s past the delay
    // A quarter of the way from 60 to 100 is 70; a start value read at build time would give 25.
    EXPECT_FLOAT_EQ(node->anchoredPosition.x, 70);
    Step(0.25f, 3);
    EXPECT_EQ(node->anchoredPosition.x, 100.0f);
}

TEST_F(TweenTest, KillLeavesValuesAndRunsNothingWhileCompleteJumpsToTheEndOnce) {
    struct Case {
        bool complete;
        float scaleAfter;
        float fillAfter;
        float rotationAfter;  // of a lone tween, under way when it is killed
        std::vector<std::string> log;
    };
    // Both cases stop at 0.5 s. A plain kill leaves the halfway values 1.5 and 90, with the fill
    // step not begun. Completing runs the rest of the sequence in timeline order within the same
    // frame, hence "@2" on every entry, and sets the end value of the fill as well.
    const Case cases[] = {
        {false, 1.5f, 1.0f, 90.0f, {}},
        {true, 2.0f, 0.25f, 180.0f, {"scale@2", "callback@2", "fill@2", "done@2", "lone@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complete ? "complete" : "kill");
        node->localScale = {1, 1, 1};
        node->localRotation = 0;
        image->fillAmount = 1;
        // The engine carries on from one case to the next, so the frame count is rebased and the
        // animated fields are reset above.
        base = engine.time.frameCount;
        std::vector<std::string> log;
        auto s = Sequence(node);
        s.Append(ScaleTo(node, 2.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { log.push_back(At("scale")); }))
            .AppendCallback([&] { log.push_back(At("callback")); })
            .Append(FillTo(image, 0.25f, 1.0f).OnComplete([&] { log.push_back(At("fill")); }))
            .OnComplete([&] { log.push_back(At("done")); });
        auto lone = RotateTo(node, 180, 1.0f).SetEase(Ease::Linear).OnComplete([&] { log.push_back(At("lone")); });
        Step(0.25f, 2);
        s.Kill(c.complete);
        lone.Kill(c.complete);
        EXPECT_FALSE(s.IsActive());
        EXPECT_FALSE(lone.IsActive());
        EXPECT_EQ(node->localScale.x, c.scaleAfter);
        EXPECT_EQ(image->fillAmount, c.fillAfter);
        EXPECT_EQ(node->localRotation, c.rotationAfter);
        // Another 2.5 s exceeds the 2 s length of the sequence, so anything still alive would move
        // a value or add to the log.
        Step(0.25f, 10);
        s.Kill(true);  // a dead handle does nothing
        lone.Kill(true);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(node->localScale.x, c.scaleAfter);
        EXPECT_EQ(node->localRotation, c.rotationAfter);
    }
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTargetNode) {
    Node* other = canvas->CreateChild("Other");
    bool completed = false, afterCallback = false;
    auto lone = FadeImage(image, 0, 1.0f).OnComplete([&] { completed = true; });
    auto moving = MoveAnchoredTo(node, {100, 0}, 1.0f).OnComplete([&] { completed = true; });
    // This sequence belongs to the doomed node, so it must end as a whole and its trailing
    // callback must not run.
    auto owned = Sequence(node).Append(ScaleTo(node, 3.0f, 1.0f)).AppendCallback([&] { completed = true; });
    // A sequence owned elsewhere goes on past a step whose target is gone.
    auto s = Sequence(other);
    s.Append(MoveAnchoredTo(node, {50, 50}, 0.5f).OnComplete([&] { completed = true; }))
        .AppendCallback([&] { afterCallback = true; });
    Step(0.25f);
    node->Destroy();
    // The handles are read after one more frame, leaving the engine a tick in which to drop tweens
    // whose node is gone.
    Step(0.25f);
    EXPECT_FALSE(lone.IsActive());
    EXPECT_FALSE(moving.IsActive());
    EXPECT_FALSE(owned.IsActive());
    // Two more seconds pass the end of every tween here. The lost step's own completion must stay
    // silent, yet the callback placed after it still runs.
    Step(0.25f, 8);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(afterCallback);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, CallbacksMayMakeAndKillTweensDuringTheTick) {
    Node* b = canvas->CreateChild("B");
    Node* c = canvas->CreateChild("C");
    // Made before the tween that kills it, so it has already advanced by 25 in the same tick when
    // the kill comes. The later checks show that it stays there.
    auto killed = MoveAnchoredTo(c, {100, 0}, 1.0f).SetEase(Ease::Linear);
    Tween made;
    ScaleTo(node, 2.0f, 0.25f).OnComplete([&] {
        killed.Kill();
        made = ScaleTo(b, 3.0f, 0.25f).SetEase(Ease::Linear);
    });
    Step(0.25f);
    EXPECT_FLOAT_EQ(c->anchoredPosition.x, 25);
    EXPECT_TRUE(made.IsActive());
    EXPECT_EQ(b->localScale.x, 1.0f);  // made during the tick: starts on the next frame
    Step(0.125f);
    // Half of 0.25 s takes the scale from 1 to 2. Had the new tween also been advanced in the tick
    // that made it, it would have finished by now.
    EXPECT_FLOAT_EQ(b->localScale.x, 2.0f);
    EXPECT_FLOAT_EQ(c->anchoredPosition.x, 25);
    Step(0.125f);
    EXPECT_EQ(b->localScale.x, 3.0f);
}

// User code that a tween runs during the tick (a completion or sequence callback, a Float
// getter or setter) may kill its own tween, kill another, and make enough new tweens to move
// the manager's storage; the other tweens of that tick still advance exactly once.
TEST_F(TweenTest, UserCodeRunByATweenMayKillItAndMakeManyMoreMidTick) {
    using Make = std::function<TweenHandle(Node* target, std::function<void()> act)>;
    struct Case {
        const char* name;
        Make make;  // the tween or sequence whose user code runs `act` in the first frame
    };
    // Steps and tweens that act on completion last 0.25 s, the length of the first frame, so they
    // finish in it. Setters, getters and the callback at time 0 run in that frame whatever the
    // length of their tween.
    const Case cases[] = {
        {"completion", [](Node* n, auto act) { return ScaleTo(n, 2.0f, 0.25f).OnComplete(act); }},
        {"setter", [](Node* n, auto act) { return FloatTo(n, [] { return 0.0f; }, [act](float) { act(); }, 1, 1.0f); }},
        {"getter",
         [](Node* n, auto act) {
             return FloatTo(n, [act] { act(); return 0.0f; }, [](float) {}, 1, 1.0f);
         }},
        {"sequence callback",
         [](Node* n, auto act) { return Sequence(n).AppendCallback(act).Append(ScaleTo(n, 2.0f, 0.5f)); }},
        {"sequence step completion",
         [](Node* n, auto act) {
             return Sequence(n).Append(ScaleTo(n, 2.0f, 0.25f).OnComplete(act)).Append(RotateTo(n, 90, 0.5f));
         }},
        {"sequence step setter",
         [](Node* n, auto act) {
             return Sequence(n).Append(FloatTo(n, [] { return 0.0f; }, [act](float) { act(); }, 1, 1.0f));
         }},
    };
    int made = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = canvas->CreateChild("Target");
        Node* before = canvas->CreateChild("Before");
        Node* after = canvas->CreateChild("After");
        Node* victimNode = canvas->CreateChild("Victim");
        Node* madeNode = canvas->CreateChild("Made");
        // Together with the tween called last, this surrounds the one under test in order of
        // creation, so a skipped or repeated neighbour shows on either side.
        auto first = MoveAnchoredTo(before, {100, 0}, 1.0f).SetEase(Ease::Linear);
        TweenHandle self;
        Tween victim;
        std::vector<Tween> news;
        int runs = 0;
        // The new tweens last 10 s, while the six cases take 3 s together, so earlier batches can
        // still be running: before the third case there may be 600, and it makes 800.
        made *= 2;  // more each time than the storage already holds, so that it has to move
        // Captures self and victim by reference because both are assigned after this lambda is
        // built; neither is used until Step runs the tick. The run counter stops a setter or
        // getter that is called again from making another batch.
        self = c.make(target, [&] {
            if (runs++ > 0) return;
            self.Kill();
            victim.Kill();
            for (int k = 0; k < made; ++k) news.push_back(MoveAnchoredTo(madeNode, {100, 0}, 10.0f));
        });
        victim = MoveAnchoredTo(victimNode, {100, 0}, 1.0f).SetEase(Ease::Linear);
        auto last = MoveAnchoredTo(after, {100, 0}, 1.0f).SetEase(Ease::Linear);
        Step(0.25f);
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(self.IsActive());
        EXPECT_FALSE(victim.IsActive());
        // Exactly one advance of 0.25 s gives 25; a skipped tween would show 0 and one advanced
        // twice 50.
        EXPECT_FLOAT_EQ(before->anchoredPosition.x, 25);
        EXPECT_FLOAT_EQ(after->anchoredPosition.x, 25);
        ASSERT_EQ(news.size(), static_cast<size_t>(made));
        EXPECT_TRUE(news.front().IsActive() && news.back().IsActive());
        EXPECT_EQ(madeNode->anchoredPosition.x, 0.0f);  // made during the tick: they start next frame
        float victimAt = victimNode->anchoredPosition.x;  // 0 or 25, by its place in the storage
        Step(0.25f);
        EXPECT_EQ(runs, 1);
        EXPECT_FLOAT_EQ(before->anchoredPosition.x, 50);
        EXPECT_FLOAT_EQ(after->anchoredPosition.x, 50);
        EXPECT_EQ(victimNode->anchoredPosition.x, victimAt);
        EXPECT_GT(madeNode->anchoredPosition.x, 0.0f);
        EXPECT_TRUE(news.front().IsActive() && news.back().IsActive());
        EXPECT_TRUE(first.IsActive() && last.IsActive());
    }
}

// A step killed on its own frees its slot, which a new tween may then take: the sequence must
// neither advance that tween as its step nor end it when the sequence itself is killed.
TEST_F(TweenTest, ASequenceLeavesAloneATweenInTheSlotOfAStepKilledOnItsOwn) {
    Node* other = canvas->CreateChild("Other");
    auto step = MoveAnchoredTo(node, {100, 0}, 0.5f);
    auto s = Sequence(node);
    // The step's place on the timeline is 1.0 to 1.5 s, so it can be killed and its slot reused
    // well before the sequence gets there.
    s.AppendInterval(1.0f).Append(step);
    Step(0.25f);
    step.Kill();
    Step(0.25f);  // the step's slot is recycled in this tick, long before the step's place
    auto stranger = MoveAnchoredTo(other, {40, 0}, 1.0f).SetEase(Ease::Linear);
    // A precondition of the test: unless the new tween really takes the freed slot, the checks
    // below prove nothing.
    ASSERT_EQ(stranger.slot(), step.slot());
    Step(0.25f, 2);  // the sequence reaches the step's place
    // The new tween has run for 0.5 s of its own second, half of 40, however far the sequence has
    // come.
    EXPECT_FLOAT_EQ(other->anchoredPosition.x, 20);
    s.Kill();
    EXPECT_TRUE(stranger.IsActive());
    Step(0.25f);
    EXPECT_FLOAT_EQ(other->anchoredPosition.x, 30);
    EXPECT_EQ(node->anchoredPosition, (Vec2{0, 0}));
}

TEST_F(TweenTest, KillTweensEndsEveryTweenOnANodeOnly) {
    Node* other = canvas->CreateChild("Other");
    auto a = MoveAnchoredTo(node, {10, 0}, 1.0f);
    auto b = ScaleTo(node, 2.0f, 1.0f);
    // Owned by the node but turning another one: ownership of the sequence decides, so it must end
    // too.
    auto s = Sequence(node).Append(RotateTo(other, 90, 1.0f));
    auto kept = ScaleTo(other, 2.0f, 1.0f);
    KillTweens(node);
    EXPECT_FALSE(a.IsActive() || b.IsActive() || s.IsActive());
    EXPECT_TRUE(kept.IsActive());
    // Read without a frame in between, so the kill has to take effect in the count at once.
    EXPECT_EQ(engine.tweens.activeCount(), 1u);
}

TEST_F(TweenTest, LoopsUnscaledTimeAndJumps) {
    int completions = 0;
    // With scaled time standing still, movement can come only from SetUpdate(true), which makes a
    // tween follow unscaled time.
    engine.time.timeScale = 0;
    node->localRotation = 0;
    RotateTo(node, 100, 1.0f).SetEase(Ease::Linear).SetLoops(2).SetUpdate(true).OnComplete([&] { ++completions; });
    Node* hopper = canvas->CreateChild("Hopper");
    JumpAnchoredTo(hopper, {100, 0}, 50, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    Step(0.5f);
    EXPECT_FLOAT_EQ(hopper->anchoredPosition.x, 50);
    EXPECT_FLOAT_EQ(hopper->anchoredPosition.y, 50);  // the top of the hop
    Step(0.5f, 2);                                     // into the second loop
    // At 1.5 s the second loop is half done and has restarted from 0, giving 50. Completion is
    // reported once after both loops, not once per loop.
    EXPECT_FLOAT_EQ(node->localRotation, 50);
    EXPECT_EQ(hopper->anchoredPosition, (Vec2{100, 0}));
    Step(0.5f);
    EXPECT_EQ(node->localRotation, 100.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, FloatToWorldMovesAndColours) {
    float value = 2;
    Node* n2 = canvas->CreateChild("N2");
    n2->SetPosition({100, 100, 0});
    FloatTo(node, [&] { return value; }, [&](float v) { value = v; }, 10, 0.5f).SetEase(Ease::Linear);
    MoveTo(n2, {300, 500, 0}, 0.5f);
    MoveXTo(node, 40, 0.5f);
    ColorTo(image, {0, 0, 0, 0.5f}, 0.5f);
    Step(0.25f);
    // Halfway from 2 to 10; the setter writes the same variable that the getter reads, yet the
    // start value is kept from the beginning.
    EXPECT_FLOAT_EQ(value, 6);
    // Half the time, OutQuad: three quarters of the way on every channel, alpha too.
    EXPECT_NEAR(image->color.r, 0.25f, 1e-6f);
    EXPECT_NEAR(image->color.a, 0.625f, 1e-6f);
    Step(0.25f);
    EXPECT_EQ(value, 10.0f);
    // World positions are converted to and from the parent's space, so they get a tolerance,
    // unlike the float and the colour, which must end exactly.
    EXPECT_NEAR(n2->position().x, 300, 1e-3f);
    EXPECT_NEAR(n2->position().y, 500, 1e-3f);
    EXPECT_NEAR(node->position().x, 40, 1e-3f);
    EXPECT_EQ(image->color, (Color{0, 0, 0, 0.5f}));
}

TEST_F(TweenTest, NullTargetsAndMisuseAreErrorsThatChangeNothing) {
    LogCapture logs;
    // The calls chained onto the dead handle must be harmless too, since callers don't test the
    // handle between them.
    auto t = ScaleTo(nullptr, 2.0f, 1.0f).SetEase(Ease::InBack).OnComplete([] {});
    EXPECT_FALSE(t.IsActive());
    auto s = Sequence(node).Append(t).Append(ScaleTo(node, 2.0f, 0.5f));
    auto running = ScaleTo(canvas, 2.0f, 1.0f);
    Step(0.25f);
    s.Append(running);  // the sequence has started
    EXPECT_TRUE(running.IsActive());
    // The null target, the append of its dead handle and the late append produce two errors
    // between them.
    EXPECT_EQ(logs.errors.size(), 2u);
    Step(0.25f);
    // The sequence reaches 2 after 0.5 s in total, so the dead handle added no time to it, and the
    // refused append didn't disturb it.
    EXPECT_EQ(node->localScale.x, 2.0f);
}

}  // namespace
}  // namespace sk

/*
 * Checks the coroutine scheduler by stepping a real engine with chosen frame times and noting the
 * frame number at which each routine goes on. Start runs a routine at once up to its first wait;
 * after that the engine's step resumes it when its wait is over. Routines belong to a node or
 * component and end with it, and handles stop them one by one. Since routines outlive the call
 * that created them, they are handed pointers to the test's locals, which must stay valid until
 * the routine has ended.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"
#include "platform/tween/tween.h"

namespace sk {
namespace {

// A live scene with one owner node under a canvas; frames are stepped with an exact dt.
class RoutineTest : public ::testing::Test {
protected:
    // Builds the scene without stepping, so each test begins at frame 0 and its first step is
    // frame 1.
    RoutineTest() {
        Scene* s = engine.scenes.CreateScene("T");
        Node* canvas = s->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        owner = canvas->CreateChild("Owner");
    }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(dt, {});
    }
    uint64_t frame() const { return engine.time.frameCount; }

    // A member of the fixture, so it is destroyed after the locals of the test body. A routine
    // whose destructors write to such locals must have ended before the test returns.
    Engine engine;
    Node* owner = nullptr;
};

// Sets a flag when destroyed: shows that a routine's locals ran their destructors.
struct Guard {
    bool* destroyed;
    explicit Guard(bool* d) : destroyed(d) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { *destroyed = true; }
};

enum class Kind { Scaled, Unscaled, Frame };

// One row of the timing table; seconds has no effect when the kind is Frame.
struct WaitCase {
    const char* name;
    Kind kind;
    float seconds;
    float dt;
    float timeScale;
    uint64_t resumeFrame;  // frame number at which the routine continues after the wait
};

class WaitTiming : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

// The coroutine keeps only a reference to c. That works with a temporary because Start runs the
// body up to its wait before returning, and nothing reads c afterwards; do not use c below the
// switch.
Routine WaitOnce(const WaitCase& c, uint64_t* resumedAt, const Engine* e) {
    switch (c.kind) {
        case Kind::Scaled: co_await Wait(c.seconds); break;
        case Kind::Unscaled: co_await WaitUnscaled(c.seconds); break;
        case Kind::Frame: co_await NextFrame(); break;
    }
    *resumedAt = e->time.frameCount;
}

TEST_P(WaitTiming, ResumesOnTheFirstFrameAtWhichTheWaitHasElapsed) {
    const WaitCase& c = GetParam();
    engine.time.timeScale = c.timeScale;
    uint64_t resumedAt = 0;
    auto h = engine.routines.Start(owner, WaitOnce(c, &resumedAt, &engine));
    ASSERT_TRUE(h.IsRunning());
    // Frame 0 cannot be a resume frame, so 0 stands for "not yet". The cap of 200 frames keeps a
    // routine that never resumes from hanging the test.
    for (int i = 0; i < 200 && resumedAt == 0; ++i) Step(c.dt);
    EXPECT_EQ(resumedAt, c.resumeFrame);
    EXPECT_FALSE(h.IsRunning());
}

// The expected frame is the first at which the summed frame time reaches the wait. 0.25 s at 0.1 s
// per frame has 0.2 after two frames and is over in frame 3; at half speed each frame adds 0.05,
// so 0.5 s takes 10. Steps of 1/64 are exact in binary, so 32 of them make exactly 0.5.
INSTANTIATE_TEST_SUITE_P(Waits, WaitTiming,
                         ::testing::Values(WaitCase{"HalfSecondAtTenth", Kind::Scaled, 0.5f, 0.1f, 1, 5},
                                           WaitCase{"HalfSecondAt64th", Kind::Scaled, 0.5f, 1.0f / 64, 1, 32},
                                           // 3 x 0.1f sums to just under 0.3f: still frame 3.
                                           WaitCase{"DecimalSumRoundsShort", Kind::Scaled, 0.3f, 0.1f, 1, 3},
                                           WaitCase{"NotAFrameMultiple", Kind::Scaled, 0.25f, 0.1f, 1, 3},
                                           WaitCase{"ZeroIsNextFrame", Kind::Scaled, 0.0f, 0.1f, 1, 1},
                                           WaitCase{"HalfSpeedDoubles", Kind::Scaled, 0.5f, 0.1f, 0.5f, 10},
                                           WaitCase{"UnscaledIgnoresPause", Kind::Unscaled, 0.5f, 0.1f, 0, 5},
                                           WaitCase{"NextFrame", Kind::Frame, 0, 0.1f, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

Routine Timeline(std::vector<std::string>* log, const Engine* e) {
    log->push_back("start@" + std::to_string(e->time.frameCount));
    co_await Wait(0.15f);
    log->push_back("a@" + std::to_string(e->time.frameCount));
    // Entered at frame 2 with 0.05 s "left over": that time is not carried.
    co_await Wait(0.15f);
    log->push_back("b@" + std::to_string(e->time.frameCount));
}

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitAndEachWaitCountsFromItsOwnFrame) {
    std::vector<std::string> log;
    engine.routines.Start(owner, Timeline(&log, &engine));
    EXPECT_EQ(log, (std::vector<std::string>{"start@0"}));
    // The first wait is over at 0.2 s, in frame 2, and the second needs two full frames again.
    // Were the spare 0.05 s carried over, 0.05 + 0.1 would end it in frame 3 already.
    Step(0.1f, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "a@2", "b@4"}));
}

// Starts a routine from Start(), i.e. during a frame's updates, before that frame's tick.
class StartsInUpdate : public ComponentT<StartsInUpdate> {
public:
    // Read in Start, which runs with the first step, so setting it after AddComponent is early
    // enough.
    uint64_t* resumedAt = nullptr;
    // Static and given the pointer as an argument, so the body does not touch the component after
    // a wait.
    static Routine Body(uint64_t* at) {
        co_await Wait(0.2f);
        *at = Engine::Get().time.frameCount;
    }

protected:
    void Start() override { StartRoutine(this, Body(resumedAt)); }
};

TEST_F(RoutineTest, AWaitEnteredDuringUpdatesGetsNothingFromThatFramesTick) {
    uint64_t resumedAt = 0;
    owner->AddComponent<StartsInUpdate>()->resumedAt = &resumedAt;
    Step(0.1f, 3);  // started in frame 1; frames 2 and 3 make 0.2 s
    EXPECT_EQ(resumedAt, 3u);
}

Routine Inner(std::vector<std::string>* log, const Engine* e) {
    log->push_back("inner@" + std::to_string(e->time.frameCount));
    co_await Wait(0.2f);
    log->push_back("inner done@" + std::to_string(e->time.frameCount));
}

Routine Outer(std::vector<std::string>* log, const Engine* e) {
    // The inner routine runs inside this one, and control comes back here in the frame in which it
    // ends.
    co_await Inner(log, e);
    log->push_back("outer@" + std::to_string(e->time.frameCount));
    co_await Wait(0.1f);
    co_await Inner(log, e);
    log->push_back("end@" + std::to_string(e->time.frameCount));
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToCompletionThenContinues) {
    std::vector<std::string> log;
    auto h = engine.routines.Start(owner, Outer(&log, &engine));
    // The inner wait of 0.2 s ends in frame 2, the outer wait of 0.1 s in frame 3, and the second
    // inner run in frame 5. Entering and leaving the inner routine costs no extra frame, which is
    // why "inner done" and the outer entry share a number.
    Step(0.1f, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"inner@0", "inner done@2", "outer@2", "inner@3", "inner done@5", "end@5"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, UntilIsCheckedOncePerFrameAndDoesNotSuspendWhenAlreadyTrue) {
    int checks = 0;
    bool open = false;
    std::vector<uint64_t> passed;
    // State comes in as parameters, which are copied into the coroutine's frame. Captures would
    // stay in the lambda object and dangle if that went away during a wait.
    auto body = [](int* checksOut, bool* openFlag, std::vector<uint64_t>* out) -> Routine {
        co_await Until([] { return true; });
        out->push_back(Engine::Get().time.frameCount);
        // Copies the two pointers; the counter and flag they point to stay with the test, which
        // opens the gate later.
        co_await Until([=] {
            ++*checksOut;
            return *openFlag;
        });
        out->push_back(Engine::Get().time.frameCount);
    };
    engine.routines.Start(owner, body(&checks, &open, &passed));
    EXPECT_EQ(passed, (std::vector<uint64_t>{0}));
    Step(0.1f, 3);
    open = true;
    Step(0.1f);
    EXPECT_EQ(passed, (std::vector<uint64_t>{0, 4}));
    EXPECT_EQ(checks, 5);  // once on entering, then frames 1..4
}

// The guard's flag is set both when the routine finishes and when it is destroyed during the wait,
// so only resumed tells the two apart.
Routine Guarded(bool* destroyed, bool* resumed) {
    Guard g(destroyed);
    co_await Wait(1.0f);
    *resumed = true;
}

TEST_F(RoutineTest, StoppingThroughTheHandleDestroysTheFrameAndNeverResumes) {
    bool destroyed = false, resumed = false;
    auto h = engine.routines.Start(owner, Guarded(&destroyed, &resumed));
    Step(0.1f, 3);
    h.Stop();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(h.IsRunning());
    // Two more seconds, well past the 1 s wait, so a routine that had survived would have set its
    // flag by now.
    Step(0.1f, 20);
    EXPECT_FALSE(resumed);
    h.Stop();  // stopping again is harmless
}

TEST_F(RoutineTest, DestroyingTheOwnerMidWaitEndsTheRoutineBeforeTheOwnerIsFreed) {
    Ref<Node> ownerRef = owner;
    bool ownerAliveAtUnwind = false, resumed = false;
    // Notes, at the moment the routine's locals are destroyed, whether the owner can still be
    // reached. The flag starts as false, so a routine that was never unwound fails the check too.
    struct Probe {
        Ref<Node> node;
        bool* alive;
        ~Probe() { *alive = node.get() != nullptr; }
    };
    auto body = [](Ref<Node> n, bool* alive, bool* res) -> Routine {
        Probe p{n, alive};
        co_await Wait(0.5f);
        *res = true;
    };
    engine.routines.Start(ownerRef, body(ownerRef, &ownerAliveAtUnwind, &resumed));
    Step(0.1f, 2);
    owner->Destroy();
    // The removal is completed within this step: the routine ends first, then the node is freed
    // and the reference reads as null.
    Step(0.1f);
    EXPECT_TRUE(ownerAliveAtUnwind);
    EXPECT_TRUE(ownerRef.IsNull());
    EXPECT_EQ(engine.routines.runningCount(), 0u);
    Step(0.1f, 10);
    EXPECT_FALSE(resumed);
}

TEST_F(RoutineTest, DestroyingTheOwningComponentStopsItsRoutines) {
    // The group merely serves as an owner; its node stays alive, so the routine can end only
    // because the component went.
    auto* group = owner->AddComponent<CanvasGroup>();
    bool destroyed = false, resumed = false;
    engine.routines.Start(group, Guarded(&destroyed, &resumed));
    owner->RemoveComponent(group);
    Step(0.1f);
    EXPECT_TRUE(destroyed);
    Step(0.1f, 20);
    EXPECT_FALSE(resumed);
}

TEST_F(RoutineTest, AnInactiveOwnerFreezesTheWaitUntilItIsActiveAgain) {
    uint64_t resumedAt = 0;
    // Only kind and seconds matter here: the timeScale in this row is not applied to the engine,
    // and resumeFrame is not compared.
    engine.routines.Start(owner, WaitOnce({"", Kind::Scaled, 0.5f, 0, 1, 0}, &resumedAt, &engine));
    Step(0.1f, 2);
    owner->SetActive(false);
    Step(0.1f, 10);
    EXPECT_EQ(resumedAt, 0u);
    owner->SetActive(true);
    Step(0.1f, 3);  // 0.2 s before, 0.3 s now
    // 2 + 10 + 3 = 15. The ten inactive frames advance the frame number but not the wait.
    EXPECT_EQ(resumedAt, 15u);
}

TEST_F(RoutineTest, RoutinesMayStopThemselvesOthersAndStartNewOnesDuringTheTick) {
    std::vector<std::string> log;
    // The routine gets pointers to these handles because its own handle exists only once Start has
    // returned. It waits a frame before using them, and by then both are filled in.
    RoutineHandle victim, self;
    bool victimDestroyed = false, victimResumed = false;
    victim = engine.routines.Start(owner, Guarded(&victimDestroyed, &victimResumed));
    auto killer = [](RoutineHandle* v, RoutineHandle* me, std::vector<std::string>* out) -> Routine {
        co_await NextFrame();
        v->Stop();
        out->push_back("stopped other");
        // Started without an owner, so stopping the routine that launched it does not end it. The
        // lambda is a temporary that is gone after this statement, hence the journal goes in as a
        // parameter.
        Engine::Get().routines.Start([](std::vector<std::string>* o) -> Routine {
            o->push_back("child ran");
            co_await NextFrame();
            o->push_back("child resumed");
        }(out));
        // Stopping itself does not cut the running code short: the handle reads as stopped, the
        // body goes on to its next wait, and nothing after that wait is reached.
        me->Stop();
        out->push_back("runs on to its next wait");
        co_await NextFrame();
        out->push_back("never");
    };
    self = engine.routines.Start(owner, killer(&victim, &self, &log));
    Step(0.1f);
    EXPECT_TRUE(victimDestroyed);
    EXPECT_FALSE(self.IsRunning());
    // The child was started during the tick of frame 1 and resumes in the following one.
    Step(0.1f, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"stopped other", "child ran", "runs on to its next wait", "child resumed"}));
    EXPECT_FALSE(victimResumed);
}

TEST_F(RoutineTest, StopAllEndsEveryRoutineOfAnOwner) {
    Node* other = owner->parent()->CreateChild("Other");
    bool d1 = false, d2 = false, d3 = false, r = false;
    engine.routines.Start(owner, Guarded(&d1, &r));
    // A delayed call belongs to its owner like any routine, so StopAll has to remove it too; the
    // count of 1 below is the routine of the other node.
    engine.routines.DelayedCall(owner, 1.0f, [&] { r = true; });
    engine.routines.Start(other, Guarded(&d3, &r));
    engine.routines.Start(owner, Guarded(&d2, &r));
    engine.routines.StopAll(owner);
    EXPECT_TRUE(d1 && d2);
    EXPECT_FALSE(d3);
    EXPECT_EQ(engine.routines.runningCount(), 1u);
    engine.routines.StopAll(other);  // its guard points at this test's locals
    EXPECT_TRUE(d3);
}

// Collects error lines for one test and restores the former sink at the end. Copying is disabled
// because the sink holds this object's address.
class LogCapture {
public:
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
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

// The co_await makes the whole function a coroutine, so even the first throw happens when the body
// is run and not when Throws is called.
Routine Throws(bool beforeWait) {
    if (beforeWait) throw std::runtime_error("broken at once");
    co_await Wait(0.1f);
    throw std::runtime_error("broken later");
}

TEST_F(RoutineTest, AnExceptionIsLoggedAndRethrownFromTheCallThatRanIt) {
    LogCapture logs;
    EXPECT_THROW(engine.routines.Start(owner, Throws(true)), std::runtime_error);
    engine.routines.Start(owner, Throws(false));
    // The failure surfaces in whichever call was running the body: Start for the early throw, the
    // engine's step for the late one. Both are logged as well.
    EXPECT_THROW(Step(0.1f), std::runtime_error);
    ASSERT_EQ(logs.errors.size(), 2u);
    EXPECT_NE(logs.errors[0].find("broken at once"), std::string::npos);
    EXPECT_NE(logs.errors[1].find("broken later"), std::string::npos);
    EXPECT_EQ(engine.routines.runningCount(), 0u);
    // The scheduler stays usable.
    uint64_t resumedAt = 0;
    engine.routines.Start(owner, WaitOnce({"", Kind::Frame, 0, 0, 1, 0}, &resumedAt, &engine));
    Step(0.1f);
    EXPECT_EQ(resumedAt, frame());
}

TEST_F(RoutineTest, AnExceptionInAnAwaitedRoutineReachesTheAwaitingOne) {
    std::string caught;
    auto outer = [](std::string* out) -> Routine {
        try {
            // The wait of the inner routine ends inside Step, and its exception is rethrown at
            // this co_await. Because it is caught here, the step does not throw and the outer
            // routine ends normally.
            co_await Throws(false);
        } catch (const std::runtime_error& e) {
            *out = e.what();
        }
    };
    auto h = engine.routines.Start(owner, outer(&caught));
    Step(0.1f);
    EXPECT_EQ(caught, "broken later");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, AMissingOwnerIsAnErrorAndNothingRuns) {
    LogCapture logs;
    bool ran = false;
    auto body = [](bool* r) -> Routine {
        *r = true;
        co_return;
    };
    // The cast selects the overload for components. Calling body only creates the coroutine; it
    // would run in Start, which refuses it, so ran stays false.
    auto h = engine.routines.Start(static_cast<Component*>(nullptr), body(&ran));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(logs.errors.size(), 1u);
}

TEST_F(RoutineTest, DelayedCallsFireOnTheirFrameAndCanBeCancelled) {
    std::vector<uint64_t> fired;
    engine.routines.DelayedCall(owner, 0.3f, [&] { fired.push_back(frame()); });
    auto cancelled = engine.routines.DelayedCall(owner, 0.2f, [&] { fired.push_back(999); });
    // Two frames now pass without scaled time, so only the unscaled call can fire, in frame 1.
    // From frame 3 the 0.3 s call gathers 0.1 a frame and fires in frame 5; the cancelled one
    // would have been due in frame 4.
    engine.time.timeScale = 0;
    engine.routines.DelayedCall(owner, 0.1f, [&] { fired.push_back(frame()); }, /*unscaled=*/true);
    Step(0.1f, 2);
    engine.time.timeScale = 1;
    cancelled.Stop();
    Step(0.1f, 5);
    EXPECT_EQ(fired, (std::vector<uint64_t>{1, 5}));
}

}  // namespace
}  // namespace sk

namespace sk {
namespace {

// Behind a full-screen ad the game stands still: time, routines (scaled and unscaled), delayed
// calls and tweens wait, while the frame hooks, where the services run, get the real time.
TEST_F(RoutineTest, ASuspendedEngineHoldsGameTimeAndRunsItsServices) {
    std::vector<std::string> fired;
    engine.routines.DelayedCall(owner, 0.2f, [&] { fired.push_back("scaled"); });
    engine.routines.DelayedCall(owner, 0.2f, [&] { fired.push_back("unscaled"); }, /*unscaled=*/true);
    (void)ScaleTo(owner, 3.0f, 0.2f);
    float serviceTime = 0;
    // The hook refers to a local of this test, so the engine must not be stepped once the test has
    // returned.
    engine.AddFrameHook([&](float dt) { serviceTime += dt; });
    engine.SetSuspended(true);
    // One second of frames, five times what the delayed calls and the tween need, so any time
    // leaking through would show.
    Step(0.1f, 10);
    EXPECT_TRUE(fired.empty());
    EXPECT_FLOAT_EQ(owner->localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(engine.time.time, 0.0f);
    EXPECT_FLOAT_EQ(engine.time.unscaledTime, 0.0f);
    EXPECT_NEAR(serviceTime, 1.0f, 1e-5f);
    engine.SetSuspended(false);
    // Exactly the 0.2 s they were started with: the suspended second counts for nothing, and there
    // is no catching up.
    Step(0.1f, 2);
    EXPECT_EQ(fired, (std::vector<std::string>{"scaled", "unscaled"}));
    EXPECT_FLOAT_EQ(owner->localScale.x, 3.0f);
}

}  // namespace
}  // namespace sk

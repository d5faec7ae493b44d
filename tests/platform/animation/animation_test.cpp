/*
 * Feeds small prefab texts through the prefab parser, puts the resulting trees under a canvas and
 * steps the engine with fixed frame times, then compares poses, events, particle counts and drawn
 * vertices with values worked out by hand. A fixture holds the engine and canvas, and the tests
 * drive animators, particle systems and skeleton views through it. Frame times are 0.125 or 0.25
 * s, which binary floats hold exactly, so sums land on key times and exact comparisons are
 * possible. Changing a step, a key time or a duration means recomputing the expected values that
 * follow it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/scene/animator.h"
#include "platform/scene/graphics.h"
#include "platform/scene/particles.h"
#include "platform/scene/prefab.h"
#include "platform/scene/skeleton.h"
#include "platform/tween/tween.h"

namespace sk {
namespace {

// Collects error lines for as long as it lives by swapping the process's log sink, then puts the
// former one back. Nested captures must end in reverse order, or a sink pointing at a dead object
// would be reinstalled.
class LogCapture {
public:
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            // Lower levels are dropped, so a test can count errors exactly. The view is copied
            // into a string because its text need not outlive the call.
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    ~LogCapture() { SetLogSink(previous_); }
    // The installed sink holds this object's address, and a copy would restore the previous sink a
    // second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> errors;

private:
    LogSink previous_;
};

// Reads a prefab and puts it live under the canvas, as the game's loader does.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        RegisterMotionComponents();
        RegisterMotionComponents();  // a second call changes nothing
        Scene* s = engine.scenes.CreateScene("T");
        canvas = s->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Takes just the root node's JSON and wraps it in the format envelope. The canvas takes
    // ownership and the returned pointer is borrowed. A parse failure is recorded as a test
    // failure and gives null.
    Node* Load(const std::string& rootJson) {
        PrefabContext ctx;
        std::string error;
        auto tree = ParsePrefab("{\"format\":1,\"root\":" + rootJson + "}", ctx, error);
        EXPECT_TRUE(tree) << error;
        return tree ? canvas->AddChild(std::move(tree)) : nullptr;
    }
    // The counterpart of Load for bad input: it expects no tree and hands back the parser's
    // message, adding nothing to the canvas.
    std::string LoadError(const std::string& rootJson) {
        PrefabContext ctx;
        std::string error;
        auto tree = ParsePrefab("{\"format\":1,\"root\":" + rootJson + "}", ctx, error);
        EXPECT_FALSE(tree);
        return error;
    }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(dt, {});
    }

    Engine engine;
    // Borrowed from the scene that the engine holds, so it is valid no longer than the engine.
    Node* canvas = nullptr;
};

// The "pulse" state can be entered from "in" alone, while "show" works from any state. "pulse" has
// no tracks, so it exercises looping events without moving anything.
const char* kPanel = R"({"name":"Screen","components":[{"type":"Animator","default":"idle",
  "states":{
    "idle":{"duration":1,"loop":false,"tracks":[{"path":"Panel","pos":[[0,0,0]],"alpha":[[0,1]]}]},
    "in":{"duration":0.5,"loop":false,
          "tracks":[{"path":"Panel","pos":[[0,0,-100],[0.5,0,0]],"scale":[[0,0.5,0.5],[0.25,1,1]],
                     "alpha":[[0,0],[0.5,1]],"active":[[0,0],[0.25,1]]},
                    {"path":"Panel/Bar","fill":[[0,0],[0.5,1]],"rot":[[0,0],[0.5,90]]}],
          "events":[[0,"OnShowBegin"],[0.25,"OnHalf"],[0.5,"OnShowEnd"]]},
    "pulse":{"duration":0.5,"loop":true,"events":[[0,"Start"],[0.25,"Mid"],[0.5,"End"]]}},
  "transitions":[{"from":"any","trigger":"show","to":"in"},{"from":"in","trigger":"pulse","to":"pulse"}]}],
  "children":[{"name":"Panel","components":[{"type":"CanvasGroup"}],
               "children":[{"name":"Bar","components":[{"type":"Image","imageType":"filled"}]}]}]})";

TEST_F(AnimationTest, AnimatorPosesKeysAndFiresEachEventOncePerPass) {
    Node* screen = Load(kPanel);
    ASSERT_TRUE(screen);
    auto* anim = screen->GetComponent<Animator>();
    Node* panel = screen->Find("Panel");
    Node* bar = screen->Find("Panel/Bar");
    std::vector<std::string> events;
    anim->onEvent = [&](const std::string& e) { events.push_back(e); };
    int ends = 0;
    anim->SetEventHandler("OnShowEnd", [&] { ++ends; });
    EXPECT_EQ(anim->currentState(), "idle");

    anim->SetTrigger("show");
    EXPECT_EQ(anim->currentState(), "in");
    // No frame has run yet: the trigger itself applies the keys at time 0, and the panel's
    // "active" track starts at 0.
    EXPECT_FALSE(panel->activeSelf());
    Step(0.125f, 2);  // t = 0.25
    // Halfway through the 0.5 s clip: y runs from -100 to 0 and gives -50, and the bar's rotation
    // is 45 of 90. Scale and "active" have keys at exactly 0.25, so they already show those keys'
    // values.
    EXPECT_EQ(panel->anchoredPosition, (Vec2{0, -50}));
    EXPECT_EQ(panel->localScale.x, 1.0f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);
    EXPECT_FLOAT_EQ(bar->GetComponent<Image>()->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(bar->localRotation, 45);
    // Runs 0.5 s past the clip's end, to show that a state that does not loop holds its last pose
    // and does not repeat its events.
    Step(0.125f, 6);
    EXPECT_EQ(events, (std::vector<std::string>{"OnShowBegin", "OnHalf", "OnShowEnd"}));
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 1.0f);

    events.clear();
    anim->SetTrigger("pulse");
    Step(0.125f, 12);  // three passes of 0.5 s
    // Three passes give nine events. The tenth is the "Start" of the fourth pass, because landing
    // on 1.5 s fires both the "End" at 0.5 and the key at 0 of the next pass.
    EXPECT_EQ(events, (std::vector<std::string>{"Start", "Mid", "End", "Start", "Mid", "End", "Start", "Mid", "End",
                                                "Start"}));
}

TEST_F(AnimationTest, PlayAtTheEndPosesWithoutFiringAndADisabledAnimatorHolds) {
    LogCapture logs;
    Node* screen = Load(kPanel);
    auto* anim = screen->GetComponent<Animator>();
    std::vector<std::string> events;
    anim->onEvent = [&](const std::string& e) { events.push_back(e); };
    // The last argument is a normalized start time, so 1 jumps to the final pose. Events on the
    // way, even the one at the very end, are skipped.
    EXPECT_TRUE(anim->Play("in", 0, 1));
    EXPECT_EQ(screen->Find("Panel")->anchoredPosition, (Vec2{0, 0}));
    Step(0.125f, 4);
    EXPECT_TRUE(events.empty());

    anim->Play("in");
    anim->SetEnabled(false);
    Step(0.125f, 4);
    EXPECT_EQ(anim->normalizedTime(), 0.0f);
    anim->SetEnabled(true);
    Step(0.125f);
    // The event at time 0 waits for the first frame the animator is enabled; Play alone does not
    // fire it, and the disabled frames did not lose it.
    EXPECT_EQ(events, (std::vector<std::string>{"OnShowBegin"}));

    EXPECT_FALSE(anim->Play("missing"));
    EXPECT_EQ(anim->currentState(), "in");
    EXPECT_EQ(logs.errors.size(), 1u);
}

TEST_F(AnimationTest, MalformedMotionDataIsALoadError) {
    // Each pair is a broken prefab and a word its error must contain, so the message has to point
    // at the offending name, field or rule.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"A","components":[{"type":"Animator","default":"nope","states":{}}]})", "nope"},
        {R"({"name":"A","components":[{"type":"Animator","states":{"s":{"tracks":[{"pos":[[0,1]]}]}}}]})", "pos"},
        {R"({"name":"A","components":[{"type":"Animator","states":{"s":{"tracks":[{"rot":[[1,0],[0,5]]}]}}}]})", "sorted"},
        {R"({"name":"A","components":[{"type":"ParticleSystem","shape":"cone"}]})", "cone"},
        {R"({"name":"A","components":[{"type":"ParticleSystem","startSize":"big"}]})", "startSize"},
        {R"({"name":"A","components":[{"type":"SkeletonView","animations":{"a":{"duration":0}}}]})", "duration"},
    };
    for (const auto& [json, word] : cases) {
        SCOPED_TRACE(json);
        std::string error = LoadError(json);
        EXPECT_NE(error.find(word), std::string::npos) << error;
    }
}

TEST_F(AnimationTest, ParticleCountsFollowBurstsRateAndLifetime) {
    Node* fx = Load(R"({"name":"Fx","components":[{"type":"ParticleSystem","duration":1,"loop":false,
        "rateOverTime":8,"bursts":[[0,5],[0.5,3]],"startLifetime":0.5,"startSpeed":100,"maxParticles":50}]})");
    auto* ps = fx->GetComponent<ParticleSystem>();
    EXPECT_TRUE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 5u);  // the burst at 0 goes out on play
    std::vector<size_t> counts;
    for (int i = 0; i < 14; ++i) {
        Step(0.125f);
        counts.push_back(ps->particleCount());
    }
    // One particle per frame from the rate, each living four frames; the first burst dies in
    // frame 4 as the second goes out; emission ends at 1 s (frame 8).
    EXPECT_EQ(counts, (std::vector<size_t>{6, 7, 8, 7, 7, 7, 7, 4, 3, 2, 1, 0, 0, 0}));
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    Step(0.125f);
    // Stop ends emission but lets living particles finish, so the system still counts as playing.
    // Four more frames cover the whole 0.5 s lifetime.
    ps->Stop();
    EXPECT_TRUE(ps->isPlaying());
    Step(0.125f, 4);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST_F(AnimationTest, WorldSpaceParticlesStayWhereTheyWereEmitted) {
    Step(0.125f);  // the canvas is laid out, as it is whenever the game makes an effect
    Node* fx = Load(R"({"name":"Trail","components":[{"type":"ParticleSystem","duration":10,"rateOverTime":0,
        "bursts":[[0,1]],"startLifetime":5,"startSpeed":0,"simulationSpace":"world"}]})");
    Node* local = Load(R"({"name":"Local","components":[{"type":"ParticleSystem","duration":10,"rateOverTime":0,
        "bursts":[[0,1]],"startLifetime":5,"startSpeed":0}]})");
    Step(0.125f);
    Vec3 before = fx->position();
    fx->SetPosition(before + Vec3{300, 0, 0});
    local->SetPosition(local->position() + Vec3{300, 0, 0});
    Step(0.125f);
    DrawList list;
    engine.BuildDrawList(list);
    std::vector<float> centres;
    // Relies on draw order following child order: the trail was loaded first, so its centre comes
    // first. With zero speed, the mean of a particle's vertices is its emission point.
    for (const DrawItem& item : list.items)
        if (item.node == fx || item.node == local) {
            float x = 0;
            for (uint32_t v = item.firstVertex; v < item.firstVertex + item.vertexCount; ++v) x += list.vertices[v].pos.x;
            centres.push_back(x / static_cast<float>(item.vertexCount));
        }
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_NEAR(centres[0], before.x, 1e-3f);        // the trail particle stayed
    EXPECT_NEAR(centres[1], before.x + 300, 1e-3f);  // the local one moved with its node
}

// The head rests at a position, rotation and scale of its own, so a pose applied as absolute
// values would not match the expected ones. The tail is keyed by "idle" but not by "touch".
const char* kMascot = R"({"name":"Dog","components":[{"type":"SkeletonView","default":"idle",
  "animations":{
    "idle":{"duration":1,"tracks":[{"bone":"tail","rot":[[0,0],[0.5,10],[1,0]]}]},
    "touch":{"duration":1,"tracks":[{"bone":"head","pos":[[0,0,0],[1,10,0]],"rot":[[0,0],[1,90]],
                                      "scale":[[0,1,1],[1,2,2]]}]}}}],
  "children":[{"name":"body","children":[
      {"name":"head","rect":{"pos":[10,20],"rot":5,"scale":[2,2]},"components":[{"type":"Image","color":[1,1,1,0.5]}]},
      {"name":"tail","components":[{"type":"Image"}]}]}]})";

TEST_F(AnimationTest, SkeletonPosesBonesRelativeToRestAtKeyTimes) {
    Node* dog = Load(kMascot);
    auto* sk = dog->GetComponent<SkeletonView>();
    Node* head = dog->FindDeep("head");
    Node* tail = dog->FindDeep("tail");
    EXPECT_EQ(sk->currentAnimation(), "idle");
    Step(0.125f, 4);
    EXPECT_FLOAT_EQ(tail->localRotation, 10);

    std::vector<std::string> completed;
    sk->onComplete = [&](const std::string& n) { completed.push_back(n); };
    ASSERT_TRUE(sk->SetAnimation(0, "touch", false));
    EXPECT_EQ(tail->localRotation, 0.0f);  // not keyed by "touch": back at rest
    Step(0.125f, 4);
    // At half of "touch", position and rotation add to rest and scale multiplies it: 10 + 5 = 15,
    // 5 + 45 = 50 and 2 x 1.5 = 3.
    EXPECT_EQ(head->anchoredPosition, (Vec2{15, 20}));
    EXPECT_FLOAT_EQ(head->localRotation, 50);
    EXPECT_FLOAT_EQ(head->localScale.x, 3);
    sk->timeScale = 0;
    Step(0.125f, 4);
    EXPECT_FLOAT_EQ(head->localRotation, 50);
    sk->timeScale = 1;
    Step(0.125f, 8);
    EXPECT_FLOAT_EQ(head->localRotation, 95);  // held at the end
    EXPECT_EQ(completed, (std::vector<std::string>{"touch"}));
    EXPECT_EQ(sk->GetAnimationDuration("touch"), 1.0f);

    LogCapture logs;
    EXPECT_FALSE(sk->SetAnimation(0, "fly", false));
    EXPECT_EQ(sk->currentAnimation(), "touch");
    EXPECT_EQ(logs.errors.size(), 1u);
}

TEST_F(AnimationTest, SkeletonQueuesLoopsAndFadesAsOneImage) {
    Node* dog = Load(kMascot);
    auto* sk = dog->GetComponent<SkeletonView>();
    std::vector<std::string> completed;
    sk->onComplete = [&](const std::string& n) { completed.push_back(n); };
    sk->SetAnimation(0, "touch", false);
    // The delay counts from the end of "touch", not its start: at 1 s "touch" is still current,
    // and "idle" takes over at 1.25 s.
    sk->AddAnimation(0, "idle", true, 0.25f);
    Step(0.25f, 4);
    EXPECT_EQ(sk->currentAnimation(), "touch");
    Step(0.25f);
    EXPECT_EQ(sk->currentAnimation(), "idle");
    Step(0.25f, 8);  // two passes of the loop
    EXPECT_EQ(completed, (std::vector<std::string>{"touch", "idle", "idle"}));

    FadeImage(sk, 0.5f, 0.25f).SetEase(Ease::Linear);
    Step(0.25f);
    // The fade multiplies each image's authored alpha instead of replacing it: the head's 0.5
    // becomes 0.25, and the tail's 1 becomes 0.5.
    EXPECT_FLOAT_EQ(dog->FindDeep("head")->GetComponent<Image>()->color.a, 0.25f);
    EXPECT_FLOAT_EQ(dog->FindDeep("tail")->GetComponent<Image>()->color.a, 0.5f);
}

}  // namespace
}  // namespace sk

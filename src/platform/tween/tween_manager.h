#pragma once
// Runs tweens and sequences once per frame (Engine::Step, after the routines).
//
// Timing: a tween or sequence made during a frame starts on the next frame's tick and from
// then on advances by each frame's dt (scaled, or unscaled when SetUpdate(true)); its start
// values are read when it actually starts (after its delay, or when its step of a sequence
// begins), never when it is built. A tween ends on the first tick at which its time is
// reached, exactly at its end values.
//
// Lifetime: a tween dies with its target node, a sequence with its owner node: silently, no
// callback, no access after they are freed. Kill(false) leaves values where they are and runs
// nothing; Kill(true) jumps to the end values and runs the completion callbacks once.
// Tweens may be made and killed from inside callbacks during the tick.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/tween/ease.h"

namespace sk {

class Component;
class Node;
class TweenManager;

namespace detail {

// Plain properties of the node come first (up to Rotation), then the hops, then those of a
// component.
enum class TweenProp : uint8_t {
    Position, AnchoredPosition, LocalX, LocalY, WorldX, WorldY, Scale, Rotation, JumpAnchored, JumpWorld,
    GraphicAlpha, GroupAlpha, Fill, GraphicColor, Float, Sequence,
};
// Written from the tween's own record alone: these take the tick's short path.
[[nodiscard]] constexpr bool IsPlainNodeProp(TweenProp p) { return p <= TweenProp::Rotation; }
[[nodiscard]] constexpr bool IsComponentProp(TweenProp p) {
    return p >= TweenProp::GraphicAlpha && p <= TweenProp::GraphicColor;
}

struct SequenceItem {
    double start = 0;             // seconds from the start of the sequence
    uint32_t slot = 0;            // the tween, unless this is a callback
    uint32_t generation = 0;      // of that tween: its slot is reused once it has ended
    std::function<void()> callback;
    bool isCallback = false;
    bool done = false;
};

// What every frame reads and writes: one cache line per slot, in one contiguous array, so that
// a frame of many tweens walks memory in order and touches nothing else but their targets.
struct alignas(64) TweenHot {
    double elapsed = 0;           // seconds since the tween (with its delay) started
    double duration = 0, delay = 0;  // seconds, set as floats; wide as the step reckons in doubles
    Ref<Node> node;               // target node; for a sequence its owner
    float from[3] = {0, 0, 0};    // start values, up to three channels (a colour's alpha: TweenCold)
    float to[3] = {0, 0, 0};      // end values
    int32_t loops = 1;            // -1: forever
    TweenProp prop = TweenProp::Float;
    Ease ease = kDefaultEase;
    bool unscaled : 1 = false;    // advanced by real time (first: it indexes the frame's two dts)
    bool live : 1 = false;        // in use and not yet ended
    bool inSequence : 1 = false;  // advanced by its sequence, not by the manager
    bool begun : 1 = false;       // start values captured
    bool hasOwner : 1 = false;    // node was given (sequences may have none)
    bool waiting : 1 = false;     // made in a frame whose tick has not passed yet
    // A standalone tween of a plain node property that has begun and was still running after
    // its last step: the tick takes its short path while the node lives and the run goes on.
    // Set only by the tick, cleared when the tween ends (nothing else can make it untrue).
    bool steady : 1 = false;
};
static_assert(sizeof(TweenHot) == 64);

// The rest of a slot: handle generation, the targets and values of the less common kinds,
// callbacks and a sequence's timeline. Read when a tween is made, starts or ends, and each
// frame only by hops, component, Float and sequence tweens.
struct TweenCold {
    uint32_t generation = 0;
    uint64_t madeInFrame = 0;
    Ref<Component> component;     // target component for graphic, group and fill properties
    float height = 0;             // jump height, canvas units (anchored) or pixels (world)
    float fromAlpha = 0, toAlpha = 0;  // the fourth channel of a colour tween
    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete;
    // Sequence only.
    std::vector<SequenceItem> items;  // by start time, ties in the order they were added
    double lastStart = 0;             // where Join places the next tween
    double span = 0;                  // length of the timeline
};

// A live slot's two parts; empty when the handle is stale. Valid until the next tween is made.
struct TweenView {
    TweenHot* hot = nullptr;
    TweenCold* cold = nullptr;
    explicit operator bool() const { return hot != nullptr; }
};

}  // namespace detail

// Names one tween or sequence; harmless once it has ended.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenManager* m, uint32_t slot, uint32_t generation) : manager_(m), slot_(slot), gen_(generation) {}
    // complete=false: stops where it is, no callbacks. complete=true: jumps to the end values
    // (a sequence runs its remaining steps and callbacks in order) and runs OnComplete once.
    void Kill(bool complete = false) const;
    [[nodiscard]] bool IsActive() const;
    [[nodiscard]] TweenManager* manager() const { return manager_; }
    [[nodiscard]] uint32_t slot() const { return slot_; }
    [[nodiscard]] uint32_t generation() const { return gen_; }

protected:
    [[nodiscard]] detail::TweenView data() const;
    TweenManager* manager_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

class TweenManager {
public:
    TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // See Scheduler::SetFrameCounter: the engine's frame number decides when a new tween starts.
    void SetFrameCounter(const uint64_t* counter) { frameCounter_ = counter; }
    [[nodiscard]] uint64_t frame() const { return frameCounter_ ? *frameCounter_ : ownFrame_; }

    // A new, live entry (not advanced until the next tick).
    [[nodiscard]] TweenHandle Create(detail::TweenProp prop, Node* node, float duration);
    [[nodiscard]] detail::TweenView Find(uint32_t slot, uint32_t generation);
    // Moves a standalone tween into a sequence at `start` seconds; false (logged) when the
    // tween is gone, already started or already in a sequence.
    [[nodiscard]] bool AddToSequence(const TweenHandle& sequence, const TweenHandle& tween, double start);
    void AddCallback(const TweenHandle& sequence, double at, std::function<void()> fn);
    void Kill(uint32_t slot, uint32_t generation, bool complete);
    // Kills standalone tweens targeting the node and sequences it owns.
    void KillAll(const Node* node, bool complete = false);
    [[nodiscard]] size_t activeCount() const;
    // Live tweens whose target (a sequence: its owner) is gone; 0 after every frame.
    [[nodiscard]] size_t orphanCount() const;

    void Tick(float scaledDt, float unscaledDt);
    // Ends, silently, tweens whose target (or sequence owner) is marked for destruction;
    // the engine calls it just before it frees marked objects.
    void KillDoomed();
    void Clear();

private:
    enum class Outcome : uint8_t { Running, Ended, Died, Gone };  // Gone: killed by its own callback
    // Sets a tween or sequence to `local` seconds of its own time (delay included). Both take
    // a slot rather than a reference: user code they run (getters, setters, callbacks) may
    // make tweens, which can move the hot array.
    Outcome AdvanceTween(uint32_t slot, double local);
    Outcome AdvanceSequence(uint32_t slot, double local);
    void Begin(uint32_t slot);
    void Apply(uint32_t slot, float eased, Node* node);
    static void ApplyToNode(const detail::TweenHot& t, float eased, Node* node);
    static bool StepSteady(const detail::TweenHot& t);
    void End(uint32_t slot);
    // Whether a sequence's tween step is still the live tween it was made with.
    [[nodiscard]] bool StepLive(const detail::SequenceItem& item) const;
    [[nodiscard]] bool TargetGone(uint32_t slot) const;
    [[nodiscard]] double Span(uint32_t slot) const;

    // Slot i is hot_[i] and cold_[i]. The cold part is a deque so that its entries (callbacks
    // being run, a timeline being walked) stay put while callbacks add more.
    std::vector<detail::TweenHot> hot_;
    std::deque<detail::TweenCold> cold_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> ended_;          // slots to recycle after the tick
    const uint64_t* frameCounter_ = nullptr;
    uint64_t ownFrame_ = 0;
};

// Kills every tween on the node (on the current tween manager), as TweenManager::KillAll.
void KillTweens(const Node* node, bool complete = false);

}  // namespace sk

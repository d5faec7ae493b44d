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

enum class TweenProp : uint8_t {
    Position, AnchoredPosition, LocalX, LocalY, WorldX, WorldY, Scale, Rotation,
    GraphicAlpha, GroupAlpha, Fill, GraphicColor, JumpAnchored, JumpWorld, Float, Sequence,
};

struct SequenceItem {
    double start = 0;             // seconds from the start of the sequence
    uint32_t slot = 0;            // the tween, unless this is a callback
    std::function<void()> callback;
    bool isCallback = false;
    bool done = false;
};

struct TweenData {
    uint32_t generation = 0;
    bool live = false;            // in use and not yet ended
    bool inSequence = false;      // advanced by its sequence, not by the manager
    bool begun = false;           // start values captured
    bool unscaled = false;
    bool hasOwner = false;        // node was given (sequences may have none)
    TweenProp prop = TweenProp::Float;
    Ease ease = kDefaultEase;
    int loops = 1;                // -1: forever
    uint64_t madeInFrame = 0;
    float duration = 0, delay = 0;
    double elapsed = 0;           // seconds since the tween (with its delay) started
    Ref<Node> node;               // target node; for a sequence its owner
    Ref<Component> component;     // target component for graphic, group and fill properties
    float from[4] = {0, 0, 0, 0};
    float to[4] = {0, 0, 0, 0};
    float height = 0;             // jump height, canvas units (anchored) or pixels (world)
    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete;
    // Sequence only.
    std::vector<SequenceItem> items;  // by start time, ties in the order they were added
    double lastStart = 0;             // where Join places the next tween
    double span = 0;                  // length of the timeline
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
    [[nodiscard]] detail::TweenData* data() const;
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
    [[nodiscard]] detail::TweenData* Find(uint32_t slot, uint32_t generation);
    // Moves a standalone tween into a sequence at `start` seconds; false (logged) when the
    // tween is gone, already started or already in a sequence.
    [[nodiscard]] bool AddToSequence(const TweenHandle& sequence, const TweenHandle& tween, double start);
    void AddCallback(const TweenHandle& sequence, double at, std::function<void()> fn);
    void Kill(uint32_t slot, uint32_t generation, bool complete);
    // Kills standalone tweens targeting the node and sequences it owns.
    void KillAll(const Node* node, bool complete = false);
    [[nodiscard]] size_t activeCount() const;

    void Tick(float scaledDt, float unscaledDt);
    // Ends, silently, tweens whose target (or sequence owner) is marked for destruction;
    // the engine calls it just before it frees marked objects.
    void KillDoomed();
    void Clear();

private:
    enum class Outcome : uint8_t { Running, Ended, Died, Gone };  // Gone: killed by its own callback
    // Sets a tween or sequence to `local` seconds of its own time (delay included).
    Outcome AdvanceTween(detail::TweenData& t, double local);
    Outcome AdvanceSequence(uint32_t slot, double local);
    void Begin(detail::TweenData& t);
    void Apply(detail::TweenData& t, float eased);
    void Apply(detail::TweenData& t, float eased, Node* node);
    void End(uint32_t slot);
    [[nodiscard]] static bool TargetGone(const detail::TweenData& t);
    [[nodiscard]] static double Span(const detail::TweenData& t);

    std::deque<detail::TweenData> slots_;  // a deque: entries stay put while callbacks add more
    std::vector<uint32_t> free_;
    std::vector<uint32_t> ended_;          // slots to recycle after the tick
    const uint64_t* frameCounter_ = nullptr;
    uint64_t ownFrame_ = 0;
    int tickDepth_ = 0;
};

// Kills every tween on the node (on the current engine), as TweenManager::KillAll.
void KillTweens(const Node* node, bool complete = false);

}  // namespace sk

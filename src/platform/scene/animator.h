#pragma once
// Animator: named clips (states) of keyed node properties, triggers that switch between
// them, and events at key times. Prefab data:
//
//   {"type":"Animator","default":"idle","speed":1,
//    "states":{"in":{"duration":0.5,"loop":false,
//                    "tracks":[{"path":"Panel","pos":[[t,x,y],...],"scale":[[t,sx,sy],...],
//                               "rot":[[t,deg],...],"alpha":[[t,a],...],"fill":[[t,f],...],
//                               "active":[[t,0|1],...]}],
//                    "events":[[0.3,"OnShowEnd"]]}},
//    "transitions":[{"from":"any","trigger":"show","to":"in"}]}
//
// Paths are below the animator's node ("" is the node itself). Values are absolute:
// pos = anchored position (canvas units), scale = x and y scale, rot = z degrees, alpha = the
// node's CanvasGroup alpha if it has one, otherwise its Image's or Text's colour alpha,
// fill = Image fill amount, active = on from a key of 1 until the next key (no blending).
// Between keys values are linear; before the first key the first holds, after the last the last.
//
// Time: a state plays at `speed` while the component is enabled and its node active; a
// disabled animator holds its pose. Events fire exactly once per pass as time crosses them:
// (previous, current] each frame, so an event at the end fires on the frame the state
// reaches it, and on every pass of a looping state; Play from the start also fires events at 0.
// Only layer 0 exists.
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/component.h"

namespace sk {

// Keys of `width` values each, stored flat as (time, v0, ..., v[width-1]) and sorted by time.
struct KeyCurve {
    int width = 1;
    std::vector<float> keys;
    [[nodiscard]] bool empty() const { return keys.empty(); }
    [[nodiscard]] size_t count() const { return keys.size() / static_cast<size_t>(width + 1); }
    // Linear between keys (step: the value of the last key at or before t), clamped at the ends.
    void Sample(float t, float* out, bool step = false) const;
};
// Reads [[t, v...], ...] into `out`; throws std::runtime_error naming `what` on bad data
// (wrong arity, non-numbers, times out of order).
void ReadKeyCurve(const nlohmann::json& j, int width, const char* what, KeyCurve& out);

struct AnimatorTrack {
    std::string path;
    KeyCurve pos{2, {}}, scale{2, {}}, rot{1, {}}, alpha{1, {}}, fill{1, {}}, active{1, {}};
};

struct AnimatorState {
    float duration = 1;
    bool loop = false;
    std::vector<AnimatorTrack> tracks;
    std::vector<std::pair<float, std::string>> events;  // by time
};

struct AnimatorTransition {
    std::string from;  // a state name or "any"
    std::string trigger;
    std::string to;
};

class Animator : public ComponentT<Animator> {
public:
    std::unordered_map<std::string, AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
    float speed = 1;
    // Called with each event's name (after its registered handler, if any).
    std::function<void(const std::string&)> onEvent;

    void SetEventHandler(const std::string& name, std::function<void()> fn) { handlers_[name] = std::move(fn); }
    // Starts `state` at normalizedTime (0..1) and applies its pose at once. An unknown state
    // is an error: logged, nothing changes, false.
    bool Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    // Takes the first transition from the current state (or "any") with this trigger; a
    // trigger that matches none now waits until one matches or ResetTrigger.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    [[nodiscard]] const std::string& currentState() const { return current_; }
    [[nodiscard]] float normalizedTime() const;
    [[nodiscard]] bool HasState(const std::string& name) const { return states.count(name) > 0; }

protected:
    void Awake() override;
    void Update(float dt) override;

private:
    void ApplyPose();
    [[nodiscard]] bool TakeTransition(const std::string& trigger);
    // Fires events with times in (from, to] (or [from, to] when inclusive); false when a
    // handler switched the state, which ends this pass.
    bool FireEvents(const AnimatorState& s, float from, float to, bool inclusive);

    std::unordered_map<std::string, std::function<void()>> handlers_;
    std::vector<std::string> pending_;
    std::vector<Ref<Node>> targets_;  // per track of the current state
    std::string current_;
    float time_ = 0;
    bool fromStart_ = false;  // events at the start time still to fire
    uint64_t playCount_ = 0;
};

// Registers Animator, ParticleSystem and SkeletonView with the prefab reader; safe to call
// more than once.
void RegisterMotionComponents();

}  // namespace sk

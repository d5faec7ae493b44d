/*
 * Plays keyed clips on a node subtree by turning a running clock into sampled values written
 * straight to nodes and their components. Play selects a state, resets the clock and writes the
 * first pose; Update then takes a waiting trigger, advances the clock, fires the events it crossed
 * and samples again through ApplyPose. Event handlers may call Play in the middle of this, so
 * playCount_ tells the caller that the clock now belongs to another state. ReadAnimator builds the
 * states from prefab JSON and enforces the key and event order that sampling and firing rely on.
 */
#include "platform/scene/animator.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "platform/scene/particles.h"
#include "platform/scene/prefab.h"
#include "platform/scene/skeleton.h"

namespace sk {
using nlohmann::json;

// Leaves `out` untouched when there are no keys, so callers check empty() first. Otherwise `out`
// must have room for `width` floats.
void KeyCurve::Sample(float t, float* out, bool step) const {
    const size_t stride = static_cast<size_t>(width + 1);
    const size_t n = count();
    if (n == 0) return;
    const float* k = keys.data();
    // Counts the keys at or before t, so key hi - 1 is the one in force and key hi the next. Where
    // two keys share a time the later one wins, which gives an instant jump.
    size_t hi = 0;
    while (hi < n && k[hi * stride] <= t) ++hi;
    if (hi == 0 || hi == n || step) {
        const float* v = k + (hi == 0 ? 0 : hi - 1) * stride + 1;
        std::copy(v, v + width, out);
        return;
    }
    // With keys (0, 10) and (1, 20) and t = 0.25, hi is 1 and u is 0.25, so the result is 10 + 10
    // * 0.25 = 12.5.
    const float* a = k + (hi - 1) * stride;
    const float* b = k + hi * stride;
    float span = b[0] - a[0];
    float u = span > 0 ? (t - a[0]) / span : 1.0f;
    for (int i = 0; i < width; ++i) out[i] = a[i + 1] + (b[i + 1] - a[i + 1]) * u;
}

// An empty array is accepted and yields an empty curve, which ApplyPose treats as a property not
// animated.
void ReadKeyCurve(const json& j, int width, const char* what, KeyCurve& out) {
    out.width = width;
    out.keys.clear();
    if (!j.is_array()) throw std::runtime_error(std::string(what) + " must be an array of keys");
    float last = -1e30f;
    for (const json& key : j) {
        if (!key.is_array() || key.size() != static_cast<size_t>(width + 1))
            throw std::runtime_error(std::string(what) + " keys need " + std::to_string(width + 1) + " numbers");
        for (const json& v : key)
            if (!v.is_number()) throw std::runtime_error(std::string(what) + " keys must be numbers");
        float t = key[0].get<float>();
        // Equal times pass, so a jump can be written as two keys at one time.
        if (t < last) throw std::runtime_error(std::string(what) + " keys must be sorted by time");
        last = t;
        for (const json& v : key) out.keys.push_back(v.get<float>());
    }
}

// Gives 0 for an unknown state or one without length, which also avoids dividing by zero. At time
// 0.25 of a 0.5 second state it gives 0.5.
float Animator::normalizedTime() const {
    auto it = states.find(current_);
    if (it == states.end() || it->second.duration <= 0) return 0;
    return time_ / it->second.duration;
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
    auto it = states.find(state);
    if (it == states.end()) {
        LogError("Animator on \"" + (node() ? node()->Path() : std::string()) + "\": no state \"" + state + "\"");
        return false;
    }
    if (layer != 0) LogError("Animator: only layer 0 exists; playing \"" + state + "\" there");
    current_ = state;
    time_ = Clamp01(normalizedTime) * it->second.duration;
    // No event fires here; the flag makes the next Update include events at exactly time 0, which
    // its half-open range would otherwise skip.
    fromStart_ = normalizedTime <= 0;
    // Counts even a replay of the same state, which comparing names would not reveal to
    // FireEvents.
    ++playCount_;
    // The cache is indexed by track of the old state. ApplyPose notices only a changed size, so a
    // new state with as many tracks would drive the old nodes if this were left out.
    targets_.clear();
    ApplyPose();
    return true;
}

// Tries the trigger at once and queues it only when no transition matches; a name already waiting
// is not queued twice.
void Animator::SetTrigger(const std::string& name) {
    if (TakeTransition(name)) return;
    if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { pending_.erase(std::remove(pending_.begin(), pending_.end(), name), pending_.end()); }

// List order decides: an "any" transition placed before one from the current state wins for the
// same trigger.
bool Animator::TakeTransition(const std::string& trigger) {
    for (const AnimatorTransition& t : transitions)
        if (t.trigger == trigger && (t.from == "any" || t.from == current_)) return Play(t.to);
    return false;
}

void Animator::Awake() {
    // A state already chosen by an earlier Play is kept.
    if (current_.empty() && !defaultState.empty()) Play(defaultState);
}

bool Animator::FireEvents(const AnimatorState& s, float from, float to, bool inclusive) {
    uint64_t play = playCount_;
    for (const auto& [at, name] : s.events) {
        // Relies on events being sorted by time.
        if (at > to) break;
        // Leaving out `from` keeps an event from firing twice: one at 0.3 fires in the frame that
        // ends at 0.3, not in the next, which starts there.
        if (at < from || (at == from && !inclusive)) continue;
        // Copies: a handler may replace the handlers or the states.
        std::string event = name;
        if (auto h = handlers_.find(event); h != handlers_.end()) {
            auto fn = h->second;
            fn();
        }
        if (onEvent) {
            auto fn = onEvent;
            fn(event);
        }
        if (playCount_ != play) return false;
    }
    return true;
}

void Animator::Update(float dt) {
    // At most one waiting trigger is taken per frame, the earliest set that matches. The state it
    // starts is then advanced by this same frame's dt.
    for (size_t i = 0; i < pending_.size(); ++i)
        if (TakeTransition(pending_[i])) {
            pending_.erase(pending_.begin() + static_cast<long>(i));
            break;
        }
    auto it = states.find(current_);
    if (it == states.end()) return;
    const AnimatorState& s = it->second;
    float from = time_;
    float to = time_ + dt * speed;
    bool inclusive = fromStart_;
    // Cleared before any event fires, so that a handler calling Play can set it again for the new
    // state.
    fromStart_ = false;
    // A state without length stays at 0: its events at 0 fire once after Play, and the pose Play
    // applied stands.
    if (s.duration <= 0) {
        time_ = 0;
        FireEvents(s, 0, 0, inclusive);
        return;
    }
    if (!s.loop) {
        // Once the end is reached, from and time_ both equal the duration, so the range is empty
        // and end events do not repeat, while the pose is still written each frame.
        time_ = std::min(to, s.duration);
        // On false, Play has already set the clock and pose of the new state, so nothing more may
        // be written here.
        if (!FireEvents(s, from, time_, inclusive)) return;
        ApplyPose();
        return;
    }
    // Each pass fires its own events, those at 0 and at the end alike, even when one long
    // frame crosses several passes of a short loop.
    float remaining = to - from;
    // With duration 0.5, from 0.4 and a step of 0.7, the passes fire (0.4, 0.5], [0, 0.5] and [0,
    // 0.1], and the clock ends at 0.1. The limit bounds the work when a step is huge against the
    // duration; time left after 64 passes is dropped and the clock stays at 0.
    for (int pass = 0; pass < 64; ++pass) {
        float end = from + remaining;
        if (end < s.duration) {
            time_ = end;
            if (!FireEvents(s, from, end, inclusive)) return;
            break;
        }
        if (!FireEvents(s, from, s.duration, inclusive)) return;
        remaining = end - s.duration;
        from = 0;
        inclusive = true;
        time_ = 0;
    }
    ApplyPose();
}

void Animator::ApplyPose() {
    auto it = states.find(current_);
    if (it == states.end() || !node()) return;
    const AnimatorState& s = it->second;
    if (targets_.size() != s.tracks.size()) targets_.assign(s.tracks.size(), nullptr);
    float v[2];
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimatorTrack& tr = s.tracks[i];
        Node* n = targets_[i].get();
        // Found nodes are cached per track; a path that finds nothing is looked up again at every
        // pose.
        if (!n) {
            n = node()->Find(tr.path);
            if (!n) continue;  // reported when the prefab is read; nodes may also come later
            targets_[i] = n;
        }
        if (!tr.pos.empty()) {
            tr.pos.Sample(time_, v);
            n->anchoredPosition = {v[0], v[1]};
        }
        if (!tr.scale.empty()) {
            tr.scale.Sample(time_, v);
            n->localScale.x = v[0];
            n->localScale.y = v[1];
        }
        if (!tr.rot.empty()) {
            tr.rot.Sample(time_, v);
            n->localRotation = v[0];
        }
        if (!tr.alpha.empty()) {
            tr.alpha.Sample(time_, v);
            if (auto* g = n->GetComponent<CanvasGroup>())
                g->alpha = v[0];
            else if (auto* gr = n->GetComponent<Graphic>())
                gr->color.a = v[0];
        }
        if (!tr.fill.empty()) {
            tr.fill.Sample(time_, v);
            if (auto* im = n->GetComponent<Image>()) im->fillAmount = v[0];
        }
        if (!tr.active.empty()) {
            // Sampled in steps, since a blend between 0 and 1 would switch at the halfway point
            // instead of at the key.
            tr.active.Sample(time_, v, true);
            bool on = v[0] >= 0.5f;
            if (n->activeSelf() != on) n->SetActive(on);
        }
    }
}

namespace {

std::unique_ptr<Component> ReadAnimator(const json& j, PrefabContext&) {
    auto a = std::make_unique<Animator>();
    a->defaultState = j.value("default", "");
    a->speed = j.value("speed", 1.0f);
    if (j.contains("states")) {
        const json& st = j["states"];
        if (!st.is_object()) throw std::runtime_error("Animator states must be an object");
        for (auto it = st.begin(); it != st.end(); ++it) {
            const json& sj = it.value();
            AnimatorState s;
            s.duration = sj.value("duration", 1.0f);
            if (s.duration < 0) throw std::runtime_error("Animator state \"" + it.key() + "\" has a negative duration");
            s.loop = sj.value("loop", false);
            for (const json& tj : sj.value("tracks", json::array())) {
                AnimatorTrack tr;
                tr.path = tj.value("path", "");
                if (tj.contains("pos")) ReadKeyCurve(tj["pos"], 2, "pos", tr.pos);
                if (tj.contains("scale")) ReadKeyCurve(tj["scale"], 2, "scale", tr.scale);
                if (tj.contains("rot")) ReadKeyCurve(tj["rot"], 1, "rot", tr.rot);
                if (tj.contains("alpha")) ReadKeyCurve(tj["alpha"], 1, "alpha", tr.alpha);
                if (tj.contains("fill")) ReadKeyCurve(tj["fill"], 1, "fill", tr.fill);
                if (tj.contains("active")) ReadKeyCurve(tj["active"], 1, "active", tr.active);
                s.tracks.push_back(std::move(tr));
            }
            for (const json& ej : sj.value("events", json::array())) {
                if (!ej.is_array() || ej.size() != 2 || !ej[0].is_number() || !ej[1].is_string())
                    throw std::runtime_error("Animator events are [time, \"Name\"] pairs");
                s.events.emplace_back(ej[0].get<float>(), ej[1].get<std::string>());
            }
            // FireEvents stops at the first event past its range, so order matters. The stable
            // sort keeps events at the same time in the order written.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            a->states[it.key()] = std::move(s);
        }
    }
    // Read after the states, because each target is checked against them.
    for (const json& tj : j.value("transitions", json::array())) {
        AnimatorTransition t{tj.value("from", "any"), tj.value("trigger", ""), tj.value("to", "")};
        if (t.trigger.empty() || !a->HasState(t.to))
            throw std::runtime_error("Animator transition needs a trigger and a known \"to\" state");
        a->transitions.push_back(std::move(t));
    }
    if (!a->defaultState.empty() && !a->HasState(a->defaultState))
        throw std::runtime_error("Animator default state \"" + a->defaultState + "\" is not a state");
    return a;
}

void RegisterAll() {
    RegisterComponentType<Animator>("Animator", ReadAnimator);
    detail::RegisterParticleSystem();
    detail::RegisterSkeletonView();
}

}  // namespace

void RegisterMotionComponents() {
    static std::once_flag once;
    // Later calls return without registering again, and concurrent first calls wait until the one
    // running has finished.
    std::call_once(once, RegisterAll);
}

}  // namespace sk

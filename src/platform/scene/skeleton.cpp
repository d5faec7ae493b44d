/*
 * Plays keyed animations on a figure by writing position, rotation and scale into its bone nodes.
 * CaptureRest ties track names to nodes and records their rest pose before anything is posed,
 * because Pose overwrites those same fields and treats the keys as offsets from rest. SetAnimation
 * and AddAnimation choose what plays through Begin; Advance then moves time_, handles loops, the
 * held last pose and the queue, and calls Pose. LateUpdate separately passes the view's alpha on
 * to the part graphics. RegisterSkeletonView builds the component from prefab JSON and throws on
 * malformed data.
 */
#include "platform/scene/skeleton.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/node.h"
#include "platform/scene/prefab.h"

namespace sk {
using nlohmann::json;

void SkeletonView::Awake() {
    CaptureRest();
    if (current_.empty() && !defaultAnimation.empty()) SetAnimation(0, defaultAnimation, true);
}

// Does its work once, at Awake or at the first animation started before that. Without a node it
// returns with rested_ still false, so a later call can try again.
void SkeletonView::CaptureRest() {
    if (rested_ || !node()) return;
    rested_ = true;
    for (const auto& [name, anim] : animations)
        for (const SkeletonTrack& t : anim.tracks) {
            if (bones_.count(t.bone)) continue;
            Node* n = node()->FindDeep(t.bone);
            if (!n) {
                LogError("SkeletonView on \"" + node()->Path() + "\": no bone \"" + t.bone + "\" (animation \"" + name + "\")");
                // The empty entry keeps the error to one per bone, and Pose passes over it because
                // its node is null.
                bones_[t.bone] = Bone{};
                continue;
            }
            bones_[t.bone] = Bone{n, n->anchoredPosition, n->localRotation, n->localScale};
        }
    std::vector<Graphic*> graphics;
    node()->GetComponentsInChildren<Graphic>(graphics, true);
    // The view's own alpha is the multiplier, so the view must not be scaled as one of its parts.
    for (Graphic* g : graphics)
        if (g != this) parts_.push_back({g, g->color.a});
}

float SkeletonView::GetAnimationDuration(const std::string& name) const {
    auto it = animations.find(name);
    if (it == animations.end()) {
        LogError("SkeletonView: no animation \"" + name + "\"");
        return 0;
    }
    return it->second.duration;
}

// Poses at once, so the first frame shows without waiting for the next Advance.
void SkeletonView::Begin(const std::string& name, bool loop) {
    current_ = name;
    loop_ = loop;
    time_ = 0;
    ended_ = false;
    Pose();
}

bool SkeletonView::SetAnimation(int track, const std::string& name, bool loop) {
    if (track != 0) LogError("SkeletonView: only track 0 exists");
    if (!animations.count(name)) {
        LogError("SkeletonView: no animation \"" + name + "\"");
        return false;
    }
    CaptureRest();
    // Reached only with a known name, so a failed call leaves the current animation and the queue
    // as they were.
    queue_.clear();
    Begin(name, loop);
    return true;
}

bool SkeletonView::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    if (track != 0) LogError("SkeletonView: only track 0 exists");
    if (!animations.count(name)) {
        LogError("SkeletonView: no animation \"" + name + "\"");
        return false;
    }
    if (current_.empty()) {
        CaptureRest();
        Begin(name, loop);
        return true;
    }
    queue_.push_back({name, loop, std::max(0.0f, delay)});
    return true;
}

void SkeletonView::Advance(float dt) {
    auto it = animations.find(current_);
    if (it == animations.end()) return;
    float step = dt * timeScale;
    // A zero or negative step leaves time and pose alone, so a negative timeScale does not play
    // backwards.
    if (step <= 0) return;
    float d = it->second.duration;
    if (ended_) {
        // Holding the last pose until the queued animation's delay has run out.
        if (queue_.empty()) return;
        // With a delay of 0.5 and steps of 0.2, wait_ goes 0.3, 0.1, -0.1, and the third step
        // starts the queued animation.
        wait_ -= step;
        if (wait_ > 0) return;
        // Copied out before the erase, since Begin takes the name by reference.
        Queued q = queue_.front();
        queue_.erase(queue_.begin());
        Begin(q.name, q.loop);
        return;
    }
    time_ += step;
    if (time_ >= d) {
        // A copy, because onComplete may start another animation and so change current_ while the
        // callback still uses the name.
        std::string name = current_;
        if (!queue_.empty()) {
            // A waiting entry ends even a looping animation here, at the end of its pass, held at
            // exactly d.
            wait_ = queue_.front().delay;
            time_ = d;
            ended_ = true;
            Pose();
            if (onComplete) onComplete(name);
            // If the callback called SetAnimation, ended_ is false again and its choice stands.
            // Otherwise an entry without delay starts within this same step.
            if (ended_ && wait_ <= 0 && !queue_.empty() && current_ == name) {
                Queued q = queue_.front();
                queue_.erase(queue_.begin());
                Begin(q.name, q.loop);
            }
            return;
        }
        if (loop_ && d > 0) {
            // Keeps the overshoot so that loops do not lose time: with a duration of 1.6, a time
            // of 1.7 wraps to 0.1.
            time_ = std::fmod(time_, d);
        } else {
            time_ = d;
            ended_ = true;
        }
        Pose();
        if (onComplete) onComplete(name);
        return;
    }
    Pose();
}

// Starts from the rest pose on every call, so offsets never add up from frame to frame and a bone
// moved by the previous animation does not stay displaced.
void SkeletonView::Pose() {
    auto it = animations.find(current_);
    if (it == animations.end()) return;
    // Bones this animation does not key go back to rest.
    for (auto& [name, b] : bones_)
        if (Node* n = b.node.get()) {
            n->anchoredPosition = b.restPos;
            n->localRotation = b.restRot;
            n->localScale = b.restScale;
        }
    float v[2];
    for (const SkeletonTrack& t : it->second.tracks) {
        auto bi = bones_.find(t.bone);
        if (bi == bones_.end()) continue;
        Node* n = bi->second.node.get();
        if (!n) continue;
        const Bone& b = bi->second;
        if (!t.pos.empty()) {
            t.pos.Sample(time_, v);
            // A rest position of (10, 20) with a sampled (3, -2) gives (13, 18).
            n->anchoredPosition = b.restPos + Vec2{v[0], v[1]};
        }
        if (!t.rot.empty()) {
            t.rot.Sample(time_, v);
            n->localRotation = b.restRot + v[0];
        }
        if (!t.scale.empty()) {
            t.scale.Sample(time_, v);
            // Scale is a factor: rest 2 and key 1.5 give 3. The z scale keeps its rest value.
            n->localScale.x = b.restScale.x * v[0];
            n->localScale.y = b.restScale.y * v[1];
        }
    }
}

void SkeletonView::LateUpdate(float) {
    // After the tweens, so a fade of the view shows in the same frame.
    if (color.a == appliedAlpha_) return;
    // appliedAlpha_ starts at -1, so the first call applies whatever alpha in 0..1 the view has.
    // Parts are scaled from their captured alpha, not the current one, so repeated fades do not
    // compound: 0.8 at rest under a view alpha of 0.5 is 0.4.
    appliedAlpha_ = color.a;
    for (PartAlpha& p : parts_)
        if (Graphic* g = p.graphic.get()) g->color.a = p.rest * color.a;
}

namespace detail {

void RegisterSkeletonView() {
    RegisterComponentType<SkeletonView>("SkeletonView", [](const json& j, PrefabContext&) {
        auto s = std::make_unique<SkeletonView>();
        s->defaultAnimation = j.value("default", "");
        // The const operator[] of the JSON library needs an existing key, hence the contains
        // checks before each use.
        if (j.contains("color")) s->color = ReadColor(j["color"]);
        const json& anims = j.contains("animations") ? j["animations"] : json::object();
        if (!anims.is_object()) throw std::runtime_error("SkeletonView animations must be an object");
        for (auto it = anims.begin(); it != anims.end(); ++it) {
            SkeletonAnimation a;
            a.duration = it.value().value("duration", 1.0f);
            // Written as a negation so that a NaN is refused too.
            if (!(a.duration > 0)) throw std::runtime_error("SkeletonView animation \"" + it.key() + "\" needs a duration > 0");
            for (const json& tj : it.value().value("tracks", json::array())) {
                SkeletonTrack t;
                t.bone = tj.value("bone", "");
                if (t.bone.empty()) throw std::runtime_error("SkeletonView track without a bone in \"" + it.key() + "\"");
                if (tj.contains("rot")) ReadKeyCurve(tj["rot"], 1, "rot", t.rot);
                if (tj.contains("pos")) ReadKeyCurve(tj["pos"], 2, "pos", t.pos);
                if (tj.contains("scale")) ReadKeyCurve(tj["scale"], 2, "scale", t.scale);
                a.tracks.push_back(std::move(t));
            }
            s->animations[it.key()] = std::move(a);
        }
        // Checked after all animations are read, so a wrong default fails at load and not at
        // Awake.
        if (!s->defaultAnimation.empty() && !s->animations.count(s->defaultAnimation))
            throw std::runtime_error("SkeletonView default \"" + s->defaultAnimation + "\" is not an animation");
        return s;
    });
}

}  // namespace detail
}  // namespace sk

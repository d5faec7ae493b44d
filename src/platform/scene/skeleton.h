#pragma once
// Skeletal animation of a figure made of part nodes (the mascot). Prefab data, as in
// content/FORMAT.md:
//
//   {"type":"SkeletonView","default":"idle",
//    "animations":{"idle":{"duration":1.6,
//        "tracks":[{"bone":"head","rot":[[t,deg],...],"pos":[[t,dx,dy],...],"scale":[[t,sx,sy],...]}]}}}
//
// Bones are descendant nodes found by name. Each bone's rest pose (anchored position, z
// rotation, scale) is read at Awake; keyed values are relative to it: pos added, rot added,
// scale multiplied, linear between keys, clamped at the ends. Channels an animation does not
// key stay at rest. One track (0). Time advances by dt * timeScale (0 freezes).
//
// The view is a Graphic that draws nothing itself: its colour alpha multiplies the alpha of
// every part graphic, so the figure can be faded like one image (FadeImage, alpha 0..1).
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/animator.h"
#include "platform/scene/graphics.h"

namespace sk {

struct SkeletonTrack {
    std::string bone;
    KeyCurve rot{1, {}}, pos{2, {}}, scale{2, {}};
};

struct SkeletonAnimation {
    float duration = 1;
    std::vector<SkeletonTrack> tracks;
};

class SkeletonView : public ComponentT<SkeletonView, Graphic> {
public:
    SkeletonView() { raycastTarget = false; }

    std::unordered_map<std::string, SkeletonAnimation> animations;
    std::string defaultAnimation;  // set looping at Awake when not empty
    float timeScale = 1;
    // Called with the animation's name when a non-looping animation ends, and at the end of
    // every pass of a looping one.
    std::function<void(const std::string&)> onComplete;

    // Replaces what track 0 plays (and anything queued), from its start. An unknown name is
    // an error: logged, nothing changes, false.
    bool SetAnimation(int track, const std::string& name, bool loop);
    // Queues an animation to start `delay` seconds after the current one ends (a looping
    // current one: after its pass ends). Unknown names: logged, false.
    bool AddAnimation(int track, const std::string& name, bool loop, float delay = 0);
    [[nodiscard]] const std::string& currentAnimation() const { return current_; }
    [[nodiscard]] bool loop() const { return loop_; }
    [[nodiscard]] float trackTime() const { return time_; }
    // Seconds; 0 (and an error) for an unknown name.
    [[nodiscard]] float GetAnimationDuration(const std::string& name) const;
    // Advances by dt (before the time scale) and poses the bones; Update calls it.
    void Advance(float dt);

    void Emit(DrawBuilder&, const Affine&, float) const override {}
    [[nodiscard]] bool Raycast(Vec2) const override { return false; }

protected:
    void Awake() override;
    void Update(float dt) override { Advance(dt); }
    void LateUpdate(float dt) override;

private:
    struct Bone {
        Ref<Node> node;
        Vec2 restPos;
        float restRot = 0;
        Vec3 restScale{1, 1, 1};
    };
    struct Queued {
        std::string name;
        bool loop = false;
        float delay = 0;
    };
    struct PartAlpha {
        Ref<Graphic> graphic;
        float rest = 1;
    };
    void CaptureRest();
    void Pose();
    void Begin(const std::string& name, bool loop);

    std::unordered_map<std::string, Bone> bones_;
    std::vector<PartAlpha> parts_;
    std::vector<Queued> queue_;
    std::string current_;
    float time_ = 0;
    float wait_ = 0;  // delay left before the queued animation starts, once the current ended
    bool loop_ = false;
    bool ended_ = false;
    bool rested_ = false;
    float appliedAlpha_ = -1;
};

namespace detail {
void RegisterSkeletonView();
}

}  // namespace sk

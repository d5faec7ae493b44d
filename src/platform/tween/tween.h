#pragma once
// Tweens of node and graphic properties, and sequences of them, on the current tween manager
// (the current engine's).
//
//   ScaleTo(icon, 1.2f, 0.1f).SetEase(Ease::OutBack);      // runs on its own
//   Sequence(icon)
//       .Append(ScaleTo(icon, 1.2f, 0.15f))
//       .Append(ScaleTo(icon, 1.0f, 0.15f))
//       .AppendInterval(0.1f)
//       .AppendCallback([] { ... })
//       .Append(MoveAnchoredTo(icon, {0, 0}, 0.6f).SetEase(Ease::InBack))
//       .Join(ScaleTo(icon, 1.5f, 0.6f).SetEase(Ease::InCirc))
//       .OnComplete([] { ... });
//
// Durations are seconds; the default ease is OutQuad. Every constructor takes its target by
// pointer and holds it by handle, so the tween dies with the target. A null target is an error:
// it is logged and the tween comes back already dead.
#include <functional>

#include "platform/core/math.h"
#include "platform/tween/tween_manager.h"

namespace sk {

class CanvasGroup;
class Graphic;
class Image;
class Node;

class Tween : public TweenHandle {
public:
    Tween() = default;
    explicit Tween(TweenHandle h) : TweenHandle(h) {}
    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    // Plays the tween n times from its start values to its end values; -1 repeats forever
    // (not inside a sequence).
    Tween& SetLoops(int n);
    Tween& OnComplete(std::function<void()> fn);
    // true: advance by real time, unaffected by the time scale.
    Tween& SetUpdate(bool unscaled);
};

class Sequence : public TweenHandle {
public:
    // A sequence owned by the node: it dies with it. Null is allowed: then it ends only by
    // finishing or being killed.
    explicit Sequence(Node* owner);
    // After everything so far.
    Sequence& Append(const Tween& t);
    // Together with the last appended (or inserted) tween, from its start.
    Sequence& Join(const Tween& t);
    // At `at` seconds from the start of the sequence.
    Sequence& Insert(float at, const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float at, std::function<void()> fn);
    Sequence& OnComplete(std::function<void()> fn);
    Sequence& SetDelay(float seconds);
    Sequence& SetUpdate(bool unscaled);
    [[nodiscard]] float duration() const;
};

// World position (screen pixels) and its axes.
Tween MoveTo(Node* n, Vec3 world, float duration);
Tween MoveXTo(Node* n, float worldX, float duration);
Tween MoveYTo(Node* n, float worldY, float duration);
// Anchored position (canvas units of the parent) and local position axes.
Tween MoveAnchoredTo(Node* n, Vec2 anchored, float duration);
Tween MoveLocalXTo(Node* n, float x, float duration);
Tween MoveLocalYTo(Node* n, float y, float duration);
Tween ScaleTo(Node* n, float uniform, float duration);
Tween ScaleTo(Node* n, Vec3 scale, float duration);
// z rotation in degrees, the short or long way as the numbers say (no wrapping).
Tween RotateTo(Node* n, float degrees, float duration);
// Alpha of an image's or a text's colour.
Tween FadeImage(Graphic* g, float alpha, float duration);
Tween FadeGroup(CanvasGroup* g, float alpha, float duration);
Tween FillTo(Image* img, float amount, float duration);
Tween ColorTo(Graphic* g, Color c, float duration);
// One hop of `height` over the straight path, ending exactly at the target; the ease shapes
// the progress along the path, the hop is a parabola over that progress.
Tween JumpAnchoredTo(Node* n, Vec2 anchored, float height, float duration);
Tween JumpTo(Node* n, Vec3 world, float height, float duration);
// Any float: read once with getter when the tween starts, written with setter each frame.
Tween FloatTo(Node* owner, std::function<float()> getter, std::function<void(float)> setter, float to,
              float duration);

}  // namespace sk

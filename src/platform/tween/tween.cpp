/*
 * Builds tweens and sequences as slots of the current TweenManager: the free functions create a
 * slot and store its end values, and the chained setters find it again by handle, doing nothing
 * once it has died. Start values are not read here; the manager takes them when the tween begins,
 * after its delay. A sequence counts a tween's delay and loops at the moment it is added, so set
 * those before Append, Join or Insert.
 */
#include "platform/tween/tween.h"

#include <utility>

#include "platform/core/current.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk {

using detail::TweenView;
using detail::TweenProp;

namespace {

// A null node makes Create return an empty handle; the manager() test keeps its slot and
// generation from being taken for a real tween's. `d` is used for the end alpha of a colour only.
Tween Make(TweenProp prop, Node* n, float duration, float a, float b = 0, float c = 0, float d = 0) {
    Tween t(Current<TweenManager>::Get().Create(prop, n, duration));
    if (TweenView data = Current<TweenManager>::Get().Find(t.slot(), t.generation()); data && t.manager()) {
        data.hot->to[0] = a;
        data.hot->to[1] = b;
        data.hot->to[2] = c;
        data.cold->toAlpha = d;
    }
    return t;
}

// A null component passes on a null node, so Create logs and refuses it. The component is stored
// beside the node because it can be destroyed while its node lives, which also ends the tween.
Tween MakeOn(TweenProp prop, Component* c, float duration, float a, float b = 0, float cc = 0, float d = 0) {
    Tween t = Make(prop, c ? c->node() : nullptr, duration, a, b, cc, d);
    if (TweenView data = Current<TweenManager>::Get().Find(t.slot(), t.generation()); data && t.manager())
        data.cold->component = c;
    return t;
}

}  // namespace

Tween& Tween::SetEase(Ease e) {
    if (TweenView t = data()) t.hot->ease = e;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (TweenView t = data()) t.hot->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int n) {
    // Any negative count becomes -1 and 0 becomes 1. With a delay of 0.1, a duration of 0.5 and 2
    // loops, the tween takes 1.1 seconds of a sequence, as the delay is not repeated.
    if (TweenView t = data()) t.hot->loops = n < 0 ? -1 : std::max(1, n);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    // Runs after the slot has ended, so the handle is already dead inside `fn`. A plain kill or
    // the target's death drops it uncalled.
    if (TweenView t = data()) t.cold->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    // No effect on a tween inside a sequence, which advances by its sequence's clock.
    if (TweenView t = data()) t.hot->unscaled = unscaled;
    return *this;
}

Sequence::Sequence(Node* owner) : TweenHandle(Current<TweenManager>::Get().Create(TweenProp::Sequence, owner, 0)) {}

Sequence& Sequence::Append(const Tween& t) {
    if (TweenView s = data()) (void)manager_->AddToSequence(*this, t, s.cold->span);
    return *this;
}

Sequence& Sequence::Join(const Tween& t) {
    // Intervals and callbacks leave lastStart alone: after a 0.3 second tween and a 0.1 second
    // interval, Join still starts at 0, while Append would start at 0.4.
    if (TweenView s = data()) (void)manager_->AddToSequence(*this, t, s.cold->lastStart);
    return *this;
}

Sequence& Sequence::Insert(float at, const Tween& t) {
    if (data()) (void)manager_->AddToSequence(*this, t, at);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenView s = data()) {
        // An interval is no item, only a longer span, so a trailing one postpones OnComplete.
        if (s.hot->begun)
            LogError("interval not added: the sequence has already started");
        else
            s.cold->span += std::max(0.0f, seconds);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // Items with equal start times keep the order they were added in, so this runs before a tween
    // appended next.
    if (TweenView s = data()) manager_->AddCallback(*this, s.cold->span, std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    if (data()) manager_->AddCallback(*this, at, std::move(fn));
    return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> fn) {
    if (TweenView s = data()) s.cold->onComplete = std::move(fn);
    return *this;
}

Sequence& Sequence::SetDelay(float seconds) {
    if (TweenView s = data()) s.hot->delay = std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::SetUpdate(bool unscaled) {
    if (TweenView s = data()) s.hot->unscaled = unscaled;
    return *this;
}

// Leaves out the sequence's own delay; 0 once it has ended.
float Sequence::duration() const {
    TweenView s = data();
    return s ? static_cast<float>(s.cold->span) : 0.0f;
}

Tween MoveTo(Node* n, Vec3 world, float duration) {
    return Make(TweenProp::Position, n, duration, world.x, world.y, world.z);
}
// The other axes are read afresh at each step, so an X and a Y tween can run on one node together.
Tween MoveXTo(Node* n, float worldX, float duration) { return Make(TweenProp::WorldX, n, duration, worldX); }
Tween MoveYTo(Node* n, float worldY, float duration) { return Make(TweenProp::WorldY, n, duration, worldY); }
Tween MoveAnchoredTo(Node* n, Vec2 anchored, float duration) {
    return Make(TweenProp::AnchoredPosition, n, duration, anchored.x, anchored.y);
}
Tween MoveLocalXTo(Node* n, float x, float duration) { return Make(TweenProp::LocalX, n, duration, x); }
Tween MoveLocalYTo(Node* n, float y, float duration) { return Make(TweenProp::LocalY, n, duration, y); }
Tween ScaleTo(Node* n, float uniform, float duration) {
    return Make(TweenProp::Scale, n, duration, uniform, uniform, uniform);
}
Tween ScaleTo(Node* n, Vec3 scale, float duration) {
    return Make(TweenProp::Scale, n, duration, scale.x, scale.y, scale.z);
}
Tween RotateTo(Node* n, float degrees, float duration) { return Make(TweenProp::Rotation, n, duration, degrees); }
Tween FadeImage(Graphic* g, float alpha, float duration) {
    return MakeOn(TweenProp::GraphicAlpha, g, duration, alpha);
}
Tween FadeGroup(CanvasGroup* g, float alpha, float duration) {
    return MakeOn(TweenProp::GroupAlpha, g, duration, alpha);
}
Tween FillTo(Image* img, float amount, float duration) { return MakeOn(TweenProp::Fill, img, duration, amount); }
Tween ColorTo(Graphic* g, Color c, float duration) {
    return MakeOn(TweenProp::GraphicColor, g, duration, c.r, c.g, c.b, c.a);
}

// The hop added to y is 4 * height * e * (1 - e): for a height of 100, 75 at a quarter of the
// eased progress and 100 at half.
Tween JumpAnchoredTo(Node* n, Vec2 anchored, float height, float duration) {
    Tween t = Make(TweenProp::JumpAnchored, n, duration, anchored.x, anchored.y);
    if (TweenView d = Current<TweenManager>::Get().Find(t.slot(), t.generation()); d && t.manager()) d.cold->height = height;
    return t;
}

Tween JumpTo(Node* n, Vec3 world, float height, float duration) {
    Tween t = Make(TweenProp::JumpWorld, n, duration, world.x, world.y, world.z);
    if (TweenView d = Current<TweenManager>::Get().Find(t.slot(), t.generation()); d && t.manager()) d.cold->height = height;
    return t;
}

Tween FloatTo(Node* owner, std::function<float()> getter, std::function<void(float)> setter, float to,
              float duration) {
    // The owner bounds the callbacks' use: neither is called by a step once it is being destroyed.
    // An empty getter starts the value from 0.
    Tween t = Make(TweenProp::Float, owner, duration, to);
    if (TweenView d = Current<TweenManager>::Get().Find(t.slot(), t.generation()); d && t.manager()) {
        d.cold->getter = std::move(getter);
        d.cold->setter = std::move(setter);
    }
    return t;
}

}  // namespace sk

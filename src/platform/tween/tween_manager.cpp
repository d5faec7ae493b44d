#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/current.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk {

using detail::TweenCold;
using detail::TweenHot;
using detail::TweenProp;
using detail::TweenView;

namespace {
// Forgives float rounding in summed frame times (see the scheduler's wait slack).
constexpr double kSlack = 1e-5;
constexpr double kForever = std::numeric_limits<double>::infinity();
}  // namespace

void TweenHandle::Kill(bool complete) const {
    if (manager_) manager_->Kill(slot_, gen_, complete);
}

bool TweenHandle::IsActive() const { return manager_ && manager_->Find(slot_, gen_); }

TweenView TweenHandle::data() const { return manager_ ? manager_->Find(slot_, gen_) : TweenView{}; }

TweenHandle TweenManager::Create(TweenProp prop, Node* node, float duration) {
    if (!node && prop != TweenProp::Sequence) {
        LogError("tween not started: its target is null");
        return {};
    }
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(hot_.size());
        hot_.emplace_back();
        cold_.emplace_back();
    }
    TweenHot& t = hot_[slot];
    t = TweenHot{};
    t.live = true;
    t.waiting = true;
    t.prop = prop;
    t.node = node;
    t.hasOwner = node != nullptr;
    t.duration = std::max(0.0f, duration);
    TweenCold& c = cold_[slot];
    uint32_t gen = c.generation;
    c = TweenCold{};  // emptied when it ended: runs no destructor that could make tweens
    c.generation = gen;
    c.madeInFrame = frame();
    return {this, slot, gen};
}

TweenView TweenManager::Find(uint32_t slot, uint32_t generation) {
    if (slot >= hot_.size()) return {};
    TweenHot& h = hot_[slot];
    TweenCold& c = cold_[slot];
    return c.generation == generation && h.live ? TweenView{&h, &c} : TweenView{};
}

double TweenManager::Span(uint32_t slot) const {
    const TweenHot& t = hot_[slot];
    if (t.prop == TweenProp::Sequence) return t.delay + cold_[slot].span;
    return t.delay + t.duration * std::max(1, t.loops);
}

bool TweenManager::AddToSequence(const TweenHandle& sequence, const TweenHandle& tween, double start) {
    TweenView s = Find(sequence.slot(), sequence.generation());
    TweenView t = Find(tween.slot(), tween.generation());
    if (!s || sequence.manager() != this) return false;  // the sequence is dead: nothing to add to
    if (!t || tween.manager() != this) return false;     // the tween's own error was logged
    if (s.hot->begun) {
        LogError("tween not added: the sequence has already started");
        return false;
    }
    if (t.hot->prop == TweenProp::Sequence || t.hot->inSequence || t.hot->begun || t.hot->elapsed > 0) {
        LogError("tween not added: it is a sequence, already in one, or already running");
        return false;
    }
    if (t.hot->loops < 0) {
        LogError("endless loops inside a sequence play once");
        t.hot->loops = 1;
    }
    t.hot->inSequence = true;
    detail::SequenceItem item;
    item.start = std::max(0.0, start);
    item.slot = tween.slot();
    item.generation = tween.generation();
    auto& items = s.cold->items;
    auto pos = std::upper_bound(items.begin(), items.end(), item.start,
                                [](double v, const detail::SequenceItem& i) { return v < i.start; });
    items.insert(pos, std::move(item));
    s.cold->lastStart = std::max(0.0, start);
    s.cold->span = std::max(s.cold->span, std::max(0.0, start) + Span(tween.slot()));
    return true;
}

void TweenManager::AddCallback(const TweenHandle& sequence, double at, std::function<void()> fn) {
    TweenView s = Find(sequence.slot(), sequence.generation());
    if (!s) return;
    if (s.hot->begun) {
        LogError("callback not added: the sequence has already started");
        return;
    }
    detail::SequenceItem item;
    item.start = std::max(0.0, at);
    item.isCallback = true;
    item.callback = std::move(fn);
    auto& items = s.cold->items;
    auto pos = std::upper_bound(items.begin(), items.end(), item.start,
                                [](double v, const detail::SequenceItem& i) { return v < i.start; });
    items.insert(pos, std::move(item));
    s.cold->span = std::max(s.cold->span, std::max(0.0, at));
}

bool TweenManager::TargetGone(uint32_t slot) const {
    const TweenHot& t = hot_[slot];
    if (!t.hasOwner) return false;
    Node* n = t.node.get();
    if (!n || n->IsDestroying()) return true;
    if (!detail::IsComponentProp(t.prop)) return false;
    Component* c = cold_[slot].component.get();
    return !c || c->isDestroying();
}

void TweenManager::Begin(uint32_t slot) {
    TweenHot& t = hot_[slot];
    Component* component = cold_[slot].component.get();
    t.begun = true;
    Node* n = t.node.get();
    auto set = [&t](float a, float b = 0, float c = 0) {
        t.from[0] = a;
        t.from[1] = b;
        t.from[2] = c;
    };
    switch (t.prop) {
        case TweenProp::Position:
        case TweenProp::JumpWorld: {
            Vec3 p = n->position();
            set(p.x, p.y, p.z);
            break;
        }
        case TweenProp::WorldX: set(n->position().x); break;
        case TweenProp::WorldY: set(n->position().y); break;
        case TweenProp::AnchoredPosition:
        case TweenProp::JumpAnchored: set(n->anchoredPosition.x, n->anchoredPosition.y); break;
        case TweenProp::LocalX: set(n->localPosition().x); break;
        case TweenProp::LocalY: set(n->localPosition().y); break;
        case TweenProp::Scale: set(n->localScale.x, n->localScale.y, n->localScale.z); break;
        case TweenProp::Rotation: set(n->localRotation); break;
        case TweenProp::GraphicAlpha: set(static_cast<Graphic*>(component)->color.a); break;
        case TweenProp::GraphicColor: {
            Color c = static_cast<Graphic*>(component)->color;
            set(c.r, c.g, c.b);
            cold_[slot].fromAlpha = c.a;
            break;
        }
        case TweenProp::GroupAlpha: set(static_cast<CanvasGroup*>(component)->alpha); break;
        case TweenProp::Fill: set(static_cast<Image*>(component)->fillAmount); break;
        case TweenProp::Float: {
            // The getter is user code: it may make tweens (moving hot_) or kill this one.
            TweenCold& c = cold_[slot];
            uint32_t gen = c.generation;
            std::function<float()> get = std::move(c.getter);
            float v = get ? get() : 0.0f;
            if (c.generation != gen) break;  // killed by its own getter
            hot_[slot].from[0] = v;
            hot_[slot].from[1] = hot_[slot].from[2] = 0;
            c.getter = std::move(get);
            break;
        }
        case TweenProp::Sequence: break;
    }
}

// Inlined into the tick's short path: a frame of a node tween is then one switch and one write.
[[gnu::always_inline]] inline void TweenManager::ApplyToNode(const TweenHot& t, float e, Node* n) {
    auto lerp = [&t, e](int i) { return t.from[i] + (t.to[i] - t.from[i]) * e; };
    switch (t.prop) {
        case TweenProp::Position: n->SetPosition({lerp(0), lerp(1), lerp(2)}); break;
        case TweenProp::WorldX: {
            Vec3 p = n->position();
            p.x = lerp(0);
            n->SetPosition(p);
            break;
        }
        case TweenProp::WorldY: {
            Vec3 p = n->position();
            p.y = lerp(0);
            n->SetPosition(p);
            break;
        }
        case TweenProp::AnchoredPosition: n->anchoredPosition = {lerp(0), lerp(1)}; break;
        case TweenProp::LocalX: n->SetLocalPosition({lerp(0), n->localPosition().y}); break;
        case TweenProp::LocalY: n->SetLocalPosition({n->localPosition().x, lerp(0)}); break;
        case TweenProp::Scale: n->localScale = {lerp(0), lerp(1), lerp(2)}; break;
        case TweenProp::Rotation: n->localRotation = lerp(0); break;
        default: break;  // not a plain property of the node
    }
}

void TweenManager::Apply(uint32_t slot, float e, Node* n) {
    TweenHot& t = hot_[slot];
    if (detail::IsPlainNodeProp(t.prop)) {
        ApplyToNode(t, e, n);
        return;
    }
    TweenCold& c = cold_[slot];
    auto lerp = [&t, e](int i) { return t.from[i] + (t.to[i] - t.from[i]) * e; };
    switch (t.prop) {
        case TweenProp::JumpAnchored: {
            float hop = e >= 1 ? 0 : c.height * 4 * e * (1 - e);
            n->anchoredPosition = {lerp(0), lerp(1) + hop};
            break;
        }
        case TweenProp::JumpWorld: {
            float hop = e >= 1 ? 0 : c.height * 4 * e * (1 - e);
            n->SetPosition({lerp(0), lerp(1) + hop, lerp(2)});
            break;
        }
        case TweenProp::GraphicAlpha: static_cast<Graphic*>(c.component.get())->color.a = lerp(0); break;
        case TweenProp::GraphicColor:
            static_cast<Graphic*>(c.component.get())->color = {lerp(0), lerp(1), lerp(2),
                                                                c.fromAlpha + (c.toAlpha - c.fromAlpha) * e};
            break;
        case TweenProp::GroupAlpha: static_cast<CanvasGroup*>(c.component.get())->alpha = lerp(0); break;
        case TweenProp::Fill: static_cast<Image*>(c.component.get())->fillAmount = lerp(0); break;
        case TweenProp::Float: {
            // The setter is user code: held aside while it runs, so that killing its own
            // tween from inside it does not destroy it mid-call.
            uint32_t gen = c.generation;
            std::function<void(float)> set = std::move(c.setter);
            if (set) set(lerp(0));
            if (c.generation == gen) c.setter = std::move(set);
            break;
        }
        default: break;  // sequences have no value of their own
    }
}

TweenManager::Outcome TweenManager::AdvanceTween(uint32_t slot, double local) {
    // The node is resolved once per step: the common node properties need nothing else.
    TweenHot* t = &hot_[slot];
    Node* n = t->node.get();
    if (t->hasOwner) {
        if (!n || n->IsDestroying()) return Outcome::Died;
        if (detail::IsComponentProp(t->prop) && TargetGone(slot)) return Outcome::Died;
    }
    if (local + kSlack < t->delay) return Outcome::Running;
    if (!t->begun) {
        Begin(slot);
        t = &hot_[slot];
        if (!t->live) return Outcome::Gone;
    }
    double run = local - t->delay;
    double d = t->duration;
    if (d <= 0 || (t->loops >= 0 && run + kSlack >= d * std::max(1, t->loops))) {
        Apply(slot, 1.0f, n);
        return hot_[slot].live ? Outcome::Ended : Outcome::Gone;
    }
    run = std::max(0.0, run);
    double p = (run < d ? run : std::fmod(run, d)) / d;
    Apply(slot, Evaluate(t->ease, static_cast<float>(p)), n);
    return Outcome::Running;
}

TweenManager::Outcome TweenManager::AdvanceSequence(uint32_t slot, double local) {
    if (TargetGone(slot)) return Outcome::Died;
    double run = local - hot_[slot].delay;
    if (run + kSlack < 0) return Outcome::Running;
    hot_[slot].begun = true;
    TweenCold& s = cold_[slot];  // stays put; hot_ may move under the callbacks
    // Items keep their order by start time; a finished step hands the rest of the frame to
    // the steps after it, which start from the values it left.
    for (size_t k = 0; k < s.items.size(); ++k) {
        if (s.items[k].done) continue;
        if (run + kSlack < s.items[k].start) break;
        if (s.items[k].isCallback) {
            s.items[k].done = true;
            std::function<void()> fn = std::move(s.items[k].callback);
            if (fn) fn();
            if (!hot_[slot].live) return Outcome::Gone;
            continue;
        }
        uint32_t childSlot = s.items[k].slot;
        if (!StepLive(s.items[k])) {  // killed on its own
            s.items[k].done = true;
            continue;
        }
        Outcome r = AdvanceTween(childSlot, run - s.items[k].start);
        if (!hot_[slot].live) return Outcome::Gone;  // a Float step's getter or setter killed the sequence
        if (r == Outcome::Running) continue;
        s.items[k].done = true;
        if (r == Outcome::Gone) continue;  // the step killed itself
        std::function<void()> cb = r == Outcome::Ended ? std::move(cold_[childSlot].onComplete) : nullptr;
        End(childSlot);
        if (cb) cb();
        if (!hot_[slot].live) return Outcome::Gone;
    }
    return run + kSlack >= s.span ? Outcome::Ended : Outcome::Running;
}

bool TweenManager::StepLive(const detail::SequenceItem& item) const {
    return hot_[item.slot].live && cold_[item.slot].generation == item.generation;
}

void TweenManager::End(uint32_t slot) {
    if (!hot_[slot].live) return;
    hot_[slot].live = false;
    hot_[slot].steady = false;
    TweenCold& t = cold_[slot];
    ++t.generation;
    ended_.push_back(slot);
    // Captured state (lambdas holding objects) goes now, not when the slot is reused. Their
    // destructors may make tweens: nothing below holds on to hot_.
    auto items = std::move(t.items);
    t.items.clear();
    t.getter = nullptr;
    t.setter = nullptr;
    t.onComplete = nullptr;
    for (auto& i : items)
        if (!i.isCallback && !i.done && StepLive(i)) End(i.slot);
}

void TweenManager::Kill(uint32_t slot, uint32_t generation, bool complete) {
    TweenView t = Find(slot, generation);
    if (!t) return;
    if (!complete) {
        End(slot);
        return;
    }
    Outcome r;
    if (t.hot->prop == TweenProp::Sequence) {
        r = AdvanceSequence(slot, kForever);
    } else if (TargetGone(slot)) {
        r = Outcome::Died;
    } else {
        r = Outcome::Ended;
        if (!t.hot->begun) Begin(slot);
        if (hot_[slot].live) Apply(slot, 1.0f, hot_[slot].node.get());
    }
    if (r == Outcome::Gone || !hot_[slot].live) return;
    std::function<void()> cb = r == Outcome::Ended ? std::move(cold_[slot].onComplete) : nullptr;
    End(slot);
    if (cb) cb();
}

void TweenManager::KillAll(const Node* node, bool complete) {
    std::vector<std::pair<uint32_t, uint32_t>> doomed;
    for (uint32_t i = 0; i < hot_.size(); ++i) {
        const TweenHot& t = hot_[i];
        if (t.live && !t.inSequence && t.hasOwner && t.node.get() == node) doomed.emplace_back(i, cold_[i].generation);
    }
    for (auto [slot, gen] : doomed) Kill(slot, gen, complete);
}

size_t TweenManager::orphanCount() const {
    size_t n = 0;
    for (const TweenHot& t : hot_)
        if (t.live && !t.inSequence && t.hasOwner && (!t.node || t.node->IsDestroying())) ++n;
    return n;
}

size_t TweenManager::activeCount() const {
    size_t n = 0;
    for (const TweenHot& t : hot_)
        if (t.live && !t.inSequence) ++n;
    return n;
}

// The short path of a steady tween, the same arithmetic as AdvanceTween's: while its node
// lives and its run has not reached the end, a frame is one eased write and runs no user
// code. False (nothing written) for anything else: the full step decides.
[[gnu::always_inline]] inline bool TweenManager::StepSteady(const TweenHot& t) {
    Node* n = t.node.getFromNonNull();  // a node tween is always made with its node
    if (!n || n->IsDestroying()) return false;
    double run = t.elapsed - t.delay;
    if (!(run >= 0)) return false;
    double d = t.duration;
    double p;
    if (t.loops == 1) {
        if (!(run + kSlack < d)) return false;
        p = run / d;
    } else {
        if (t.loops >= 0 && !(run + kSlack < d * t.loops)) return false;
        p = (run < d ? run : std::fmod(run, d)) / d;
    }
    ApplyToNode(t, Evaluate(t.ease, static_cast<float>(p)), n);
    return true;
}

void TweenManager::Tick(float scaledDt, float unscaledDt) {
    if (!frameCounter_) ++ownFrame_;
    const uint64_t now = frame();
    // Slots ended before this tick are referenced by nothing any more.
    free_.insert(free_.end(), ended_.begin(), ended_.end());
    ended_.clear();
    const auto count = static_cast<uint32_t>(hot_.size());  // tweens made during the tick start next frame
    const double dts[2] = {scaledDt, unscaledDt};
    // Walked by pointer; after anything that may run user code (which can make tweens and so
    // move the array) the pointers are taken again.
    TweenHot* hot = hot_.data();
    for (TweenHot* t = hot; t != hot + count; ++t) {
        Outcome r;
        uint32_t i;
        if (t->steady) [[likely]] {
            t->elapsed += dts[t->unscaled];
            if (StepSteady(*t)) [[likely]]
                continue;
            i = static_cast<uint32_t>(t - hot);
            r = AdvanceTween(i, t->elapsed);  // it ends, dies, or time ran back into its delay
        } else {
            i = static_cast<uint32_t>(t - hot);
            if (!t->live || t->inSequence) continue;
            if (t->waiting) {
                if (cold_[i].madeInFrame >= now) continue;
                t->waiting = false;
            }
            t->elapsed += dts[t->unscaled];
            r = t->prop == TweenProp::Sequence ? AdvanceSequence(i, t->elapsed) : AdvanceTween(i, t->elapsed);
        }
        hot = hot_.data();
        t = hot + i;
        if (r == Outcome::Running) {
            t->steady = t->live && t->begun && detail::IsPlainNodeProp(t->prop);
            continue;
        }
        if (r == Outcome::Gone || !t->live) continue;
        std::function<void()> cb = r == Outcome::Ended ? std::move(cold_[i].onComplete) : nullptr;
        End(i);
        if (cb) cb();
        hot = hot_.data();  // the callback, or destructors run by End, may have made tweens
        t = hot + i;
    }
}

void TweenManager::KillDoomed() {
    for (uint32_t i = 0; i < hot_.size(); ++i)
        if (hot_[i].live && !hot_[i].inSequence && TargetGone(i)) End(i);
}

void TweenManager::Clear() {
    // Callbacks may hold objects whose destructors make tweens; empty until nothing is left.
    while (!cold_.empty()) {
        std::deque<TweenCold> old;
        old.swap(cold_);
        hot_.clear();
        free_.clear();
        ended_.clear();
    }
}

void KillTweens(const Node* node, bool complete) { Current<TweenManager>::Get().KillAll(node, complete); }

}  // namespace sk

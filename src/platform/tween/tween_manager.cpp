#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk {

using detail::TweenData;
using detail::TweenProp;

namespace {
// Forgives float rounding in summed frame times (see the scheduler's wait slack).
constexpr double kSlack = 1e-5;
constexpr double kForever = std::numeric_limits<double>::infinity();
}  // namespace

void TweenHandle::Kill(bool complete) const {
    if (manager_) manager_->Kill(slot_, gen_, complete);
}

bool TweenHandle::IsActive() const {
    if (!manager_) return false;
    TweenData* t = manager_->Find(slot_, gen_);
    return t && t->live;
}

TweenData* TweenHandle::data() const { return manager_ ? manager_->Find(slot_, gen_) : nullptr; }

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
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    TweenData& t = slots_[slot];
    uint32_t gen = t.generation;
    t = TweenData{};
    t.generation = gen;
    t.live = true;
    t.prop = prop;
    t.node = node;
    t.hasOwner = node != nullptr;
    t.duration = std::max(0.0f, duration);
    t.madeInFrame = frame();
    return {this, slot, gen};
}

TweenData* TweenManager::Find(uint32_t slot, uint32_t generation) {
    if (slot >= slots_.size()) return nullptr;
    TweenData& t = slots_[slot];
    return t.generation == generation && t.live ? &t : nullptr;
}

double TweenManager::Span(const TweenData& t) {
    if (t.prop == TweenProp::Sequence) return t.delay + t.span;
    return t.delay + static_cast<double>(t.duration) * std::max(1, t.loops);
}

bool TweenManager::AddToSequence(const TweenHandle& sequence, const TweenHandle& tween, double start) {
    TweenData* s = Find(sequence.slot(), sequence.generation());
    TweenData* t = Find(tween.slot(), tween.generation());
    if (!s || sequence.manager() != this) return false;  // the sequence is dead: nothing to add to
    if (!t || tween.manager() != this) return false;     // the tween's own error was logged
    if (s->begun) {
        LogError("tween not added: the sequence has already started");
        return false;
    }
    if (t->prop == TweenProp::Sequence || t->inSequence || t->begun || t->elapsed > 0) {
        LogError("tween not added: it is a sequence, already in one, or already running");
        return false;
    }
    if (t->loops < 0) {
        LogError("endless loops inside a sequence play once");
        t->loops = 1;
    }
    t->inSequence = true;
    detail::SequenceItem item;
    item.start = std::max(0.0, start);
    item.slot = tween.slot();
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), item.start,
                                [](double v, const detail::SequenceItem& i) { return v < i.start; });
    s->items.insert(pos, std::move(item));
    s->lastStart = std::max(0.0, start);
    s->span = std::max(s->span, std::max(0.0, start) + Span(*t));
    return true;
}

void TweenManager::AddCallback(const TweenHandle& sequence, double at, std::function<void()> fn) {
    TweenData* s = Find(sequence.slot(), sequence.generation());
    if (!s) return;
    if (s->begun) {
        LogError("callback not added: the sequence has already started");
        return;
    }
    detail::SequenceItem item;
    item.start = std::max(0.0, at);
    item.isCallback = true;
    item.callback = std::move(fn);
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), item.start,
                                [](double v, const detail::SequenceItem& i) { return v < i.start; });
    s->items.insert(pos, std::move(item));
    s->span = std::max(s->span, item.start);
}

bool TweenManager::TargetGone(const TweenData& t) {
    if (!t.hasOwner) return false;
    Node* n = t.node.get();
    if (!n || n->IsDestroying()) return true;
    switch (t.prop) {
        case TweenProp::GraphicAlpha:
        case TweenProp::GraphicColor:
        case TweenProp::GroupAlpha:
        case TweenProp::Fill: {
            Component* c = t.component.get();
            return !c || c->isDestroying();
        }
        default: return false;
    }
}

void TweenManager::Begin(TweenData& t) {
    t.begun = true;
    Node* n = t.node.get();
    auto set = [&t](float a, float b = 0, float c = 0, float d = 0) {
        t.from[0] = a;
        t.from[1] = b;
        t.from[2] = c;
        t.from[3] = d;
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
        case TweenProp::GraphicAlpha: set(static_cast<Graphic*>(t.component.get())->color.a); break;
        case TweenProp::GraphicColor: {
            Color c = static_cast<Graphic*>(t.component.get())->color;
            set(c.r, c.g, c.b, c.a);
            break;
        }
        case TweenProp::GroupAlpha: set(static_cast<CanvasGroup*>(t.component.get())->alpha); break;
        case TweenProp::Fill: set(static_cast<Image*>(t.component.get())->fillAmount); break;
        case TweenProp::Float: set(t.getter ? t.getter() : 0.0f); break;
        case TweenProp::Sequence: break;
    }
}

void TweenManager::Apply(TweenData& t, float e) { Apply(t, e, t.node.get()); }

void TweenManager::Apply(TweenData& t, float e, Node* n) {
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
        case TweenProp::GraphicAlpha: static_cast<Graphic*>(t.component.get())->color.a = lerp(0); break;
        case TweenProp::GraphicColor:
            static_cast<Graphic*>(t.component.get())->color = {lerp(0), lerp(1), lerp(2), lerp(3)};
            break;
        case TweenProp::GroupAlpha: static_cast<CanvasGroup*>(t.component.get())->alpha = lerp(0); break;
        case TweenProp::Fill: static_cast<Image*>(t.component.get())->fillAmount = lerp(0); break;
        case TweenProp::JumpAnchored: {
            float hop = e >= 1 ? 0 : t.height * 4 * e * (1 - e);
            n->anchoredPosition = {lerp(0), lerp(1) + hop};
            break;
        }
        case TweenProp::JumpWorld: {
            float hop = e >= 1 ? 0 : t.height * 4 * e * (1 - e);
            n->SetPosition({lerp(0), lerp(1) + hop, lerp(2)});
            break;
        }
        case TweenProp::Float:
            if (t.setter) t.setter(lerp(0));
            break;
        case TweenProp::Sequence: break;
    }
}

TweenManager::Outcome TweenManager::AdvanceTween(TweenData& t, double local) {
    // The node is resolved once per step: the common node properties need nothing else.
    Node* n = t.node.get();
    if (t.hasOwner) {
        if (!n || n->IsDestroying()) return Outcome::Died;
        switch (t.prop) {
            case TweenProp::GraphicAlpha:
            case TweenProp::GraphicColor:
            case TweenProp::GroupAlpha:
            case TweenProp::Fill:
                if (TargetGone(t)) return Outcome::Died;
                break;
            default: break;
        }
    }
    if (local + kSlack < t.delay) return Outcome::Running;
    if (!t.begun) Begin(t);
    double run = local - t.delay;
    double d = t.duration;
    if (d <= 0 || (t.loops >= 0 && run + kSlack >= d * std::max(1, t.loops))) {
        Apply(t, 1.0f, n);
        return Outcome::Ended;
    }
    run = std::max(0.0, run);
    double p = (run < d ? run : std::fmod(run, d)) / d;
    Apply(t, Evaluate(t.ease, static_cast<float>(p)), n);
    return Outcome::Running;
}

TweenManager::Outcome TweenManager::AdvanceSequence(uint32_t slot, double local) {
    TweenData& s = slots_[slot];
    if (TargetGone(s)) return Outcome::Died;
    double run = local - s.delay;
    if (run + kSlack < 0) return Outcome::Running;
    s.begun = true;
    // Items keep their order by start time; a finished step hands the rest of the frame to
    // the steps after it, which start from the values it left.
    for (size_t k = 0; k < s.items.size(); ++k) {
        if (s.items[k].done) continue;
        if (run + kSlack < s.items[k].start) break;
        if (s.items[k].isCallback) {
            s.items[k].done = true;
            std::function<void()> fn = std::move(s.items[k].callback);
            if (fn) fn();
            if (!s.live) return Outcome::Gone;
            continue;
        }
        uint32_t childSlot = s.items[k].slot;
        TweenData& c = slots_[childSlot];
        if (!c.live) {  // killed on its own
            s.items[k].done = true;
            continue;
        }
        Outcome r = AdvanceTween(c, run - s.items[k].start);
        if (r == Outcome::Running) continue;
        s.items[k].done = true;
        std::function<void()> cb = r == Outcome::Ended ? std::move(c.onComplete) : nullptr;
        End(childSlot);
        if (cb) cb();
        if (!s.live) return Outcome::Gone;
    }
    return run + kSlack >= s.span ? Outcome::Ended : Outcome::Running;
}

void TweenManager::End(uint32_t slot) {
    TweenData& t = slots_[slot];
    if (!t.live) return;
    t.live = false;
    ++t.generation;
    ended_.push_back(slot);
    // Captured state (lambdas holding objects) goes now, not when the slot is reused.
    auto items = std::move(t.items);
    t.items.clear();
    t.getter = nullptr;
    t.setter = nullptr;
    t.onComplete = nullptr;
    for (auto& i : items)
        if (!i.isCallback && !i.done) End(i.slot);
}

void TweenManager::Kill(uint32_t slot, uint32_t generation, bool complete) {
    TweenData* t = Find(slot, generation);
    if (!t) return;
    if (!complete) {
        End(slot);
        return;
    }
    Outcome r;
    if (t->prop == TweenProp::Sequence) {
        r = AdvanceSequence(slot, kForever);
    } else if (TargetGone(*t)) {
        r = Outcome::Died;
    } else {
        if (!t->begun) Begin(*t);
        Apply(*t, 1.0f);
        r = Outcome::Ended;
    }
    if (r == Outcome::Gone || !slots_[slot].live) return;
    std::function<void()> cb = r == Outcome::Ended ? std::move(slots_[slot].onComplete) : nullptr;
    End(slot);
    if (cb) cb();
}

void TweenManager::KillAll(const Node* node, bool complete) {
    std::vector<std::pair<uint32_t, uint32_t>> doomed;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const TweenData& t = slots_[i];
        if (t.live && !t.inSequence && t.hasOwner && t.node.get() == node) doomed.emplace_back(i, t.generation);
    }
    for (auto [slot, gen] : doomed) Kill(slot, gen, complete);
}

size_t TweenManager::activeCount() const {
    size_t n = 0;
    for (const TweenData& t : slots_)
        if (t.live && !t.inSequence) ++n;
    return n;
}

void TweenManager::Tick(float scaledDt, float unscaledDt) {
    if (!frameCounter_) ++ownFrame_;
    const uint64_t now = frame();
    // Slots ended before this tick are referenced by nothing any more.
    free_.insert(free_.end(), ended_.begin(), ended_.end());
    ended_.clear();
    ++tickDepth_;
    const size_t count = slots_.size();  // tweens made during the tick start next frame
    for (uint32_t i = 0; i < count; ++i) {
        TweenData& t = slots_[i];
        if (!t.live || t.inSequence || t.madeInFrame >= now) continue;
        t.elapsed += t.unscaled ? unscaledDt : scaledDt;
        Outcome r = t.prop == TweenProp::Sequence ? AdvanceSequence(i, t.elapsed) : AdvanceTween(t, t.elapsed);
        if (r == Outcome::Running || r == Outcome::Gone || !t.live) continue;
        std::function<void()> cb = r == Outcome::Ended ? std::move(t.onComplete) : nullptr;
        End(i);
        if (cb) cb();
    }
    --tickDepth_;
}

void TweenManager::KillDoomed() {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        TweenData& t = slots_[i];
        if (t.live && !t.inSequence && TargetGone(t)) End(i);
    }
}

void TweenManager::Clear() {
    // Callbacks may hold objects whose destructors make tweens; empty until nothing is left.
    while (!slots_.empty()) {
        std::deque<TweenData> old;
        old.swap(slots_);
        free_.clear();
        ended_.clear();
    }
}

void KillTweens(const Node* node, bool complete) { Engine::Get().tweens.KillAll(node, complete); }

}  // namespace sk

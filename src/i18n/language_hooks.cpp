/*
 * Keeps a list of refresh callbacks tied to the life of their owners, plus one sound callback, in
 * a single static state. RunRefresh drops dead owners and then calls the rest in order.
 */
#include "i18n/language_hooks.h"

#include <algorithm>

namespace {

struct Subscription {
    sk::Ref<sk::Object> owner;
    std::function<void()> refresh;
};

struct State {
    std::vector<Subscription> subs;
    std::function<void()> buttonSound;
};

State& St() {
    static State s;
    return s;
}

}  // namespace

void LanguageHooks::SubscribeRefresh(const sk::Object* owner, std::function<void()> refresh) {
    if (!owner) return;
    auto& subs = St().subs;
    sk::Ref<sk::Object> ref(owner);
    for (Subscription& s : subs)
        if (s.owner == ref) {
            // Replaced in place, so the owner keeps its position in the running order.
            s.refresh = std::move(refresh);
            return;
        }
    subs.push_back({ref, std::move(refresh)});
}

void LanguageHooks::UnsubscribeRefresh(const sk::Object* owner) {
    sk::Ref<sk::Object> ref(owner);
    auto& subs = St().subs;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const Subscription& s) { return s.owner == ref; }),
               subs.end());
}

void LanguageHooks::RunRefresh() {
    auto& subs = St().subs;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [](const Subscription& s) { return s.owner.IsNull(); }),
               subs.end());
    // Runs over a copy because a callback may subscribe or unsubscribe, which would invalidate
    // iterators into the live list.
    const std::vector<Subscription> now = subs;
    // The owner is tested again, since an earlier callback in this run may have destroyed it.
    for (const Subscription& s : now)
        if (!s.owner.IsNull() && s.refresh) s.refresh();
}

void LanguageHooks::SetButtonSound(std::function<void()> play) { St().buttonSound = std::move(play); }

void LanguageHooks::PlayButtonSound() {
    // Calling an empty std::function throws, so without a sound set nothing happens.
    if (St().buttonSound) St().buttonSound();
}

void LanguageHooks::Clear() {
    St().subs.clear();
    St().buttonSound = nullptr;
}

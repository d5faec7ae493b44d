/*
 * Runs eased value animations as routines: StartAnim ties one to a node, Animate steps it frame by
 * frame and ApplyEase shapes the progress.
 */
#include "core/level_anim.h"

#include <cmath>

#include "platform/core/engine.h"

float ApplyEase(AnimEase ease, float t) {
    constexpr float s = 1.70158f;
    switch (ease) {
        case AnimEase::Linear: return t;
        case AnimEase::OutQuad: return t * (2 - t);
        // Dips below 0 first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, so apply
        // must accept values outside 0 to 1.
        case AnimEase::InBack: return t * t * ((s + 1) * t - s);
        case AnimEase::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case AnimEase::InCirc: return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t));
    }
    return t;
}

sk::Routine Animate(float duration, AnimEase ease, std::function<bool(float)> apply) {
    // A duration of 0 or less applies 1 here and the loop is never entered.
    if (!apply(duration > 0 ? ApplyEase(ease, 0) : 1.0f)) co_return;
    float elapsed = 0;
    while (elapsed < duration) {
        co_await sk::NextFrame();
        elapsed += sk::Engine::Get().time.deltaTime;
        float t = elapsed >= duration ? 1.0f : elapsed / duration;
        if (!apply(t >= 1 ? 1.0f : ApplyEase(ease, t))) co_return;
    }
}

void StartAnim(sk::Node* owner, float duration, AnimEase ease, std::function<bool(float)> apply) {
    if (!owner || owner->IsDestroying()) return;
    sk::Engine::Get().routines.Start(sk::Ref<sk::Node>(owner), Animate(duration, ease, std::move(apply)));
}

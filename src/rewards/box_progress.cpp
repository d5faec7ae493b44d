/*
 * Turns two counts into fractions and tweens the fill and the glow side by side over the same
 * time, so the glow keeps to the moving edge. Fields already set survive the lookup.
 */
#include "rewards/box_progress.h"

#include <algorithm>
#include <string>

#include "platform/scene/bind.h"
#include "platform/tween/tween.h"

void BoxProgress::Bind() {
    if (bound_) return;
    bound_ = true;
    sk::Binder b(node(), "BoxProgress");
    if (!imageProgress) imageProgress = b.Get<sk::Image>("imageProgress");
    if (!particle) particle = b.NodeAt("particle");
    if (!lbProgress) lbProgress = b.Get<sk::Text>("lbProgress");
}

void BoxProgress::SetProgress(int from, int to, int total, float time) {
    Bind();
    // A total of 0 would divide by zero; such a box shows as full.
    const float f0 = total != 0 ? static_cast<float>(from) / static_cast<float>(total) : 1.0f;
    const float f1 = total != 0 ? static_cast<float>(to) / static_cast<float>(total) : 1.0f;
    sk::Image* fill = imageProgress.get();
    if (fill) {
        fill->fillAmount = f0;
        sk::FillTo(fill, f1, time);
    }
    if (sk::Node* glow = particle.get()) {
        const float w = fill ? fill->node()->size().x : 0;
        // Anchored x 0 is taken as the bar's middle: with w 200 and f0 0.3 the glow starts at -100
        // + 60 = -40. The clamp keeps it on the bar when from exceeds total.
        glow->anchoredPosition.x = -w / 2 + std::clamp(f0, 0.0f, 1.0f) * w;
        sk::MoveAnchoredTo(glow, {-w / 2 + std::clamp(f1, 0.0f, 1.0f) * w, glow->anchoredPosition.y}, time);
    }
    if (sk::Text* lb = lbProgress.get()) lb->text = std::to_string(to) + "/" + std::to_string(total);
}

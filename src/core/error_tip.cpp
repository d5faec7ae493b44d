#include "core/error_tip.h"

#include "core/level_anim.h"
#include "platform/scene/node.h"

// The content has no animator for the marker; its "show" is a pop-in, a short hold and a hide.
void ErrorTip::Show() {
    sk::Node* n = node();
    n->SetActive(true);
    int show = ++shows_;
    sk::Ref<ErrorTip> self = this;
    StartAnim(n, 0.6f, AnimEase::Linear, [self, show](float t) {
        ErrorTip* tip = self.get();
        if (!tip || tip->shows_ != show) return false;
        float s = t < 0.25f ? ApplyEase(AnimEase::OutBack, t / 0.25f) : 1.0f;
        tip->node()->SetUniformScale(s);
        if (t >= 1) tip->node()->SetActive(false);
        return true;
    });
}

#include "core/error_tip.h"

#include "platform/tween/tween.h"
#include "platform/scene/node.h"

// The content has no animator for the marker; its "show" is a pop-in, a short hold and a hide.
void ErrorTip::Show() {
    sk::Node* n = node();
    n->SetActive(true);
    anim_.Kill();
    n->SetUniformScale(0);
    sk::Ref<sk::Node> ref = n;
    anim_ = sk::Sequence(n)
                .Append(sk::ScaleTo(n, 1, 0.25f).SetEase(sk::Ease::OutBack))
                .AppendInterval(0.35f)
                .AppendCallback([ref] {
                    if (ref) ref->SetActive(false);
                });
}

/*
 * Turns a press on a star into a call to the rating dialog above it in the scene, and shows or
 * hides the lit image when that dialog asks.
 */
#include "telemetry/btn_star.h"

#include "platform/scene/bind.h"
#include "platform/scene/node.h"
#include "telemetry/dialog_rate.h"

void BtnStar::Bind() {
    // Runs once per object, whether Awake or SetLit gets here first.
    if (bound_ || !node()) return;
    bound_ = true;
    sk::Binder b(node(), "BtnStar at " + node()->Path());
    if (!btnStar) btnStar = b.Get<sk::Button>("");
    if (!starImage) starImage = b.Get<sk::Image>("Star");
    if (sk::Button* button = btnStar.get()) {
        sk::Ref<BtnStar> self = this;
        button->RemoveAllListeners();
        button->AddListener([self] {
            if (BtnStar* s = self.get()) s->OnPressed();
        });
    }
}

void BtnStar::OnPressed() {
    // Looked up at press time; outside a rating dialog the press is dropped.
    DialogRate* dialog = node() ? node()->GetComponentInParent<DialogRate>() : nullptr;
    if (dialog) dialog->OnStartPressed(starValue);
}

void BtnStar::SetLit(bool lit) {
    Bind();
    if (sk::Image* image = starImage.get()) {
        image->node()->SetActive(lit);
        image->color = sk::Color{1, 1, 1, 1};
    }
}

void BtnStar::RemapReferences(const sk::CloneMap& m) {
    m.Remap(starImage);
    m.Remap(btnStar);
}

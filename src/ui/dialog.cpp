#include "ui/dialog.h"

#include "i18n/localization.h"
#include "platform/scene/node.h"
#include "platform/tween/tween.h"

void Dialog::Awake() { BindDefaults(); }

void Dialog::BindDefaults() {
    if (!contentRoot) contentRoot = node()->FindChild("Content");
    if (!blackImage)
        if (sk::Node* b = node()->FindChild("Black")) blackImage = b->GetComponent<sk::Image>();
}

void Dialog::RemapReferences(const sk::CloneMap& m) {
    m.Remap(contentRoot);
    m.Remap(blackImage);
}

void Dialog::Show() { Show(0.2f); }

void Dialog::Show(float time) {
    BindDefaults();  // a dialog under an inactive parent has not awoken yet
    node()->SetActive(true);
    RaiseAboveOpenDialogs();
    Localization::Translate(node());
    if (sk::Node* content = contentRoot.get()) {
        popTween_.Kill();
        content->SetUniformScale(0);
        popTween_ = sk::ScaleTo(content, 1, time).SetEase(sk::Ease::OutBack);
    }
    if (sk::Image* black = blackImage.get()) {
        // The target is whatever alpha the backdrop shows now, so stop the running fade
        // first: otherwise it would keep pulling toward its own, older target.
        fadeTween_.Kill();
        const float target = black->color.a;
        black->color.a = 0;
        fadeTween_ = sk::FadeImage(black, target, time);
    }
}

void Dialog::Hide() { node()->SetActive(false); }

// A dialog opened from another (the leave question from the pause dialog) is drawn above it,
// wherever the scene placed the two.
void Dialog::RaiseAboveOpenDialogs() {
    sk::Node* self = node();
    sk::Node* parent = self->parent();
    if (!parent) return;
    int mine = -1, top = -1;
    const auto& siblings = parent->children();
    for (size_t i = 0; i < siblings.size(); ++i) {
        sk::Node* n = siblings[i].get();
        if (n == self)
            mine = static_cast<int>(i);
        else if (n->activeSelf() && !n->IsDestroying() && n->GetComponent<Dialog>())
            top = static_cast<int>(i);
    }
    if (mine >= 0 && top > mine) self->SetSiblingIndex(top);
}

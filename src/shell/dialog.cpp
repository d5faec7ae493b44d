/*
 * Show finds the optional parts, activates the object and starts both tweens from zero.
 */
#include "shell/dialog.h"

#include "platform/tween/tween.h"

void Dialog::Awake() {
    if (!contentRoot) contentRoot = node()->FindChild("Content");
    if (!blackImage)
        if (sk::Node* b = node()->FindChild("Black")) blackImage = b->GetComponent<sk::Image>();
}

void Dialog::Show(float time) {
    // Fills the references even if Awake has not run yet. The call is virtual, so a derived
    // dialog's Awake runs at each opening too.
    Awake();
    node()->SetActive(true);
    if (sk::Node* content = contentRoot.get()) {
        content->SetUniformScale(0);
        sk::ScaleTo(content, 1, time).SetEase(sk::Ease::OutBack);
    }
    if (sk::Image* black = blackImage.get()) {
        // Read before the alpha is cleared: 0.6 fades from 0 back to 0.6.
        const float target = black->color.a;
        black->color.a = 0;
        sk::FadeImage(black, target, time);
    }
}

void Dialog::Hide() { node()->SetActive(false); }

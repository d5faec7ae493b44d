#include "shell/dialog.h"

#include "core/level_anim.h"

void Dialog::Awake() {
    if (!contentRoot) contentRoot = node()->FindChild("Content");
    if (!blackImage)
        if (sk::Node* b = node()->FindChild("Black")) blackImage = b->GetComponent<sk::Image>();
}

void Dialog::Show(float time) {
    Awake();
    node()->SetActive(true);
    if (sk::Node* content = contentRoot.get()) {
        content->SetUniformScale(0);
        sk::Ref<sk::Node> ref = content;
        StartAnim(node(), time, AnimEase::OutBack, [ref](float t) {
            if (!ref) return false;
            ref->SetUniformScale(t);
            return true;
        });
    }
    if (sk::Image* black = blackImage.get()) {
        const float target = black->color.a;
        black->color.a = 0;
        sk::Ref<sk::Image> ref = black;
        StartAnim(node(), time, AnimEase::OutQuad, [ref, target](float t) {
            if (!ref) return false;
            ref->color.a = target * t;
            return true;
        });
    }
}

void Dialog::Hide() { node()->SetActive(false); }

/*
 * Plays the two animations of a slot: popping in with a new sprite, and shrinking away once its
 * item is found. Both scale the slot's own node, so each start raises generation_, and an
 * animation whose number is no longer current stops at its next step. The finish ends by setting
 * the flag and asking the level controller to flush the strip.
 */
#include "hud/ui_item.h"

#include "core/game_manager.h"
#include "core/level_anim.h"
#include "platform/scene/bind.h"

void UiItem::Bind() {
    // Looks the children up again as long as either is unset.
    if (menuIcon && imageDuigou) return;
    sk::Binder b(node(), "UiItem");
    menuIcon = b.Get<sk::Image>("Icon");
    imageDuigou = b.Get<sk::Image>("Check");
}

void UiItem::RemapReferences(const sk::CloneMap& m) {
    m.Remap(menuIcon);
    m.Remap(imageDuigou);
}

const sk::Sprite* UiItem::sprite() const {
    sk::Image* icon = menuIcon.get();
    return icon ? icon->sprite.get() : nullptr;
}

void UiItem::SetSprite(sk::SpritePtr sprite) {
    if (!menuIcon) Bind();
    ++generation_;
    if (sk::Image* icon = menuIcon.get()) {
        icon->sprite = std::move(sprite);
        if (icon->sprite) icon->SetNativeSize();
        icon->node()->SetUniformScale(initScale);
        icon->color = {1, 1, 1, 1};
    }
    finished = false;
    if (sk::Image* check = imageDuigou.get()) check->fillAmount = 0;
    // The pop-in scales the whole slot from 0 to 1; initScale applies to the icon inside it, so
    // the icon ends at 1.1 of its native size.
    node()->SetUniformScale(0);
    const int gen = generation_;
    sk::Ref<UiItem> self = this;
    StartAnim(node(), 0.25f, AnimEase::OutBack, [self, gen](float t) {
        UiItem* s = self.get();
        if (!s || s->generation_ != gen) return false;
        // OutBack goes slightly past 1 before it settles there.
        s->node()->SetUniformScale(t);
        return true;
    });
}

void UiItem::SetFinished() {
    if (!menuIcon) Bind();
    ++generation_;
    const int gen = generation_;
    if (sk::Image* icon = menuIcon.get()) icon->color.a = 0.5f;
    sk::Ref<UiItem> self = this;
    // 1.2 over 0.1 s, 1 over 0.15 s, hold 0.3 s, 0 over 0.25 s (InBack): 0.8 s in all.
    StartAnim(node(), 0.8f, AnimEase::Linear, [self, gen](float t) {
        UiItem* s = self.get();
        if (!s || s->generation_ != gen) return false;
        // Turns progress into seconds: t = 0.5 is 0.4 s, inside the hold, so the scale is 1 and
        // the check mark, full after 0.3 s, is complete.
        const float at = t * 0.8f;
        float scale;
        if (at < 0.1f)
            scale = sk::Lerp(1, 1.2f, ApplyEase(AnimEase::OutQuad, at / 0.1f));
        else if (at < 0.25f)
            scale = sk::Lerp(1.2f, 1, ApplyEase(AnimEase::OutQuad, (at - 0.1f) / 0.15f));
        else if (at < 0.55f)
            scale = 1;
        else
            scale = sk::Lerp(1, 0, ApplyEase(AnimEase::InBack, std::min(1.0f, (at - 0.55f) / 0.25f)));
        s->node()->SetUniformScale(t >= 1 ? 0 : scale);
        if (sk::Image* check = s->imageDuigou.get()) check->fillAmount = std::min(1.0f, at / 0.3f);
        if (t >= 1) {
            // Set before the flush, so that code run by FlushUiItems can already read it.
            s->finished = true;
            if (GameManager* gm = GameManager::Instance()) gm->FlushUiItems();
        }
        return true;
    });
}

/*
 * Runs the HUD's item slots, list cells and heart icons by changing sprites, fill, colour and
 * scale on their nodes. A slot goes from SetSprite, which pops it in, to SetFinished, whose
 * sequence ends by setting `finished` and asking the GameManager to flush the strip. Both kill the
 * slot's two tweens first, so that only the newest animation acts on it. Child lookups are
 * repeated on demand, so calls also work before Awake has run.
 */
#include "core/hud/ui_item.h"

#include "core/game_manager.h"
#include "core/item.h"
#include "platform/scene/bind.h"
#include "platform/tween/tween.h"

void UiItem::Bind() {
    // Skips the lookup only when both references are set; a slot that lacks one of them is
    // searched again.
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
    // A found sequence still running would end by setting `finished` on the item shown now.
    anim_.Kill();
    checkAnim_.Kill();
    if (sk::Image* icon = menuIcon.get()) {
        icon->sprite = std::move(sprite);
        // A null sprite has no native size to take, so the icon then keeps its former size.
        if (icon->sprite) icon->SetNativeSize();
        icon->node()->SetUniformScale(initScale);
        icon->color = {1, 1, 1, 1};
    }
    finished = false;
    if (sk::Image* check = imageDuigou.get()) check->fillAmount = 0;
    node()->SetUniformScale(0);
    anim_ = sk::ScaleTo(node(), 1, 0.25f).SetEase(sk::Ease::OutBack);
}

void UiItem::DropSprite() {
    if (sk::Image* icon = menuIcon.get()) icon->sprite = nullptr;
}

void UiItem::SetFinished() {
    if (!menuIcon) Bind();
    anim_.Kill();
    checkAnim_.Kill();
    if (sk::Image* icon = menuIcon.get()) icon->color.a = 0.5f;
    if (sk::Image* check = imageDuigou.get()) checkAnim_ = sk::FillTo(check, 1, 0.3f);
    sk::Ref<UiItem> self = this;
    // The steps add up to 0.1 + 0.15 + 0.3 + 0.25 = 0.8 s. The check mark's 0.3 s fill starts
    // alongside and is full 0.05 s into the pause, so it is seen complete before the slot shrinks.
    anim_ = sk::Sequence(node())
                .Append(sk::ScaleTo(node(), 1.2f, 0.1f))
                .Append(sk::ScaleTo(node(), 1.0f, 0.15f))
                .AppendInterval(0.3f)
                .Append(sk::ScaleTo(node(), 0.0f, 0.25f).SetEase(sk::Ease::InBack))
                .AppendCallback([self] {
                    UiItem* s = self.get();
                    // The slot can be destroyed before the sequence ends.
                    if (!s) return;
                    s->finished = true;
                    if (GameManager* gm = GameManager::Required()) gm->FlushUiItems();
                });
}

void ScrollItem::Awake() {
    if (!image)
        if (sk::Node* n = node()->FindChild("Image")) image = n->GetComponent<sk::Image>();
    if (!finishImage) finishImage = node()->FindChild("Finish");
}

void ScrollItem::RemapReferences(const sk::CloneMap& m) {
    m.Remap(image);
    m.Remap(finishImage);
}

void ScrollItem::SetUp(const Item& item) {
    if (!image) Awake();
    if (sk::Image* img = image.get()) {
        img->sprite = item.menuIcon;
        if (img->sprite) img->SetNativeSize();
    }
    SetFinished(false);
}

void ScrollItem::SetFinished(bool finished) {
    if (!image) Awake();
    if (sk::Node* f = finishImage.get()) f->SetActive(finished);
    if (sk::Image* img = image.get()) img->color = {1, 1, 1, finished ? 0.5f : 1.0f};
}

void ScrollItem::SetItemImage(sk::SpritePtr sprite) {
    if (!image) Awake();
    if (sk::Image* img = image.get()) img->sprite = std::move(sprite);
}

void Heart::Awake() {
    if (!image) image = node()->GetComponent<sk::Image>();
}

void Heart::SetFull(bool full) {
    if (!image) Awake();
    if (sk::Image* img = image.get()) img->sprite = full ? spriteNormal : spriteGray;
}

bool Heart::isFull() const {
    // Being const, this looks the Image up without storing it. Sprites are compared by identity,
    // and a heart with no sprite counts as empty even if spriteNormal is null too.
    sk::Image* img = image ? image.get() : node()->GetComponent<sk::Image>();
    return img && img->sprite && img->sprite == spriteNormal;
}

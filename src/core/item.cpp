/*
 * Keeps the state of a findable item: its hit box, whether it is collected and whether a circle
 * marks it as the target. OnCollect is the route taken in play and hands over to the GameManager's
 * routine, while SetCollected sets the same flag and just hides the node. Both act once and remove
 * the circle. As the circle loads asynchronously, its arrival has to check the item's state again.
 */
#include "core/item.h"

#include "core/game_manager.h"
#include "platform/tween/tween.h"
#include "platform/assets/asset_loader.h"
#include "platform/registry/services.h"

void Item::Awake() {
    if (!itemImage) itemImage = node()->GetComponent<sk::Image>();
}

void Item::RemapReferences(const sk::CloneMap& m) {
    m.Remap(itemImage);
    m.Remap(shadowImage);
    m.Remap(maskImage);
    m.Remap(targetIcon);
}

sk::Rect Item::GetRect() const {
    sk::Rect r = node()->rect();
    const sk::Vec2 c = r.center();
    // Example: a 40 x 200 rect centred on (0, 0) becomes 150 x 200 with its corner at (-75, -100).
    const float w = r.width > kMinHitSide ? r.width : kMinHitSide;
    const float h = r.height > kMinHitSide ? r.height : kMinHitSide;
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

void Item::HideCompanions() {
    sk::Destroy(targetIcon.get());
    targetIcon = nullptr;
    if (sk::Image* s = shadowImage.get()) s->node()->SetActive(false);
    if (sk::Image* m = maskImage.get()) m->node()->SetActive(false);
}

void Item::OnCollect() {
    if (isCollected) return;
    HideCompanions();
    isCollected = true;
    float delay = 0;
    if (sk::Image* img = itemImage.get(); img && img->fillAmount < 1) {
        // A partly filled picture is first filled up over 0.5 s; the same time goes to the
        // collection routine as its delay.
        delay = 0.5f;
        sk::FillTo(img, 1, 0.5f);
    }
    if (GameManager* gm = GameManager::Instance()) gm->StartRoutine(gm->OnItemCollected(this, delay));
}

void Item::SetCollected() {
    if (isCollected) return;
    HideCompanions();
    isCollected = true;
    if (sk::Image* img = itemImage.get()) img->fillAmount = 0;
    node()->SetActive(false);
}

void Item::SetAsTarget() {
    if (isTarget) return;
    // Set before the load starts, so a second call while it is pending requests no second circle.
    isTarget = true;
    sk::AssetLoader* loader = sk::Svc().assets;
    if (!loader || !node()->parent()) return;
    sk::Ref<Item> self = this;
    loader->InstantiateAsync("ItemTargetCircle", node()->parent(), [self](const sk::AssetHandle& h) {
        Item* item = self.get();
        if (!h.succeeded) return;
        // The item went away during the load, so no one would own the new circle; it goes back to
        // the loader.
        if (!item) {
            if (sk::Svc().assets) (void)sk::Svc().assets->ReleaseInstance(h.result.get());
            return;
        }
        item->OnSetAsTargetComplete(h.result.get());
    });
}

void Item::OnSetAsTargetComplete(sk::Node* circle) {
    if (!circle) return;
    // Found while the circle was still loading: a circle now would mark nothing and make the
    // HUD believe a hint is showing.
    if (isCollected) {
        if (sk::Svc().assets) (void)sk::Svc().assets->ReleaseInstance(circle);
        return;
    }
    targetIcon = circle;
    circle->SetPosition(node()->position());
}

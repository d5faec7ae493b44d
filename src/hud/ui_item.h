#pragma once
// One slot of the HUD's target strip. A slot shows an item when its icon image shows that
// item's menuIcon sprite (the very object).
#include "platform/scene/graphics.h"
#include "platform/tween/tween_manager.h"

class UiItem : public sk::ComponentT<UiItem> {
public:
    sk::Ref<sk::Image> menuIcon;      // child "Icon"
    sk::Ref<sk::Image> imageDuigou;   // child "Check", a filled image
    bool finished = false;
    float initScale = 1.1f;

    // The sprite the icon shows (identity only; null when none).
    [[nodiscard]] const sk::Sprite* sprite() const;
    // Shows a new item: icon at native size and initScale, opaque; pops the slot in (0.25 s).
    void SetSprite(sk::SpritePtr sprite);
    // The found animation (0.8 s); at its end `finished` is set and the level controller
    // refills the strip (FlushUiItems).
    void SetFinished();

    // Finds "Icon" and "Check" (also before the slot was ever active).
    void Bind();
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override { Bind(); }

private:
    sk::TweenHandle anim_;  // a newer SetSprite or SetFinished supersedes the running one
};

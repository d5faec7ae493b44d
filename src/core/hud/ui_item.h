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
    // Lets go of the icon's sprite (its level was unloaded); nothing else changes.
    void DropSprite();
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
    sk::TweenHandle checkAnim_;
};

class Item;

// A cell of a scrolling item list (available to layouts; no level flow drives it).
class ScrollItem : public sk::ComponentT<ScrollItem> {
public:
    sk::Ref<sk::Image> image;        // child "Image"
    sk::Ref<sk::Node> finishImage;   // child "Finish"
    bool createdByLoader = false;

    void SetUp(const Item& item);
    // Found: the finish mark shows and the picture dims to alpha 0.5.
    void SetFinished(bool finished);
    void SetItemImage(sk::SpritePtr sprite);
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
};

// One heart icon, full or empty.
class Heart : public sk::ComponentT<Heart> {
public:
    sk::Ref<sk::Image> image;  // the node's own Image unless set
    sk::SpritePtr spriteNormal;
    sk::SpritePtr spriteGray;

    void SetFull(bool full);
    [[nodiscard]] bool isFull() const;
    void RemapReferences(const sk::CloneMap& m) override { m.Remap(image); }

protected:
    void Awake() override;
};

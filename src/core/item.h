#pragma once
// A hidden item of a level picture, made by the level set-up from an element named
// "..._{group}_{index}_prop". Its identity in the HUD's strip is its menuIcon sprite.
#include "platform/scene/graphics.h"

class Item : public sk::ComponentT<Item> {
public:
    // Neither side of the hit box is shorter than this, in the item's local units.
    static constexpr float kMinHitSide = 150;

    sk::Ref<sk::Image> itemImage;
    sk::Ref<sk::Image> shadowImage;
    sk::Ref<sk::Image> maskImage;
    sk::SpritePtr menuIcon;
    sk::SpritePtr menuActiveIcon;
    int group = 0;
    int indexInGroup = 0;
    bool isCollected = false;
    sk::Ref<sk::Node> targetIcon;
    bool isTarget = false;

    void Collect() { OnCollect(); }
    void OnCollect();
    // Marks the item found without animation (resume of a saved level).
    void SetCollected();
    void SetAsTarget();
    void OnSetAsTargetComplete(sk::Node* circle);
    // Own rect in local units, widened about its centre to at least 150 x 150.
    [[nodiscard]] sk::Rect GetRect() const;

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;

private:
    void HideCompanions();
};

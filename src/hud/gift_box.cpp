/*
 * Switches one icon between its box and star pictures, using child nodes found by name on Awake
 * unless already set.
 */
#include "hud/gift_box.h"

void GiftBox::Awake() {
    if (!tailVFX) tailVFX = node()->FindChild("Tail");
    if (!imageBox) imageBox = node()->FindChild("Box");
    if (!imageStar) imageStar = node()->FindChild("Star");
}

void GiftBox::RemapReferences(const sk::CloneMap& m) {
    // Cloned handles must lead to the clone's own children.
    m.Remap(tailVFX);
    m.Remap(imageBox);
    m.Remap(imageStar);
}

void GiftBox::SetAsStar(bool isStar) {
    if (sk::Node* b = imageBox.get()) b->SetActive(!isStar);
    if (sk::Node* s = imageStar.get()) s->SetActive(isStar);
}

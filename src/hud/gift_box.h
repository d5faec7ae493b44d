#pragma once
// The gift icon of the stage track and its flying copies.
#include "platform/scene/node.h"

class GiftBox : public sk::ComponentT<GiftBox> {
public:
    sk::Ref<sk::Node> tailVFX;   // child "Tail": trail switched on while the gift flies
    sk::Ref<sk::Node> imageBox;  // child "Box"
    sk::Ref<sk::Node> imageStar; // child "Star"

    void SetAsStar(bool isStar);
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
};

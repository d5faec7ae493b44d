#pragma once
// Keeps a label within a width by shrinking its font: whenever the label's text changes its
// size jumps back to 40, and each frame in which the text is wider than `width` (canvas units,
// at the label's own size) takes one more point off. A new text thus starts at 40 and shrinks
// by one point per frame until it fits; the size never goes below 1.
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

class FixTextWidth : public sk::ComponentT<FixTextWidth> {
public:
    static constexpr int kStartSize = 40;
    static constexpr int kSmallestSize = 1;

    float width = 0;
    sk::Ref<sk::Text> text;
    std::string lastText;

    void RemapReferences(const sk::CloneMap& m) override { m.Remap(text); }

protected:
    void Start() override;
    void Update(float dt) override;
};

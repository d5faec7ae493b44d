#pragma once
// Mirrors a row of UI for right-to-left readers: while the text language is written right to
// left, every direct child of the node stands at its mirror place across the node's vertical
// centre line (anchored x negated, horizontal anchors and pivot flipped), so a settings row
// reads label right, switch left. It follows language changes from one frame to the next.
#include "platform/scene/component.h"

namespace sk {

class MirrorInRightToLeft : public ComponentT<MirrorInRightToLeft> {
public:
    [[nodiscard]] bool mirrored() const { return mirrored_; }
    // Brings the children to the side the text language asks for now.
    void Apply();

protected:
    void Start() override { Apply(); }
    void Update(float) override { Apply(); }

private:
    bool mirrored_ = false;
};

}  // namespace sk

#pragma once
// The star box's bar: a filled image, a glow riding the end of the fill, and "{to}/{total}".
// Fields bound at Awake: "imageProgress", "particle", "lbProgress".
#include "platform/scene/graphics.h"

class BoxProgress : public sk::ComponentT<BoxProgress> {
public:
    sk::Ref<sk::Image> imageProgress;
    sk::Ref<sk::Node> particle;
    sk::Ref<sk::Text> lbProgress;

    // Shows from/total at once and fills to to/total over `time` s; the label shows the new
    // count at once.
    void SetProgress(int from, int to, int total, float time);
    void Bind();

protected:
    void Awake() override { Bind(); }

private:
    bool bound_ = false;
};

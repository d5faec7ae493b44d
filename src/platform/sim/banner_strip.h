#pragma once
// The simulated banner as the player sees it: a strip of the banner's height at the bottom
// centre of a canvas that covers the whole view (the ads' canvas), and, while it shows, the
// same height kept free at the bottom of every other canvas (Engine::SetBottomInset), as a
// real banner's safe area does. The window presenter and the headless one draw it alike, so
// screenshots and tests see what a player sees.
#include "platform/core/object.h"
#include "platform/sim/ad_presenter.h"

namespace sk {
class Node;
}

namespace sk::sim {

// A canvas for test ads and the banner under `root`: drawn above every other (sorting order
// 1000) and over the whole view, the bottom inset too.
Node* AddAdsCanvas(Node& root);

class BannerStrip {
public:
    // Canvas units of the 1080 x 1920 reference canvas: a phone's 320 x 50 banner at 3x.
    static constexpr float kWidth = 1080, kHeight = 150;

    explicit BannerStrip(Node& canvas);
    ~BannerStrip();
    BannerStrip(const BannerStrip&) = delete;
    BannerStrip& operator=(const BannerStrip&) = delete;

    // Follows the banner's state (nothing without a canvas).
    void Update(const BannerPresentation& banner);
    [[nodiscard]] Node* Strip() const;  // null while no banner is visible

private:
    Ref<Node> canvas_;
    Ref<Node> strip_;
};

}  // namespace sk::sim

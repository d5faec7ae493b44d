#pragma once
// A presenter for the window: every full-screen ad is a visible test ad laid over the
// game, built from plain-colour Images and Texts under a canvas the app gives it (one
// drawn above everything else). A dark backdrop swallows taps meant for the game; a card
// names the format and placement; a rewarded ad counts down to its reward; a close
// button "×" appears once close is available and takes the ad down. The banner is a
// BannerStrip at the bottom centre while the mediation reports it visible.
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "platform/sim/ad_presenter.h"
#include "platform/sim/banner_strip.h"

namespace sk {
class Node;
class Button;
class Text;
}  // namespace sk

namespace sk::sim {

using TestBanner = BannerStrip;  // the class names its accessor BannerStrip()

class WindowAdPresenter final : public IAdPresenter {
public:
    // Canvas units of the 1080 x 1920 reference canvas.
    static constexpr float kCardWidth = 900, kCardHeight = 1100;
    static constexpr float kBannerWidth = TestBanner::kWidth, kBannerHeight = TestBanner::kHeight;

    explicit WindowAdPresenter(Node& canvas) : canvas_(&canvas), banner_(canvas) {}
    ~WindowAdPresenter() override;
    WindowAdPresenter(const WindowAdPresenter&) = delete;
    WindowAdPresenter& operator=(const WindowAdPresenter&) = delete;

    // Refuses while an ad is up or once the canvas is gone.
    [[nodiscard]] bool Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) override;
    void Abort() override;
    void UpdateBanner(const BannerPresentation& banner) override;
    void Pump(float dtSeconds) override;

    [[nodiscard]] bool IsPresenting() const { return current_.has_value(); }
    // The overlay's nodes, for tests and automation; null when not shown.
    [[nodiscard]] Node* Overlay() const;
    [[nodiscard]] Button* CloseButton() const;  // null until close is available
    [[nodiscard]] Button* AdBody() const;       // tapping the card reports a click
    [[nodiscard]] Text* Countdown() const;      // rewarded ads only
    [[nodiscard]] Node* BannerStrip() const;    // null while no banner is visible

private:
    struct Showing {
        AdPresentation ad;
        AdPresenterCallbacks callbacks;
        Ref<Node> overlay;
        Ref<Button> close;
        Ref<Button> body;
        Ref<Text> countdown;
        double elapsed = 0;  // seconds on screen
        bool rewarded = false;
    };
    void Build(Showing& s);
    void CloseByPlayer();
    void TakeDown();
    void RefreshCountdown(Showing& s);

    Ref<Node> canvas_;
    std::optional<Showing> current_;
    TestBanner banner_;
};

}  // namespace sk::sim

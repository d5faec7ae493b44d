/*
 * Shows one full-screen test ad at a time as a tree of nodes under the canvas and reports the
 * player's actions through the ad's callbacks. Present fills current_ and builds the tree; Pump
 * then advances the ad's clock, grants the reward and reveals the close button. Closing, aborting
 * and destruction all go through TakeDown, which removes the tree and empties current_. Banners
 * are independent of this and are passed on to banner_.
 */
#include "platform/sim/window_ad_presenter.h"

#include <cmath>
#include <memory>

#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk::sim {
namespace {

// Anchoring to opposite corners with no size offset makes the node cover its parent whatever the
// parent's size.
Node* Stretch(Node* n) {
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->sizeDelta = {0, 0};
    n->anchoredPosition = {0, 0};
    return n;
}

Node* Box(Node& parent, const char* name, Vec2 pos, Vec2 size, Color color) {
    Node* n = parent.CreateChild(name);
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    n->AddComponent<Image>()->color = color;
    return n;
}

Text* Label(Node& parent, const char* name, Vec2 pos, Vec2 size, std::string text, int fontSize, Color color) {
    Node* n = parent.CreateChild(name);
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    auto* t = n->AddComponent<Text>();
    t->language = "en";  // the test ad's own words, whatever the game's language
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

constexpr Color kBackdrop{0.02f, 0.02f, 0.05f, 0.88f};
constexpr Color kCard{0.16f, 0.18f, 0.24f, 1};
constexpr Color kAccent{0.98f, 0.78f, 0.18f, 1};
constexpr Color kInk{1, 1, 1, 1};
constexpr Color kMuted{0.75f, 0.78f, 0.85f, 1};

}  // namespace

WindowAdPresenter::~WindowAdPresenter() { TakeDown(); }

Node* WindowAdPresenter::Overlay() const { return current_ ? current_->overlay.get() : nullptr; }

// The button exists from Build on but its node stays inactive until close is allowed, so an
// inactive one is reported as null.
Button* WindowAdPresenter::CloseButton() const {
    Button* b = current_ ? current_->close.get() : nullptr;
    return b && b->node()->activeSelf() ? b : nullptr;
}

Button* WindowAdPresenter::AdBody() const { return current_ ? current_->body.get() : nullptr; }

Text* WindowAdPresenter::Countdown() const { return current_ ? current_->countdown.get() : nullptr; }

Node* WindowAdPresenter::BannerStrip() const { return banner_.Strip(); }

bool WindowAdPresenter::Present(const AdPresentation& ad, AdPresenterCallbacks callbacks) {
    // Returning before anything is stored leaves the ad already on screen and its callbacks as
    // they were.
    if (current_ || !canvas_) return false;
    current_.emplace();
    current_->ad = ad;
    current_->callbacks = std::move(callbacks);
    Build(*current_);
    return true;
}

// Creates the nodes for `s` and keeps references to those that Pump and the accessors need later.
// The rest belong to the overlay's tree and go with it.
void WindowAdPresenter::Build(Showing& s) {
    Node* overlay = Stretch(canvas_->CreateChild("TestAd"));
    s.overlay = overlay;
    // Drawn last under the canvas, so above the banner strip and the game.
    auto* backdrop = overlay->AddComponent<Image>();
    backdrop->color = kBackdrop;

    Node* card = Box(*overlay, "Card", {0, 0}, {kCardWidth, kCardHeight}, kCard);
    auto* body = card->AddComponent<Button>();
    body->scaleOnPress = false;
    s.body = body;
    // The listener captures the presenter and looks at current_ at tap time, so a tap arriving
    // after the ad is gone does nothing.
    body->AddListener([this] {
        if (current_ && current_->callbacks.clicked) current_->callbacks.clicked();
    });
    // The stripe is centred at 1100 / 2 - 12 = 538, half its own 24 units inside the card's half
    // height of 550.
    Box(*card, "Stripe", {0, kCardHeight / 2 - 12}, {kCardWidth, 24}, kAccent);
    Label(*card, "Title", {0, 330}, {kCardWidth - 80, 140}, "Test ad", 96, kAccent);
    Label(*card, "Format", {0, 150}, {kCardWidth - 80, 90}, std::string(ToString(s.ad.format)), 60, kInk);
    Label(*card, "Placement", {0, 50}, {kCardWidth - 80, 70},
          s.ad.placement.empty() ? std::string("no placement") : "placement: " + s.ad.placement, 44, kMuted);
    if (s.ad.countsDownReward) {
        s.countdown = Label(*card, "Countdown", {0, -200}, {kCardWidth - 80, 100}, "", 56, kInk);
        // Fills in the text at once; otherwise the label would stay empty until the first Pump.
        RefreshCountdown(s);
    }

    Node* close = Box(*overlay, "Close", {kCardWidth / 2 - 20, kCardHeight / 2 + 90}, {120, 120}, kCard);
    auto* closeButton = close->AddComponent<Button>();
    s.close = closeButton;
    Label(*close, "X", {0, 0}, {120, 120}, "\xC3\x97", 80, kInk);  // U+00D7 "×"
    closeButton->AddListener([this] { CloseByPlayer(); });
    // With a delay of 0 the button is usable at once; otherwise Pump activates it.
    close->SetActive(s.ad.closeAvailableAfterSeconds <= 0);
}

void WindowAdPresenter::RefreshCountdown(Showing& s) {
    Text* t = s.countdown.get();
    // The reference is null for an ad that does not count down, so callers need not check.
    if (!t) return;
    if (s.rewarded) {
        t->text = "Reward earned";
        return;
    }
    // Rounding up keeps the text from reaching 0 early: with a reward at 15 s, 14.3 s elapsed
    // leaves 0.7 and shows "1 s". The lower limit of 0 prevents a negative count.
    const double left = std::max(0.0, static_cast<double>(s.ad.rewardAfterSeconds) - s.elapsed);
    t->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
}

void WindowAdPresenter::Pump(float dtSeconds) {
    if (!current_) return;
    Showing& s = *current_;
    if (!s.overlay) {
        // The canvas went away under it: report the ad as closed so the game goes on.
        AdPresenterCallbacks callbacks = std::move(s.callbacks);
        // Emptied before the handler runs, so IsPresenting is already false inside it.
        current_.reset();
        if (callbacks.closedByPlayer) callbacks.closedByPlayer();
        return;
    }
    if (dtSeconds > 0) s.elapsed += dtSeconds;
    if (s.ad.countsDownReward && !s.rewarded && s.elapsed >= s.ad.rewardAfterSeconds) {
        // Set before the callback so that the reward is reported once per ad, however many frames
        // follow.
        s.rewarded = true;
        if (s.callbacks.rewardReached) s.callbacks.rewardReached();
    }
    RefreshCountdown(s);
    if (Button* close = s.close.get(); close && !close->node()->activeSelf() &&
                                       s.elapsed >= s.ad.closeAvailableAfterSeconds)
        close->node()->SetActive(true);
}

void WindowAdPresenter::CloseByPlayer() {
    if (!current_) return;
    // The callbacks are moved out because TakeDown destroys the Showing that holds them. Calling
    // the handler last lets it present the next ad straight away, which Present would refuse while
    // current_ is set.
    AdPresenterCallbacks callbacks = std::move(current_->callbacks);
    TakeDown();
    if (callbacks.closedByPlayer) callbacks.closedByPlayer();
}

// Calls none of the ad's callbacks; a caller that must report the closing has to save them first.
// Does nothing when no ad is up, so the destructor and Abort can call it at any time.
void WindowAdPresenter::TakeDown() {
    if (!current_) return;
    if (Node* overlay = current_->overlay.get()) overlay->Destroy();
    current_.reset();
}

void WindowAdPresenter::Abort() { TakeDown(); }

void WindowAdPresenter::UpdateBanner(const BannerPresentation& banner) { banner_.Update(banner); }

}  // namespace sk::sim

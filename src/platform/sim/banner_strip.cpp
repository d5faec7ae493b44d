/*
 * Builds the canvas for test ads and draws the simulated banner on it. The strip is created by the
 * first update that shows the banner and then kept; later updates switch it on or off and rewrite
 * its label. The engine's bottom inset follows the same visibility, so the game's view makes room
 * exactly while the strip is active.
 */
#include "platform/sim/banner_strip.h"

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

namespace sk::sim {

Node* AddAdsCanvas(Node& root) {
    Node* ads = root.CreateChild("AdCanvas");
    auto* canvas = ads->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    canvas->ignoresSafeArea = true;
    return ads;
}

BannerStrip::BannerStrip(Node& canvas) : canvas_(&canvas) {}

BannerStrip::~BannerStrip() {
    // Update touches the inset only once a strip exists, so a banner that was never shown leaves
    // it alone here too.
    if (Node* s = strip_.get()) {
        s->Destroy();
        if (Engine::Exists()) Engine::Get().SetBottomInset(0);
    }
}

Node* BannerStrip::Strip() const {
    // A hidden strip still exists as an inactive node and is reported as null, like one never
    // made.
    Node* s = strip_.get();
    return s && s->activeSelf() ? s : nullptr;
}

void BannerStrip::Update(const BannerPresentation& banner) {
    Node* strip = strip_.get();
    Node* canvas = canvas_.get();
    if (!strip && banner.visible && canvas) {
        strip = canvas->CreateChild("TestBanner");
        // Anchors and pivot at (0.5, 0) pin the middle of the strip's lower edge to the middle of
        // the canvas's lower edge.
        strip->anchorMin = strip->anchorMax = {0.5f, 0};
        strip->pivot = {0.5f, 0};
        strip->anchoredPosition = {0, 0};
        strip->sizeDelta = {kWidth, kHeight};
        strip->AddComponent<Image>()->color = {0.93f, 0.93f, 0.95f, 1};
        Node* label = strip->CreateChild("Label");
        label->sizeDelta = {kWidth - 40, kHeight};
        auto* t = label->AddComponent<Text>();
        t->fontSize = 48;
        t->color = {0.2f, 0.2f, 0.25f, 1};
        t->language = "en";  // the test ad's own words
        strip->SetAsFirstSibling();  // under a full-screen test ad
        strip_ = strip;
    }
    if (!strip) return;
    strip->SetActive(banner.visible);
    // The strip sits at the bottom centre whatever position was asked for; only
    // BottomCenter is used by the game.
    if (Text* t = strip->GetComponentInChildren<Text>(true))
        t->text = banner.placement.empty() ? "Test banner" : "Test banner: " + banner.placement;
    if (Engine::Exists()) Engine::Get().SetBottomInset(banner.visible ? kHeight : 0);
}

}  // namespace sk::sim

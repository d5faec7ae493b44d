// The banner as the player sees it: while it shows, the game's canvases leave its height free
// at the bottom and the ads' canvas draws it there; when it goes, the room comes back.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "platform/sim/banner_strip.h"

TEST(BannerStrip, KeepsItsHeightFreeAtTheBottomOfTheGamesCanvases) {
    sk::Engine engine;
    // A 540 x 960 window: half a pixel per canvas unit.
    engine.SetScreenSize({540, 960});
    sk::Scene* scene = engine.scenes.CreateScene("Game");
    sk::Node* game = scene->root().CreateChild("Canvas");
    game->AddComponent<sk::Canvas>();
    sk::Node* strip = game->CreateChild("Strip");  // the item strip, on the bottom edge
    strip->anchorMin = strip->anchorMax = {0.5f, 0};
    strip->pivot = {0.5f, 0};
    strip->sizeDelta = {1080, 300};
    sk::sim::BannerStrip banner(*sk::sim::AddAdsCanvas(engine.scenes.persistent()->root()));
    sk::sim::BannerPresentation shown;
    shown.visible = true;
    struct Step {
        bool visible;
        float stripBottom;   // pixels, y up
        bool bannerDrawn;
    };
    const Step steps[] = {{false, 0, false}, {true, 75, true}, {false, 0, false}};
    for (const Step& s : steps) {
        shown.visible = s.visible;
        banner.Update(shown);
        engine.Step(0.016f, {});
        EXPECT_NEAR(strip->position().y, s.stripBottom, 0.01f) << s.visible;
        ASSERT_EQ(banner.Strip() != nullptr, s.bannerDrawn);
        if (s.bannerDrawn) {
            // The banner itself fills exactly the kept room, from the view's bottom edge.
            EXPECT_NEAR(banner.Strip()->position().y, 0, 0.01f);
            EXPECT_NEAR(banner.Strip()->rect().height * 0.5f, s.stripBottom, 0.01f);
        }
        EXPECT_NEAR(engine.safeBottomPixels(), s.stripBottom, 0.01f);
    }
}

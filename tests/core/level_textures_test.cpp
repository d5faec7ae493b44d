// The level's pictures in memory: kept at the resolution the screen shows at the largest
// zoom, tapped at the same places whatever that resolution, and released with their level.
#include <gtest/gtest.h>

#include <memory>

#include "core/game_manager.h"
#include "core/item.h"
#include "core/level_move_controller.h"
#include "game_fixture/fixture.h"
#include "platform/scene/graphics.h"
#include "platform/scene/texture.h"

using coretest::Game;

namespace {

sk::TexturePtr PictureTexture(Game& g) {
    sk::Node* pic = g.gm().Picture();
    sk::Image* img = pic ? pic->GetComponent<sk::Image>() : nullptr;
    return img && img->sprite ? img->sprite->texture : nullptr;
}

// Level 1 with a picture of one texel per unit (2400 x 1400), on a screen of `height` px.
std::unique_ptr<Game> SmallScreenGame(float height) {
    return std::make_unique<Game>(true, [height](Game& g) {
        coretest::LevelSpec level = coretest::GridLevel(1);
        level.picturePixels[0] = 2400;
        level.picturePixels[1] = 1400;
        coretest::WriteLevel(g.content, level);
        g.engine.SetScreenSize({height * 9 / 16, height});
    });
}

}  // namespace

// At 480 px high the canvas is a quarter of its units: the 2400 x 1400 picture shows at
// most 2.5 x 0.25 = 0.625 px per unit, so 1500 x 875 texels are kept. At 1920 px it would
// show 2.5 px per unit and is kept whole.
TEST(LevelTextures, ThePictureIsKeptAtTheResolutionTheLargestZoomShows) {
    struct Case {
        float screenHeight;
        int pixelWidth, pixelHeight;
    };
    for (const Case& c : {Case{480, 1500, 875}, Case{1920, 2400, 1400}, Case{960, 2400, 1400}}) {
        std::unique_ptr<Game> game = SmallScreenGame(c.screenHeight);
        Game& g = *game;
        ASSERT_TRUE(g.Load(1));
        sk::TexturePtr tex = PictureTexture(g);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->width, 2400) << c.screenHeight;
        EXPECT_EQ(tex->height, 1400) << c.screenHeight;
        EXPECT_EQ(tex->pixelWidth, c.pixelWidth) << c.screenHeight;
        EXPECT_EQ(tex->pixelHeight, c.pixelHeight) << c.screenHeight;
        EXPECT_EQ(g.gm().Picture()->rect().width, 2400) << "the layout is the picture's own";
    }
}

// The hit boxes are in the picture's units: on the small screen item (1,1) at picture
// (-300, -300), 150 units wide, spans 37.5 px about its centre, whose left edge hits and
// right edge misses, exactly as at full size.
TEST(LevelTextures, TapsOnAShrunkPictureFindTheItemsAtTheSamePlaces) {
    std::unique_ptr<Game> game = SmallScreenGame(480);
    Game& g = *game;
    ASSERT_TRUE(g.Load(1));
    ASSERT_EQ(PictureTexture(g)->pixelWidth, 1500);
    const float s = 0.25f;  // px per picture unit at the fit scale 1
    const sk::Vec2 centre = g.ItemScreen(1, 1);
    const sk::Vec2 pictureCentre = g.gm().Picture()->position().xy();
    EXPECT_NEAR(centre.x - pictureCentre.x, -300 * s, 0.01f);
    EXPECT_NEAR(centre.y - pictureCentre.y, -300 * s, 0.01f);
    struct Case {
        sk::Vec2 at;
        int group, index;
        bool hit;
    };
    const Case cases[] = {
        {{centre.x + 75 * s, centre.y}, 1, 1, false},     // right edge of (1,1)
        {{centre.x - 75 * s, centre.y}, 1, 1, true},      // left edge
        {g.ItemScreen(1, 2), 1, 2, true},
        {{g.ItemScreen(1, 3).x, g.ItemScreen(1, 3).y + 75 * s}, 1, 3, false},  // top edge
        {{g.ItemScreen(1, 3).x, g.ItemScreen(1, 3).y - 74 * s}, 1, 3, true},
    };
    int hp = 5;
    for (const Case& c : cases) {
        g.Tap(c.at);
        g.Step(2);
        if (!c.hit) --hp;
        EXPECT_EQ(g.FindItem(c.group, c.index)->isCollected, c.hit) << c.at.x << "," << c.at.y;
        EXPECT_EQ(g.gm().HP, hp) << c.at.x << "," << c.at.y;
    }
}

// Leaving a level for the next frees its pictures: no more textures or texture bytes live
// after four levels than after one, and the first level's own are gone.
TEST(LevelTextures, AClearedLevelsTexturesAreReleased) {
    Game g;
    ASSERT_TRUE(g.Load(1));
    std::weak_ptr<sk::Texture> first = PictureTexture(g);
    ASSERT_FALSE(first.expired());
    std::weak_ptr<sk::Texture> firstItems = g.FindItem(1, 1)->node()->GetComponent<sk::Image>()->sprite->texture;
    g.Step(20);  // the next level's files are read ahead meanwhile
    const sk::TextureCount one = sk::LiveTextures();
    for (int level = 2; level <= 4; ++level) {
        ASSERT_TRUE(g.Load(level));
        g.Step(20);
        EXPECT_TRUE(first.expired()) << "level 1's picture lives on in level " << level;
        EXPECT_TRUE(firstItems.expired()) << "level 1's atlas lives on in level " << level;
        EXPECT_LE(sk::LiveTextures().textures, one.textures) << level;
        EXPECT_LE(sk::LiveTextures().pixelBytes, one.pixelBytes) << level;
    }
}

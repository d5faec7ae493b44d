#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"

using namespace sk;
using sk::sdl::OffscreenRenderer;

namespace {

// A picture of the level's size whose colour tells where in it a pixel came from:
// red grows to the right, green grows downwards, blue is 200 throughout.
std::vector<uint8_t> GradientPicture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 200;
            p[3] = 255;
        }
    return px;
}

// The gradient with waves in blue, a period of 64 texels each way: a texel taken from a
// little off its place shows.
std::vector<uint8_t> WavyPicture(int w, int h) {
    std::vector<uint8_t> px = GradientPicture(w, h);
    constexpr float kTurn = 6.2831853f / 64;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 2] = static_cast<uint8_t>(
                std::lround(128 + 110 * std::sin(static_cast<float>(x) * kTurn) * std::cos(static_cast<float>(y) * kTurn)));
    return px;
}

void AddQuad(DrawList& list, uint32_t tex, Vec2 ll, Vec2 ur, Color c, float rotate = 0) {
    DrawItem it;
    it.texture = tex;
    it.firstVertex = static_cast<uint32_t>(list.vertices.size());
    Vec2 centre = (ll + ur) * 0.5f;
    Affine r = Affine::TRS(centre, rotate, {1, 1});
    Vec2 h = (ur - ll) * 0.5f;
    Vec2 corners[4] = {r.Apply({-h.x, -h.y}), r.Apply({h.x, -h.y}), r.Apply({h.x, h.y}), r.Apply({-h.x, h.y})};
    Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i : {0, 1, 2, 0, 2, 3}) list.vertices.push_back({corners[i], uvs[i], c});
    it.vertexCount = 6;
    list.items.push_back(it);
}

bool Near(Color a, Color b, float tol) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
           std::fabs(a.a - b.a) <= tol;
}

struct Offscreen : ::testing::Test {
    void SetUp() override {
        SetKeepTexturePixels(true);
        off = OffscreenRenderer::Create(540, 960, nullptr);
        ASSERT_TRUE(off);
        picture = CreateTexture("picture", 3000, 1920, GradientPicture(3000, 1920));
    }
    void TearDown() override { SetKeepTexturePixels(false); }
    std::unique_ptr<OffscreenRenderer> off;
    TexturePtr picture;
};

// Whatever the texture limit (the renderer's own, or a small forced one that splits the
// picture into tiles), every pixel of the picture, straight or turned, shows the colour of
// the point of the picture that lies under it.
TEST_F(Offscreen, PictureAboveTheTextureLimitDrawsRightInTiles) {
    const Vec2 ll{-200, 200}, ur{740, 800};
    const Vec2 centre = (ll + ur) * 0.5f, half = (ur - ll) * 0.5f;
    for (float rotate : {0.0f, 30.0f}) {
        DrawList list;
        list.screenSize = {540, 960};
        AddQuad(list, picture->id, ll, ur, {1, 1, 1, 1}, rotate);
        const Affine toLocal = Affine::TRS(centre, rotate, {1, 1}).Inverse();
        for (int limit : {0, 2048, 1024, 700}) {
            SCOPED_TRACE(::testing::Message() << "limit " << limit << " rotation " << rotate);
            off->renderer().SetMaxTextureSize(limit);
            ASSERT_TRUE(off->renderer().Upload(*picture));
            const int side = off->renderer().maxTextureSize();
            EXPECT_EQ(off->renderer().TileCount(picture->id) > 1, side < 3000) << side;
            off->Render(list);
            int checked = 0, wrong = 0;
            for (int row = 0; row < 960; row += 13)
                for (int x = 0; x < 540; x += 11) {
                    Vec2 local = toLocal.Apply({static_cast<float>(x) + 0.5f, 960.0f - static_cast<float>(row) - 0.5f});
                    float u = (local.x + half.x) / (2 * half.x), v = 1 - (local.y + half.y) / (2 * half.y);
                    if (u < 0.01f || u > 0.99f || v < 0.01f || v > 0.99f) continue;
                    ++checked;
                    if (!Near(off->PixelAt(x, row), {u, v, 200.0f / 255, 1}, 0.02f)) ++wrong;
                }
            EXPECT_GT(checked, 500);
            EXPECT_EQ(wrong, 0) << wrong << " of " << checked;
        }
        off->renderer().SetMaxTextureSize(0);
    }
}

// A picture shrunk at load (a logical 3000 x 1920 kept as 750 x 480 texels) is uploaded at
// its pixel size, split only past the limit in texels, and draws the same picture over the
// same place: uv coordinates are shares of the texture, whatever its pixel size.
TEST_F(Offscreen, AShrunkPictureUploadsItsPixelSizeAndDrawsOverTheSamePlace) {
    TexturePtr shrunk = CreateTexture("shrunk", 3000, 1920, 750, 480, GradientPicture(750, 480));
    DrawList list;
    list.screenSize = {540, 960};
    AddQuad(list, shrunk->id, {-200, 200}, {740, 800}, {1, 1, 1, 1});
    for (int limit : {1024, 700}) {
        SCOPED_TRACE(::testing::Message() << "limit " << limit);
        off->renderer().SetMaxTextureSize(limit);
        ASSERT_TRUE(off->renderer().Upload(*shrunk));
        EXPECT_EQ(off->renderer().TileCount(shrunk->id), limit < 750 ? 2u : 1u);
        off->Render(list);
        int wrong = 0, checked = 0;
        for (int row = 170; row < 760; row += 17)
            for (int x = 0; x < 540; x += 13) {
                const float u = (static_cast<float>(x) + 0.5f + 200) / 940, v = (static_cast<float>(row) - 160 + 0.5f) / 600;
                if (u < 0.01f || u > 0.99f || v < 0.01f || v > 0.99f) continue;
                ++checked;
                if (!Near(off->PixelAt(x, row), {u, v, 200.0f / 255, 1}, 0.02f)) ++wrong;
            }
        EXPECT_GT(checked, 500);
        EXPECT_EQ(wrong, 0) << wrong << " of " << checked;
    }
    off->renderer().SetMaxTextureSize(0);
}

TEST_F(Offscreen, ClipTintAndYUp) {
    DrawList list;
    list.screenSize = {540, 960};
    AddQuad(list, 0, {0, 0}, {540, 480}, {1, 0, 0, 1});  // lower half red
    AddQuad(list, picture->id, {0, 0}, {540, 960}, {0, 1, 0, 0.5f});
    list.items.back().clipped = true;
    list.items.back().clip = {100, 100, 200, 200};  // only this square gets the half green tint
    ASSERT_TRUE(off->renderer().Upload(*picture));
    off->Render(list);
    EXPECT_TRUE(Near(off->PixelAt(10, 10), {0, 0, 0, 1}, 0.02f));  // upper half: nothing drawn
    EXPECT_TRUE(Near(off->PixelAt(10, 950), {1, 0, 0, 1}, 0.02f));
    EXPECT_TRUE(Near(off->PixelAt(50, 900), {1, 0, 0, 1}, 0.02f));  // outside the clip
    // Inside the clip, screen y 200 is row 760; the texture's green is kept, red is tinted out.
    Color mixed = off->PixelAt(200, 760);
    EXPECT_NEAR(mixed.r, 0.5f, 0.03f);
    EXPECT_GT(mixed.g, 0.2f);
    EXPECT_NEAR(mixed.b, 0.0f, 0.03f);
}

// A level picture on a 1080 x 1920 view: zoomed and panned under the level view's clip,
// so its tiles are drawn far larger than the software renderer fills in one piece, partly
// off screen. Every pixel inside the clip shows the point of the picture under it (no
// garbage, no lost triangle, no crack between pieces); every pixel outside it stays clear.
TEST_F(Offscreen, ZoomedLevelPictureUnderItsClipDrawsEveryPixelRight) {
    auto view = OffscreenRenderer::Create(1080, 1920, nullptr);
    ASSERT_TRUE(view);
    view->renderer().SetMaxTextureSize(1024);
    ASSERT_TRUE(view->renderer().Upload(*picture));
    ASSERT_GT(view->renderer().TileCount(picture->id), 1u);
    const Rect clip{0, 300, 1080, 1300};
    struct Case {
        float scale, x, y;
    };
    const Case cases[] = {
        {0.36f, 0, 600},     // whole picture inside the clip, tiles small on screen
        {0.705f, 0, 0},      // tiles just below the size the filler takes whole
        {0.715f, 0, 0},      // and just above it
        {0.7f, -300, 200},   // panned left, cut by the clip at the top
        {1.0f, -500, 0},     // the picture at its own size
        {1.3f, -900, -100},  // zoomed in, cut on every side
        {2.5f, -3000, -1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " at " << c.x << ", " << c.y);
        DrawList list;
        list.screenSize = {1080, 1920};
        const Vec2 ll{c.x, c.y}, ur{c.x + 3000 * c.scale, c.y + 1920 * c.scale};
        AddQuad(list, picture->id, ll, ur, {1, 1, 1, 1});
        list.items.back().clipped = true;
        list.items.back().clip = clip;
        view->Render(list);
        int checked = 0, wrong = 0, outside = 0;
        for (int row = 0; row < 1920; ++row)
            for (int x = 0; x < 1080; ++x) {
                const float sx = static_cast<float>(x) + 0.5f, sy = 1920.0f - static_cast<float>(row) - 0.5f;
                const Color got = view->PixelAt(x, row);
                if (sy < clip.yMin() || sy > clip.yMax()) {
                    if (!Near(got, {0, 0, 0, 1}, 0.001f)) ++outside;
                    continue;
                }
                const float u = (sx - ll.x) / (ur.x - ll.x), v = 1 - (sy - ll.y) / (ur.y - ll.y);
                // Edges of the picture and of the clip are left to filtering and rounding.
                if (u < 0.002f || u > 0.998f || v < 0.002f || v > 0.998f || sy < clip.yMin() + 1 ||
                    sy > clip.yMax() - 1)
                    continue;
                ++checked;
                if (!Near(got, {u, v, 200.0f / 255, 1}, 0.02f)) ++wrong;
            }
        EXPECT_GT(checked, 100000);
        EXPECT_EQ(wrong, 0) << wrong << " of " << checked;
        EXPECT_EQ(outside, 0);
    }
}

// Blits and geometry draw the same screen: the picture zoomed and panned under the level
// view's clip (whole, in tiles, partly off screen), an atlas sprite tinted and half
// transparent over it, a plain rectangle. Pixels next to an edge of a quad or of the clip
// are left to rounding; every other pixel matches.
TEST_F(Offscreen, BlitsDrawWhatGeometryDraws) {
    const Rect clip{0, 300, 540, 500};
    std::vector<uint8_t> atlasPixels = GradientPicture(256, 256);
    for (size_t i = 3; i < atlasPixels.size(); i += 4) atlasPixels[i] = 160;
    TexturePtr atlas = CreateTexture("atlas", 256, 256, std::move(atlasPixels));
    struct Case {
        float scale, x, y;
        int limit;
    };
    const Case cases[] = {
        {0.18f, 0, 380, 0},        // the whole picture inside the clip
        {0.5f, -300, 250, 0},      // panned, cut by the clip and the screen's left edge
        {1.7f, -2100, -900, 0},    // zoomed in, cut on every side
        {1.7f, -2100, -900, 1024}, // the same in tiles
        {0.9f, -1000, 100, 700},
    };
    std::unique_ptr<OffscreenRenderer> other = OffscreenRenderer::Create(540, 960, nullptr);
    ASSERT_TRUE(other);
    other->renderer().useBlits = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " at " << c.x << ", " << c.y << " limit " << c.limit);
        DrawList list;
        list.screenSize = {540, 960};
        const Vec2 ll{c.x, c.y}, ur{c.x + 3000 * c.scale, c.y + 1920 * c.scale};
        AddQuad(list, picture->id, ll, ur, {1, 1, 1, 1});
        AddQuad(list, atlas->id, {100.5f, 420.25f}, {260.5f, 570.75f}, {1, 0.8f, 0.6f, 0.7f});
        // A sub-rect of the atlas: lower-left, lower-right, upper-right, upper-left corners.
        const Vec2 sub[4] = {{0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.25f}};
        const int corner[6] = {0, 1, 2, 0, 2, 3};
        for (size_t k = 0; k < 6; ++k) list.vertices[list.vertices.size() - 6 + k].uv = sub[corner[k]];
        AddQuad(list, 0, {300, 600}, {420, 700}, {0.2f, 0.4f, 0.9f, 1});
        for (DrawItem& item : list.items) {
            item.clipped = true;
            item.clip = clip;
        }
        for (OffscreenRenderer* r : {off.get(), other.get()}) {
            r->renderer().SetMaxTextureSize(c.limit);
            ASSERT_TRUE(r->renderer().Upload(*picture));
            ASSERT_TRUE(r->renderer().Upload(*atlas));
            r->Render(list);
        }
        auto nearEdge = [&](float v, std::initializer_list<float> edges) {
            for (float e : edges)
                if (std::fabs(v - e) < 1.5f) return true;
            return false;
        };
        int checked = 0, wrong = 0;
        for (int row = 0; row < 960; ++row)
            for (int x = 0; x < 540; ++x) {
                const float sx = static_cast<float>(x) + 0.5f, sy = 960.0f - static_cast<float>(row) - 0.5f;
                if (nearEdge(sx, {ll.x, ur.x, 100.5f, 260.5f, 300, 420}) ||
                    nearEdge(sy, {ll.y, ur.y, 420.25f, 570.75f, 600, 700, clip.yMin(), clip.yMax()}))
                    continue;
                ++checked;
                if (!Near(off->PixelAt(x, row), other->PixelAt(x, row), 0.02f)) ++wrong;
            }
        EXPECT_GT(checked, 400000);
        EXPECT_EQ(wrong, 0) << wrong << " of " << checked;
    }
    off->renderer().SetMaxTextureSize(0);
}

// Zoomed in, a wrong source rectangle shows as blocks drawn off their place, which a smooth
// gradient hides. A picture of 16-texel blocks of distinct colours, zoomed and panned under
// the clip, whole and in tiles: every pixel more than a texel from a block's border shows its
// block's colour. (The software triangle filler misses this by more than a texel at these
// zooms; blits are the path the picture takes.)
TEST_F(Offscreen, ZoomedBlocksLandOnTheirPixels) {
    constexpr int kBlock = 16, kW = 3000, kH = 1920;
    auto blockColour = [](int bx, int by) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(bx * 37 % 256), static_cast<uint8_t>(by * 53 % 256),
                                      static_cast<uint8_t>((bx + by) % 2 ? 40 : 220)};
    };
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto c = blockColour(x / kBlock, y / kBlock);
            uint8_t* p = &px[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    TexturePtr blocks = CreateTexture("blocks", kW, kH, std::move(px));
    const Rect clip{0, 300, 540, 500};
    struct Case {
        float scale, x, y;
        int limit;
    };
    const Case cases[] = {
        {2.5f, -3100.3f, -1900.6f, 0},
        {4.0f, -4093.7f, -3000.2f, 1024},
        {1.3f, -1290.5f, -600.25f, 1024},
        {0.7f, -300.4f, 100.7f, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " limit " << c.limit);
        DrawList list;
        list.screenSize = {540, 960};
        const Vec2 ll{c.x, c.y};
        AddQuad(list, blocks->id, ll, {c.x + kW * c.scale, c.y + kH * c.scale}, {1, 1, 1, 1});
        list.items.back().clipped = true;
        list.items.back().clip = clip;
        off->renderer().SetMaxTextureSize(c.limit);
        ASSERT_TRUE(off->renderer().Upload(*blocks));
        off->Render(list);
        int checked = 0, wrong = 0;
        for (int row = 0; row < 960; ++row)
            for (int x = 0; x < 540; ++x) {
                const float sx = static_cast<float>(x) + 0.5f, sy = 960.0f - static_cast<float>(row) - 0.5f;
                if (sy < clip.yMin() + 1 || sy > clip.yMax() - 1) continue;
                const float tx = (sx - ll.x) / c.scale, ty = kH - (sy - ll.y) / c.scale;  // texels, y down
                const float ex = std::fmod(tx, kBlock), ey = std::fmod(ty, kBlock);
                if (ex < 1 || ex > kBlock - 1 || ey < 1 || ey > kBlock - 1) continue;
                ++checked;
                const auto want = blockColour(static_cast<int>(tx) / kBlock, static_cast<int>(ty) / kBlock);
                if (!Near(off->PixelAt(x, row), {want[0] / 255.0f, want[1] / 255.0f, want[2] / 255.0f, 1}, 0.02f)) ++wrong;
            }
        EXPECT_GT(checked, 50000);
        EXPECT_EQ(wrong, 0) << wrong << " of " << checked;
    }
    off->renderer().SetMaxTextureSize(0);
}

// With an upload budget, a large texture reaches the renderer in shares over frames; the
// rows uploaded apart, in several tiles, make the same picture; a texture drawn before its
// turn is finished on the spot; a texture destroyed while waiting is dropped.
TEST(SpreadUploads, ATextureArrivesInSharesAndDrawsWhole) {
    SetKeepTexturePixels(false);
    auto off = OffscreenRenderer::Create(540, 960, nullptr);
    ASSERT_TRUE(off);
    sk::sdl::DrawListRenderer& r = off->renderer();
    r.SetMaxTextureSize(512);
    r.SetUploadBudget(100000);  // 1000 x 800 in twelve tiles of 316 texels a side
    SetTextureSink(&r);
    TexturePtr waiting = CreateTexture("waiting", 1000, 800, GradientPicture(1000, 800));
    TexturePtr drawnEarly = CreateTexture("early", 1000, 800, GradientPicture(1000, 800));
    TexturePtr dropped = CreateTexture("dropped", 1000, 800, GradientPicture(1000, 800));
    TexturePtr small = CreateTexture("small", 100, 100, GradientPicture(100, 100));
    EXPECT_EQ(r.PendingUploads(), 3u);  // the small one went at once
    dropped.reset();
    EXPECT_EQ(r.PendingUploads(), 2u);

    DrawList list;
    list.screenSize = {540, 960};
    auto expectPicture = [&](const char* what) {
        int wrong = 0;
        for (int row = 100; row < 860; row += 7)
            for (int x = 20; x < 520; x += 7) {
                const float u = (static_cast<float>(x) + 0.5f) / 540, v = (static_cast<float>(row) + 0.5f) / 960;
                if (!Near(off->PixelAt(x, row), {u, v, 200.0f / 255, 1}, 0.03f)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << what;
    };
    AddQuad(list, drawnEarly->id, {0, 0}, {540, 960}, {1, 1, 1, 1});
    off->Render(list);
    EXPECT_EQ(r.PendingUploads(), 1u);
    expectPicture("drawn before its turn");

    list = DrawList{};
    list.screenSize = {540, 960};
    int frames = 0;
    while (r.PendingUploads() > 0 && frames < 100) {
        off->Render(list);
        ++frames;
    }
    // Twelve tiles made as squares of 316 texels (a tile's GPU texture is a square of the
    // tiles' side, its whole budget), a frame each, and 800,000 texels filled, 100,000 a
    // frame: twenty frames, up to three more where a share ends at a tile.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 23);
    AddQuad(list, waiting->id, {0, 0}, {540, 960}, {1, 1, 1, 1});
    off->Render(list);
    expectPicture("uploaded in shares");
    SetTextureSink(nullptr);
}

}  // namespace

// Making a tile's GPU texture is a frame's whole share, whatever the budget leaves: the
// driver allocates and clears it, which costs several fills of it. A first picture takes
// turns, a frame making a tile's texture and the next filling it; the next picture of its
// size takes those textures and is filled by the budget alone.
TEST(SpreadUploads, AFrameThatMakesATileTextureDoesNothingElse) {
    SetKeepTexturePixels(false);
    auto off = OffscreenRenderer::Create(540, 960, nullptr);
    ASSERT_TRUE(off);
    sk::sdl::DrawListRenderer& r = off->renderer();
    constexpr int kSide = 316;
    r.SetUploadBudget(4 * kSide * kSide, kSide);  // room for a make and three tiles' fill
    EXPECT_EQ(r.ShareTileSide(), kSide);
    SetTextureSink(&r);
    DrawList empty;
    empty.screenSize = {540, 960};
    struct Count {
        int frames = 0, makingFrames = 0;
    };
    auto upload = [&] {
        Count c;
        while (r.PendingUploads() > 0 && c.frames < 100) {
            const uint64_t before = r.TexelsMade();
            off->Render(empty);
            const uint64_t made = r.TexelsMade() - before;
            EXPECT_LE(made, static_cast<uint64_t>(kSide) * kSide) << "frame " << c.frames << " made more than one tile";
            if (made > 0) ++c.makingFrames;
            ++c.frames;
        }
        return c;
    };
    TexturePtr first = CreateTexture("first", 1000, 800, GradientPicture(1000, 800));
    ASSERT_EQ(r.TileCount(first->id), 12u);  // 4 x 3 tiles, 312 texels apart
    const Count a = upload();
    EXPECT_EQ(a.makingFrames, 12);
    EXPECT_EQ(a.frames, 24) << "each tile made in one frame and filled in the next";

    first.reset();
    TexturePtr next = CreateTexture("next", 1000, 800, GradientPicture(1000, 800));
    const Count b = upload();
    EXPECT_EQ(b.makingFrames, 0);
    // 1012 x 808 texels with the overlaps at 399,424 a frame.
    EXPECT_GE(b.frames, 3);
    EXPECT_LE(b.frames, 4);
    DrawList list;
    list.screenSize = {540, 960};
    AddQuad(list, next->id, {0, 0}, {540, 960}, {1, 1, 1, 1});
    off->Render(list);
    int wrong = 0;
    for (int row = 100; row < 860; row += 9)
        for (int x = 20; x < 520; x += 9) {
            const float u = (static_cast<float>(x) + 0.5f) / 540, v = (static_cast<float>(row) + 0.5f) / 960;
            if (!Near(off->PixelAt(x, row), {u, v, 200.0f / 255, 1}, 0.03f)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    SetTextureSink(nullptr);
}

// A texture uploaded in shares is cut into tiles within the budget, and each tile's GPU
// texture is made only when its turn comes: no frame makes more than the budget,
// the texture is not ready until its last share, and then it draws, straight, zoomed across
// its seams, what the same texture uploaded at once as one draws.
TEST(SpreadUploads, TilesMadeInSharesDrawWhatOneTextureDraws) {
    SetKeepTexturePixels(false);
    constexpr int kW = 1300, kH = 900;
    constexpr size_t kBudget = 200000;  // tiles of 447 texels a side: 3 x 3 of them
    auto whole = OffscreenRenderer::Create(540, 960, nullptr);
    auto shared = OffscreenRenderer::Create(540, 960, nullptr);
    ASSERT_TRUE(whole && shared);
    shared->renderer().SetUploadBudget(kBudget);
    SetTextureSink(&whole->renderer());
    TexturePtr one = CreateTexture("one", kW, kH, WavyPicture(kW, kH));
    SetTextureSink(&shared->renderer());
    TexturePtr tiled = CreateTexture("tiled", kW, kH, WavyPicture(kW, kH));
    sk::sdl::DrawListRenderer& r = shared->renderer();
    EXPECT_EQ(whole->renderer().TileCount(one->id), 1u);
    EXPECT_EQ(r.ShareTileSide(), 447);
    EXPECT_EQ(r.TileCount(tiled->id), 9u);
    EXPECT_EQ(r.TexelsMade(), 0u) << "no GPU texture is made before the first share";

    DrawList empty;
    empty.screenSize = {540, 960};
    int frames = 0;
    while (r.PendingUploads() > 0 && frames < 100) {
        EXPECT_FALSE(TextureReady(*tiled)) << "frame " << frames;
        const uint64_t before = r.TexelsMade();
        shared->Render(empty);
        EXPECT_LE(r.TexelsMade() - before, kBudget) << "frame " << frames;
        ++frames;
    }
    EXPECT_TRUE(TextureReady(*tiled));
    EXPECT_GE(r.TexelsMade(), static_cast<uint64_t>(kW) * kH);  // with the tiles' overlaps
    // Nine squares of 447 texels made, a frame each, and 1.17 M texels (with the overlaps)
    // filled, 200,000 a frame: fifteen frames, up to three more where a share ends at a tile.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 18);

    struct Case {
        const char* what;
        Vec2 ll, ur;
    };
    // Turned or shrunk, the software renderer samples one large texture and its tiles apart
    // (its triangles' integer steps, each piece's whole-texel source rectangle);
    // Offscreen.PictureAboveTheTextureLimitDrawsRightInTiles checks those against the picture.
    for (const Case& c : {Case{"straight", {0, 0}, {540, 960}}, Case{"zoomed across the seams", {-700, -400}, {1300, 1500}},
                          Case{"zoomed further", {-1500, -1200}, {1800, 1800}}}) {
        DrawList a, b;
        a.screenSize = b.screenSize = {540, 960};
        AddQuad(a, one->id, c.ll, c.ur, {1, 1, 1, 1});
        AddQuad(b, tiled->id, c.ll, c.ur, {1, 1, 1, 1});
        whole->Render(a);
        shared->Render(b);
        int wrong = 0;
        for (int row = 0; row < 960; ++row)
            for (int x = 0; x < 540; ++x)
                if (!Near(whole->PixelAt(x, row), shared->PixelAt(x, row), 0.04f)) ++wrong;
        EXPECT_EQ(wrong, 0) << c.what << ": " << wrong << " pixels differ";
    }

    // The next picture of the same size takes the GPU textures the last one left: nothing
    // new is made, and it draws its own pixels, not the last one's.
    tiled.reset();
    SetTextureSink(&whole->renderer());
    TexturePtr oneNext = CreateTexture("one next", kW, kH, GradientPicture(kW, kH));
    SetTextureSink(&shared->renderer());
    TexturePtr next = CreateTexture("next", kW, kH, GradientPicture(kW, kH));
    const uint64_t madeBefore = r.TexelsMade();
    for (frames = 0; r.PendingUploads() > 0 && frames < 100; ++frames) shared->Render(empty);
    EXPECT_TRUE(TextureReady(*next));
    EXPECT_EQ(r.TexelsMade(), madeBefore);
    DrawList a, b;
    a.screenSize = b.screenSize = {540, 960};
    AddQuad(a, oneNext->id, {-700, -400}, {1300, 1500}, {1, 1, 1, 1});
    AddQuad(b, next->id, {-700, -400}, {1300, 1500}, {1, 1, 1, 1});
    whole->Render(a);
    shared->Render(b);
    int wrong = 0;
    for (int row = 0; row < 960; row += 3)
        for (int x = 0; x < 540; x += 3)
            if (!Near(whole->PixelAt(x, row), shared->PixelAt(x, row), 0.04f)) ++wrong;
    EXPECT_EQ(wrong, 0) << "the next picture in reused tiles: " << wrong << " pixels differ";
    SetTextureSink(nullptr);
}

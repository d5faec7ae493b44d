// The draw trace is the window-replay benchmark's floor: what it records, replayed by plain
// SDL on a renderer of its own, must draw the very frame the renderer drew.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "platform/scene/texture.h"
#include "platform/sdl/draw_trace.h"
#include "platform/sdl/offscreen_renderer.h"

using namespace sk;
using sk::sdl::DrawTrace;
using sk::sdl::OffscreenRenderer;

namespace {

// RGBA pixels that vary from byte to byte, so a shifted or swapped copy shows. In the 64-wide
// picture a row is 256 bytes: red repeats from row to row, while blue, taken modulo 251, moves by
// 5 and green by about 51.
std::vector<uint8_t> Pattern(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(i * 7);
        px[i + 1] = static_cast<uint8_t>(i / 5);
        px[i + 2] = static_cast<uint8_t>(255 - i % 251);
        px[i + 3] = alpha;
    }
    return px;
}

// Appends one item with its own six vertices. ll and ur are the lower-left and upper-right corners
// with y up; texture 0 stands for no texture.
void Quad(DrawList& list, uint32_t tex, Vec2 ll, Vec2 ur, Color c, float rotate = 0, bool mirrored = false) {
    DrawItem it;
    it.texture = tex;
    // Taken before the vertices are pushed, so it is the index of this quad's first one.
    it.firstVertex = static_cast<uint32_t>(list.vertices.size());
    // The corners are offsets of half the size from the centre, so a rotation turns the quad in
    // place.
    const Affine r = Affine::TRS((ll + ur) * 0.5f, rotate, {1, 1});
    const Vec2 h = (ur - ll) * 0.5f;
    const Vec2 corners[4] = {r.Apply({-h.x, -h.y}), r.Apply({h.x, -h.y}), r.Apply({h.x, h.y}), r.Apply({-h.x, h.y})};
    const float u0 = mirrored ? 1.0f : 0.0f, u1 = 1 - u0;
    // v is 1 at the lower corners and 0 at the upper ones because texture rows run downwards.
    // Mirroring swaps u alone.
    const Vec2 uvs[4] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
    for (int i : {0, 1, 2, 0, 2, 3}) list.vertices.push_back({corners[i], uvs[i], c});
    it.vertexCount = 6;
    list.items.push_back(it);
}

}  // namespace

// Draws a frame with one renderer while the trace records, then plays the calls on a second
// renderer and compares the two pixel by pixel. The list mixes quads that take different drawing
// paths, so each path is recorded and replayed.
TEST(DrawTrace, ARecordedFrameReplayedByPlainSdlDrawsTheSamePixels) {
    // The pixels have to outlive the upload, since opaque->rgba is compared with the recorded copy
    // below.
    SetKeepTexturePixels(true);
    DrawTrace trace;
    // Attached before the uploads, so the textures made there fall within the recording.
    sdl::SetDrawTrace(&trace);
    auto game = OffscreenRenderer::Create(270, 480, nullptr);
    auto replay = OffscreenRenderer::Create(270, 480, nullptr);
    ASSERT_TRUE(game && replay);
    TexturePtr opaque = CreateTexture("opaque", 64, 48, Pattern(64, 48, 255));
    TexturePtr soft = CreateTexture("soft", 16, 16, Pattern(16, 16, 140));
    ASSERT_TRUE(game->renderer().Upload(*opaque));
    ASSERT_TRUE(game->renderer().Upload(*soft));

    DrawList list;
    list.screenSize = {270, 480};
    Quad(list, opaque->id, {-20, 100}, {290, 400}, {1, 1, 1, 1});  // blitted, blending off
    list.items.back().clipped = true;
    // Covers x 10 to 250 and y 120 to 370, inside the quad on each side, so the clip decides every
    // edge of the visible picture.
    list.items.back().clip = {10, 120, 240, 250};
    Quad(list, soft->id, {30, 30}, {130, 130}, {1, 0.5f, 0.2f, 0.8f});  // tinted blit
    Quad(list, 0, {150, 20}, {260, 90}, {0, 0.6f, 1, 0.5f});           // a plain fill
    Quad(list, soft->id, {60, 300}, {200, 440}, {1, 1, 1, 1}, 25);     // turned: geometry
    Quad(list, soft->id, {180, 150}, {250, 220}, {1, 1, 1, 1}, 0, true);  // mirrored
    trace.BeginFrame();
    game->Render(list);
    trace.inFrame = false;
    // Detached before the second renderer draws, so the trace holds the calls of the game's frame
    // alone.
    sdl::SetDrawTrace(nullptr);

    ASSERT_EQ(trace.FrameCount(), 1u);
    size_t copies = 0, geometry = 0;
    for (const DrawTrace::Call& c : trace.calls) {
        copies += c.op == DrawTrace::Op::Copy || c.op == DrawTrace::Op::CopyEx;
        geometry += c.op == DrawTrace::Op::Geometry;
    }
    // Lower bounds: the two upright textured quads give the copies and the turned one the
    // geometry. The mirrored quad may go either way.
    EXPECT_GE(copies, 2u);
    EXPECT_GE(geometry, 1u);
    ASSERT_EQ(trace.textures.size(), 2u);
    EXPECT_EQ(trace.textures[0].rgba, opaque->rgba) << "the recorded pixels are the uploaded ones";

    // An SDL texture belongs to the renderer that made it, so the replay needs its own. They keep
    // the order of trace.textures.
    std::vector<SDL_Texture*> textures;
    for (const DrawTrace::Texture& t : trace.textures) textures.push_back(sdl::MakeRecordedTexture(replay->renderer().renderer(), t));
    ASSERT_TRUE(textures[0] && textures[1]);
    replay->Render(DrawList{});  // the same clear
    sdl::ReplayCalls(replay->renderer().renderer(), trace, 0, trace.calls.size(), textures);
    // SDL may queue render calls; the flush carries them out before the pixels are read.
    SDL_RenderFlush(replay->renderer().renderer());
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 270; ++x) {
            const Color a = game->PixelAt(x, y), b = replay->PixelAt(x, y);
            // Compared without a tolerance; a pixel counts once however many of its channels
            // differ.
            differ += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
        }
    EXPECT_EQ(differ, 0);
    // Destroyed while the replay renderer still exists, because destroying a renderer frees its
    // textures too.
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SetKeepTexturePixels(false);
}

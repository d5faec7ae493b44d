// Drawing a busy level screen through DrawListRenderer beside a floor: the plain SDL program
// a good engineer would write for the same screen. It uploads every texture once in the
// software renderer's own format (the opaque picture copied without blending), draws every
// sprite with SDL_RenderCopyF from its atlas rectangle, the zoomed and panned picture as one
// SDL_RenderCopyF of the source rectangle of its part inside the level view's clip, and the
// labels as textures rendered once. Goal: at most 1.25 x the floor.
// The screen: a 3000 x 1920 picture (opaque, as a JPEG is) zoomed under the level view's
// clip, 60 item images on it, a HUD of 30 images and 12 texts, and three flying icons, each
// with a 12-quad trail and 10 sparkles; synthetic textures. The renderer drawing everything
// as geometry (as it did before blits) is measured too, for reference.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "platform/scene/draw_list.h"
#include "platform/scene/texture.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/window.h"

using namespace sk;

namespace {

// Makes four bytes per pixel, with values wrapping at 256. Unless opaque, every fifth pixel gets
// alpha 128, so these textures really need blending. With seed 90, pixel 1 (i = 4) has red 28 + 90
// = 118 and green 90.
std::vector<uint8_t> Pixels(int w, int h, uint8_t seed, bool opaque = false) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(i * 7 + seed);
        px[i + 1] = static_cast<uint8_t>(i / 13 + seed);
        px[i + 2] = seed;
        px[i + 3] = !opaque && (i / 4) % 5 == 0 ? 128 : 255;
    }
    return px;
}

// The level view's clip, screen pixels (y up): between the HUD's bars.
constexpr Rect kLevelView{0, 140, 540, 700};

// The one scene that all three measurements draw. The order in which the constructor appends items
// is the paint order, and the floor's blits are derived from the same list.
struct Screen {
    TexturePtr picture, items, hud, icon, trail, sparkle;
    DrawList list;

    // Appends two triangles that share the diagonal from lower left to upper right. Positions have
    // y up while v grows downwards, so the lower corners take uv.y + uv.height. Fixture reads the
    // lower-left corner at firstVertex and the upper-right at firstVertex + 2, so the order 0, 1,
    // 2, 0, 2, 3 must stay.
    void Quad(uint32_t tex, Vec2 ll, Vec2 size, Color c = {1, 1, 1, 1}, Rect uv = {0, 0, 1, 1}, bool clipped = false) {
        DrawItem it;
        it.clipped = clipped;
        it.clip = kLevelView;
        it.texture = tex;
        it.firstVertex = static_cast<uint32_t>(list.vertices.size());
        Vec2 p[4] = {ll, {ll.x + size.x, ll.y}, ll + size, {ll.x, ll.y + size.y}};
        Vec2 t[4] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
        for (int i : {0, 1, 2, 0, 2, 3}) list.vertices.push_back({p[i], t[i], c});
        it.vertexCount = 6;
        list.items.push_back(it);
    }
    void Label(const char* s, Vec2 at, int size) {
        TextDraw t;
        t.text = s;
        t.font = "ui";
        t.size = size;
        t.world = Affine::TRS(at, 0, {0.5f, 0.5f});  // canvas scale of a 540 x 960 view
        // In canvas units and centred on the origin: at half scale it covers 200 x 40 pixels
        // around the given point.
        t.rect = {-200, -40, 400, 80};
        if (size > 50) {
            t.outline = {0, 0, 0, 1};
            t.outlineSize = 3;
        }
        list.texts.push_back(t);
        // A text item has no vertices, only an index into list.texts; as an item it keeps its
        // place in the paint order among the quads.
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        it.textIndex = static_cast<uint32_t>(list.texts.size() - 1);
        list.items.push_back(it);
    }

    // Creates the textures before any quad, since Quad needs their ids. Where the pixels go
    // depends on the texture sink and the keep-pixels setting at this moment, so Fixture sets both
    // beforehand.
    Screen() {
        picture = CreateTexture("picture", 3000, 1920, Pixels(3000, 1920, 40, true));
        items = CreateTexture("items", 1024, 1024, Pixels(1024, 1024, 90));
        hud = CreateTexture("hud", 512, 512, Pixels(512, 512, 150));
        icon = CreateTexture("icon", 128, 128, Pixels(128, 128, 200));
        trail = CreateTexture("trail", 64, 64, Pixels(64, 64, 220));
        sparkle = CreateTexture("sparkle", 32, 32, Pixels(32, 32, 250));
        list.screenSize = {540, 960};
        // The picture zoomed to the view's height, panned so that its middle shows.
        Quad(picture->id, {-480.4f, 100.3f}, {3000 * 0.47f, 1920 * 0.47f}, {1, 1, 1, 1}, {0, 0, 1, 1}, true);
        // Scatters the items by remainders and takes each from an 8 x 8 atlas of 128-texel cells.
        // Item 9 lies at (477, 343) and uses column 1, row 1. Some cross the clip's edge: item 7
        // reaches from y 829 to 877, past the clip's top at 840.
        for (int i = 0; i < 60; ++i)
            Quad(items->id, {static_cast<float>((i * 53) % 520), 150 + static_cast<float>((i * 97) % 680)}, {48, 48},
                 {1, 1, 1, 1}, {static_cast<float>(i % 8) / 8, static_cast<float>(i / 8) / 8, 0.125f, 0.125f}, true);
        // Three rows of ten, at y 900, 80 and 140, from a 4 x 4 atlas whose cells repeat after 16
        // images. The alpha of 0.9 makes every one of them a tinted blit in the floor.
        for (int i = 0; i < 30; ++i)
            Quad(hud->id, {static_cast<float>((i % 10) * 54), i < 10 ? 900.0f : static_cast<float>(20 + (i / 10) * 60)},
                 {50, 50}, {1, 1, 1, 0.9f}, {static_cast<float>(i % 4) / 4, static_cast<float>(i / 4 % 4) / 4, 0.25f, 0.25f});
        const char* texts[] = {"Level 12", "3/5", "Hint", "100", "Stage 2", "Find", "Cup", "Lamp", "Key", "x3", "Combo!",
                               "Great!"};
        // Four columns and three rows, at y 930, 510 and 90. Only text 10 gets size 60, and so is
        // the only one with an outline.
        for (int i = 0; i < 12; ++i) Label(texts[i], {60 + static_cast<float>((i % 4) * 140), 930 - static_cast<float>(i / 4) * 420}, i == 10 ? 60 : 36);
        // Trail and sparkles are appended before their icon, so the icon lies on top. The trail
        // runs down and to the left, fading from alpha 1 at k = 0 to 1/12 at k = 11.
        for (int f = 0; f < 3; ++f) {
            Vec2 at{100 + static_cast<float>(f) * 150, 400 + static_cast<float>(f) * 80};
            for (int k = 0; k < 12; ++k)
                Quad(trail->id, at - Vec2{static_cast<float>(k) * 6, static_cast<float>(k) * 8}, {24, 24},
                     {1, 1, 1, 1 - static_cast<float>(k) / 12});
            for (int k = 0; k < 10; ++k)
                Quad(sparkle->id, at + Vec2{static_cast<float>((k * 37) % 80) - 40, static_cast<float>((k * 23) % 80) - 40},
                     {16, 16}, {1, 1, 0.6f, 0.8f});
            Quad(icon->id, at, {64, 64});
        }
    }
};

// One blit of the floor, worked out once: a plain program knows its sprites' rectangles.
struct Blit {
    // Not owned here: Fixture::floorTextures keeps it alive, and many blits may share one texture.
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    // White at full alpha means untinted, and DrawFloor then skips the colour and alpha calls.
    SDL_Color color{255, 255, 255, 255};
    bool clipped = false;
};

// Everything the measurements need, prepared once: the scene, a renderer with blits, one without,
// and the floor's list of blits. The floor draws through the SDL renderer inside off, so it and
// DrawListRenderer share the same target.
struct Fixture {
    std::unique_ptr<sdl::OffscreenRenderer> off;
    std::unique_ptr<sdl::OffscreenRenderer> geometry;  // the renderer with blits off
    std::unique_ptr<sdl::TextRenderer> text;
    std::unique_ptr<Screen> screen;
    // Declared after off, so these textures are destroyed before the renderer that made them.
    std::vector<sdl::TexturePtr> floorTextures;
    std::vector<Blit> floor;
    SDL_Rect levelView{};  // the clip in the floor's pixels (y down)

    // The order matters: the text renderer comes first because both offscreen renderers take its
    // pointer, and the sink and the keep-pixels setting must be in place before Screen creates its
    // textures.
    Fixture() {
        text = std::make_unique<sdl::TextRenderer>();
        off = sdl::OffscreenRenderer::Create(540, 960, text.get());
        geometry = sdl::OffscreenRenderer::Create(540, 960, text.get());
        geometry->renderer().useBlits = false;
        // The pixels are read again below, for the second renderer's upload and the floor's own
        // copies.
        SetKeepTexturePixels(true);
        // While Screen is built, its textures go to off's renderer. An SDL texture belongs to one
        // renderer, so the geometry renderer gets its own uploads in the loop below.
        SetTextureSink(&off->renderer());
        screen = std::make_unique<Screen>();
        SetTextureSink(nullptr);
        SDL_Renderer* r = off->renderer().renderer();
        const DrawList& list = screen->list;
        const Texture* all[] = {screen->picture.get(), screen->items.get(), screen->hud.get(), screen->icon.get(),
                                screen->trail.get(), screen->sparkle.get()};
        std::vector<std::pair<uint32_t, SDL_Texture*>> byId;
        std::vector<uint8_t> argb;
        for (const Texture* t : all) {
            (void)geometry->renderer().Upload(*t);
            // The software renderer's own format; the opaque picture needs no blending.
            argb.resize(t->rgba.size());
            SDL_ConvertPixels(t->pixelWidth, t->pixelHeight, SDL_PIXELFORMAT_RGBA32, t->rgba.data(), t->pixelWidth * 4,
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), t->pixelWidth * 4);
            SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t->pixelWidth,
                                                 t->pixelHeight);
            SDL_UpdateTexture(tex, nullptr, argb.data(), t->pixelWidth * 4);
            // Only the picture is opaque throughout; the others have pixels of alpha 128 and would
            // come out wrong as plain copies.
            SDL_SetTextureBlendMode(tex, t == screen->picture.get() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            floorTextures.emplace_back(tex);
            byId.push_back({t->id, tex});
        }
        // SDL's y runs down from the top, so the clip's upper edge, 140 + 700 = 840, becomes 960 -
        // 840 = 120.
        levelView = {static_cast<int>(kLevelView.xMin()), static_cast<int>(960 - kLevelView.yMax()),
                     static_cast<int>(kLevelView.width), static_cast<int>(kLevelView.height)};
        // Walking the items in list order gives the floor the same overlaps as the renderer.
        for (const DrawItem& it : list.items) {
            Blit b;
            if (it.kind == DrawItem::Kind::Text) {
                const TextDraw& t = list.texts[it.textIndex];
                sdl::LabelStyle style;
                // The labels' canvas scale is one half, so size 36 is rendered at 18 and size 60
                // at 30.
                style.size = t.size / 2;
                if (t.outlineSize > 0) {
                    style.outline = {0, 0, 0, 255};
                    // The outline of 3 canvas units is 1.5 pixels at half scale, taken as 2.
                    style.outlinePx = 2;
                }
                sdl::SurfacePtr s = text->Render(t.font, t.text, style);
                b.texture = SDL_CreateTextureFromSurface(r, s.get());
                floorTextures.emplace_back(b.texture);
                const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
                b.src = {0, 0, s->w, s->h};
                // Centres the label on its point with y flipped, and rounds to whole pixels. As
                // the size is the surface's own, the text is copied without scaling.
                b.dst = {std::round(t.world.tx - w / 2), std::round(960 - t.world.ty - h / 2), w, h};
                floor.push_back(b);
                continue;
            }
            // These are opposite corners only because of the vertex order in Quad; together they
            // give the whole box.
            const Vertex& ll = list.vertices[it.firstVertex];
            const Vertex& ur = list.vertices[it.firstVertex + 2];
            const Texture* tex = nullptr;
            for (const Texture* t : all)
                if (t->id == it.texture) tex = t;
            for (auto& [id, t] : byId)
                if (id == it.texture) b.texture = t;
            const Color c = ll.color;
            // Floats become bytes by rounding: the sparkles' colour {1, 1, 0.6, 0.8} becomes 255,
            // 255, 153, 204.
            b.color = {static_cast<Uint8>(std::lround(c.r * 255)), static_cast<Uint8>(std::lround(c.g * 255)),
                       static_cast<Uint8>(std::lround(c.b * 255)), static_cast<Uint8>(std::lround(c.a * 255))};
            b.clipped = it.clipped;
            // Screen box (y down) and the texels it shows.
            float x0 = ll.pos.x, x1 = ur.pos.x, y0 = 960 - ur.pos.y, y1 = 960 - ll.pos.y;
            float s0 = ll.uv.x * static_cast<float>(tex->pixelWidth), s1 = ur.uv.x * static_cast<float>(tex->pixelWidth);
            // v is 0 at the texture's top row, so the upper corner gives the first texel row and
            // the lower corner the last.
            float t0 = ur.uv.y * static_cast<float>(tex->pixelHeight), t1 = ll.uv.y * static_cast<float>(tex->pixelHeight);
            if (it.clipped) {
                // Only the part inside the clip, and the texels under it.
                const float cx0 = static_cast<float>(levelView.x), cx1 = static_cast<float>(levelView.x + levelView.w);
                const float cy0 = static_cast<float>(levelView.y), cy1 = static_cast<float>(levelView.y + levelView.h);
                // Texels per screen pixel. The picture spans 1410 pixels for 3000 texels, so kx is
                // about 2.13; its left edge at -480.4 moves to 0 and skips about 1022 texels.
                // After all four cuts it copies 1149 x 1490 texels from (1022, 346) to the 540 x
                // 700 clip.
                const float kx = (s1 - s0) / (x1 - x0), ky = (t1 - t0) / (y1 - y0);
                if (x0 < cx0) { s0 += (cx0 - x0) * kx; x0 = cx0; }
                if (x1 > cx1) { s1 -= (x1 - cx1) * kx; x1 = cx1; }
                if (y0 < cy0) { t0 += (cy0 - y0) * ky; y0 = cy0; }
                if (y1 > cy1) { t1 -= (y1 - cy1) * ky; y1 = cy1; }
                if (x0 >= x1 || y0 >= y1) continue;
            }
            // The size is the difference of the rounded edges, not a rounded size, so rectangles
            // that share an edge in the atlas neither overlap nor leave a gap.
            b.src = {static_cast<int>(std::lround(s0)), static_cast<int>(std::lround(t0)),
                     static_cast<int>(std::lround(s1) - std::lround(s0)), static_cast<int>(std::lround(t1) - std::lround(t0))};
            // Both edges are floored before subtracting, which keeps the target on whole pixels: a
            // box from 10.4 to 58.4 becomes 10 to 58.
            b.dst = {std::floor(x0), std::floor(y0), std::floor(x1) - std::floor(x0), std::floor(y1) - std::floor(y0)};
            floor.push_back(b);
        }
        SetKeepTexturePixels(false);
    }

    // Replays the prepared blits in order. The clip changes only when a blit differs from the one
    // before, so this scene turns it on once, for the picture and items, and off once.
    void DrawFloor() {
        SDL_Renderer* r = off->renderer().renderer();
        bool clipped = false;
        for (const Blit& b : floor) {
            if (b.clipped != clipped) {
                SDL_RenderSetClipRect(r, b.clipped ? &levelView : nullptr);
                clipped = b.clipped;
            }
            const bool tinted = b.color.r != 255 || b.color.g != 255 || b.color.b != 255 || b.color.a != 255;
            if (tinted) {
                SDL_SetTextureColorMod(b.texture, b.color.r, b.color.g, b.color.b);
                SDL_SetTextureAlphaMod(b.texture, b.color.a);
            }
            SDL_RenderCopyF(r, b.texture, &b.src, &b.dst);
            // Modulation stays on the texture, and textures are shared. Without the reset, the
            // next icon's first trail quad, which is untinted, would inherit the alpha of 1/12
            // left by the last one.
            if (tinted) {
                SDL_SetTextureColorMod(b.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(b.texture, 255);
            }
        }
        // Each call assumes it starts without a clip, so none may be left set, even if the list
        // ends with a clipped blit.
        SDL_RenderSetClipRect(r, nullptr);
    }
};

// Built at the first call and then shared. The benchmarks call this before their timed loop, so
// the setup is not measured.
Fixture& Get() {
    static Fixture f;
    return f;
}

// The draw colour is state of the renderer and SDL_RenderClear uses it, so it is set each time.
void Clear(SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
}

void BM_Floor_BareSdlBlits(benchmark::State& state) {
    Fixture& f = Get();
    SDL_Renderer* r = f.off->renderer().renderer();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        Clear(r);
        f.DrawFloor();
        // SDL may queue draw calls; flushing inside the loop makes the timing include the drawing
        // itself.
        SDL_RenderFlush(r);
    }
}

void BM_DrawListRendererSoftware(benchmark::State& state) {
    Fixture& f = Get();
    SDL_Renderer* r = f.off->renderer().renderer();
    for (auto _ : state) {
        Clear(r);
        f.off->renderer().Render(f.screen->list, {0, 0, 540, 960});
        SDL_RenderFlush(r);
    }
}

// Draws the same list through the second renderer, where useBlits is off and the textures are
// those Fixture uploaded separately.
void BM_DrawListRendererGeometryOnly(benchmark::State& state) {
    Fixture& f = Get();
    SDL_Renderer* r = f.geometry->renderer().renderer();
    for (auto _ : state) {
        Clear(r);
        f.geometry->renderer().Render(f.screen->list, {0, 0, 540, 960});
        SDL_RenderFlush(r);
    }
}

BENCHMARK(BM_Floor_BareSdlBlits)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawListRendererSoftware)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawListRendererGeometryOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The names must match the benchmark functions above. 1.25 is the goal; the geometry pair has
    // 0 because it is there for reference.
    sk::bench::RatioReporter reporter({{"BM_DrawListRendererSoftware", "BM_Floor_BareSdlBlits", 1.25},
                                       {"BM_DrawListRendererGeometryOnly", "BM_Floor_BareSdlBlits", 0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after the measurements, so saving pictures does not affect them. The directory is not
    // created here.
    if (const char* dir = std::getenv("SK_BENCH_SHOTS")) {
        // All three once more, kept as pictures to see that they draw the same screen.
        Fixture& f = Get();
        SDL_Renderer* r = f.off->renderer().renderer();
        Clear(r);
        f.DrawFloor();
        (void)f.off->SavePng(std::string(dir) + "/bench_floor.png");
        // Both pictures come from the same target, so the floor's is saved before this clears it.
        Clear(r);
        f.off->renderer().Render(f.screen->list, {0, 0, 540, 960});
        (void)f.off->SavePng(std::string(dir) + "/bench_draw.png");
        Clear(f.geometry->renderer().renderer());
        f.geometry->renderer().Render(f.screen->list, {0, 0, 540, 960});
        (void)f.geometry->SavePng(std::string(dir) + "/bench_draw_geometry.png");
    }
    benchmark::Shutdown();
    return 0;
}

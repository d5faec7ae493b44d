// Drawing a busy level screen through DrawListRenderer beside a floor: bare SDL drawing the
// same textures and quads in the same order. Goal: at most 1.25 x the floor.
// The screen: a 3000 x 1920 picture, 60 item images, a HUD of 30 images and 12 texts, and
// three flying icons, each with a 12-quad trail and 10 sparkles; synthetic textures.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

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

std::vector<uint8_t> Pixels(int w, int h, uint8_t seed) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(i * 7 + seed);
        px[i + 1] = static_cast<uint8_t>(i / 13 + seed);
        px[i + 2] = seed;
        px[i + 3] = (i / 4) % 5 == 0 ? 128 : 255;
    }
    return px;
}

struct Screen {
    TexturePtr picture, items, hud, icon, trail, sparkle;
    DrawList list;

    void Quad(uint32_t tex, Vec2 ll, Vec2 size, Color c = {1, 1, 1, 1}, Rect uv = {0, 0, 1, 1}) {
        DrawItem it;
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
        t.rect = {-200, -40, 400, 80};
        if (size > 50) {
            t.outline = {0, 0, 0, 1};
            t.outlineSize = 3;
        }
        list.texts.push_back(t);
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        it.textIndex = static_cast<uint32_t>(list.texts.size() - 1);
        list.items.push_back(it);
    }

    Screen() {
        picture = CreateTexture("picture", 3000, 1920, Pixels(3000, 1920, 40));
        items = CreateTexture("items", 1024, 1024, Pixels(1024, 1024, 90));
        hud = CreateTexture("hud", 512, 512, Pixels(512, 512, 150));
        icon = CreateTexture("icon", 128, 128, Pixels(128, 128, 200));
        trail = CreateTexture("trail", 64, 64, Pixels(64, 64, 220));
        sparkle = CreateTexture("sparkle", 32, 32, Pixels(32, 32, 250));
        list.screenSize = {540, 960};
        // The picture zoomed to the view's height, panned so that its middle shows.
        Quad(picture->id, {-480, 200}, {1500 * 0.75f, 960 * 0.75f});
        for (int i = 0; i < 60; ++i)
            Quad(items->id, {static_cast<float>((i * 53) % 520), 200 + static_cast<float>((i * 97) % 680)}, {48, 48},
                 {1, 1, 1, 1}, {static_cast<float>(i % 8) / 8, static_cast<float>(i / 8) / 8, 0.125f, 0.125f});
        for (int i = 0; i < 30; ++i)
            Quad(hud->id, {static_cast<float>((i % 10) * 54), i < 10 ? 900.0f : static_cast<float>(20 + (i / 10) * 60)},
                 {50, 50}, {1, 1, 1, 0.9f}, {static_cast<float>(i % 4) / 4, static_cast<float>(i / 4 % 4) / 4, 0.25f, 0.25f});
        const char* texts[] = {"Level 12", "3/5", "Hint", "100", "Stage 2", "Find", "Cup", "Lamp", "Key", "x3", "Combo!",
                               "Great!"};
        for (int i = 0; i < 12; ++i) Label(texts[i], {60 + static_cast<float>((i % 4) * 140), 930 - static_cast<float>(i / 4) * 420}, i == 10 ? 60 : 36);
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

// Everything the floor needs: SDL textures made the same way, and the quads as SDL vertices.
struct Floor {
    std::vector<std::vector<SDL_Vertex>> quads;
    std::vector<SDL_Texture*> textures;  // per quad
};

struct Fixture {
    std::unique_ptr<sdl::OffscreenRenderer> off;
    std::unique_ptr<sdl::TextRenderer> text;
    std::unique_ptr<Screen> screen;
    std::vector<sdl::TexturePtr> floorTextures;
    Floor floor;
    // Labels in the floor: the same label textures, prepared once, drawn as quads.
    std::vector<sdl::TexturePtr> floorLabels;

    Fixture() {
        text = std::make_unique<sdl::TextRenderer>();
        off = sdl::OffscreenRenderer::Create(540, 960, text.get());
        SetKeepTexturePixels(true);
        SetTextureSink(&off->renderer());
        screen = std::make_unique<Screen>();
        SetTextureSink(nullptr);
        SDL_Renderer* r = off->renderer().renderer();
        // Floor textures: the picture split at the same 1024 px software limit.
        auto upload = [&](const Texture& t, int x, int y, int w, int h) {
            SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
            SDL_UpdateTexture(tex, nullptr, t.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4, t.width * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            floorTextures.emplace_back(tex);
            return tex;
        };
        const DrawList& list = screen->list;
        auto vertex = [](Vec2 p, Vec2 uv, Color c) {
            return SDL_Vertex{{p.x, 960 - p.y}, {static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255), static_cast<Uint8>(c.b * 255), static_cast<Uint8>(c.a * 255)}, {uv.x, uv.y}};
        };
        const Texture* all[] = {screen->picture.get(), screen->items.get(), screen->hud.get(), screen->icon.get(),
                                screen->trail.get(), screen->sparkle.get()};
        std::vector<std::pair<uint32_t, SDL_Texture*>> byId;
        for (const Texture* t : all)
            if (t != screen->picture.get()) byId.push_back({t->id, upload(*t, 0, 0, t->width, t->height)});
        // The picture's quad by hand, one piece per 1024 px tile, as an app drawing it bare would.
        const DrawItem& pic = list.items[0];
        const Vertex* pv = &list.vertices[pic.firstVertex];
        Vec2 ll = pv[0].pos, ur = pv[2].pos;
        for (int ty = 0; ty < 1920; ty += 1024)
            for (int tx = 0; tx < 3000; tx += 1024) {
                int w = std::min(1024, 3000 - tx), h = std::min(1024, 1920 - ty);
                SDL_Texture* tex = upload(*screen->picture, tx, ty, w, h);
                float x0 = ll.x + (ur.x - ll.x) * static_cast<float>(tx) / 3000, x1 = ll.x + (ur.x - ll.x) * static_cast<float>(tx + w) / 3000;
                float y0 = ur.y - (ur.y - ll.y) * static_cast<float>(ty + h) / 1920, y1 = ur.y - (ur.y - ll.y) * static_cast<float>(ty) / 1920;
                std::vector<SDL_Vertex> q;
                Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                for (int i : {0, 1, 2, 0, 2, 3}) q.push_back(vertex(p[i], uv[i], {1, 1, 1, 1}));
                floor.quads.push_back(q);
                floor.textures.push_back(tex);
            }
        for (size_t i = 1; i < list.items.size(); ++i) {
            const DrawItem& it = list.items[i];
            if (it.kind == DrawItem::Kind::Text) {
                const TextDraw& t = list.texts[it.textIndex];
                sdl::LabelStyle style;
                style.size = t.size / 2;
                sdl::SurfacePtr s = text->Render(t.font, t.text, style);
                SDL_Texture* tex = SDL_CreateTextureFromSurface(r, s.get());
                floorLabels.emplace_back(tex);
                Vec2 at{t.world.tx, t.world.ty};
                float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
                Vec2 p[4] = {{at.x - w / 2, at.y - h / 2}, {at.x + w / 2, at.y - h / 2}, {at.x + w / 2, at.y + h / 2}, {at.x - w / 2, at.y + h / 2}};
                Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                std::vector<SDL_Vertex> q;
                for (int k : {0, 1, 2, 0, 2, 3}) q.push_back(vertex(p[k], uv[k], t.color));
                floor.quads.push_back(q);
                floor.textures.push_back(tex);
                continue;
            }
            std::vector<SDL_Vertex> q;
            for (uint32_t k = 0; k < it.vertexCount; ++k) {
                const Vertex& v = list.vertices[it.firstVertex + k];
                q.push_back(vertex(v.pos, v.uv, v.color));
            }
            SDL_Texture* tex = nullptr;
            for (auto& [id, t] : byId)
                if (id == it.texture) tex = t;
            floor.quads.push_back(q);
            floor.textures.push_back(tex);
        }
        SetKeepTexturePixels(false);
    }
};

Fixture& Get() {
    static Fixture f;
    return f;
}

void Clear(SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
}

void BM_Floor_BareSdlSoftware(benchmark::State& state) {
    Fixture& f = Get();
    SDL_Renderer* r = f.off->renderer().renderer();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        Clear(r);
        for (size_t i = 0; i < f.floor.quads.size(); ++i)
            SDL_RenderGeometry(r, f.floor.textures[i], f.floor.quads[i].data(), static_cast<int>(f.floor.quads[i].size()), nullptr, 0);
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

BENCHMARK(BM_Floor_BareSdlSoftware)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawListRendererSoftware)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    sk::bench::RatioReporter reporter({{"BM_DrawListRendererSoftware", "BM_Floor_BareSdlSoftware", 1.25}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const char* dir = std::getenv("SK_BENCH_SHOTS")) {
        // Both paths once more, kept as pictures to see that they draw the same screen.
        Fixture& f = Get();
        SDL_Renderer* r = f.off->renderer().renderer();
        Clear(r);
        for (size_t i = 0; i < f.floor.quads.size(); ++i)
            SDL_RenderGeometry(r, f.floor.textures[i], f.floor.quads[i].data(), static_cast<int>(f.floor.quads[i].size()), nullptr, 0);
        (void)f.off->SavePng(std::string(dir) + "/bench_floor.png");
        Clear(r);
        f.off->renderer().Render(f.screen->list, {0, 0, 540, 960});
        (void)f.off->SavePng(std::string(dir) + "/bench_draw.png");
    }
    benchmark::Shutdown();
    return 0;
}

/*
 * Draws a list into a memory surface through SDL's software renderer and gives the result back as
 * a PNG or as single pixels. Create builds a chain in which each part uses the one before:
 * surface, SDL renderer, DrawListRenderer. SavePng and PixelAt report what the last Render left,
 * so Render comes first.
 */
#include "platform/sdl/offscreen_renderer.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace sk::sdl {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, TextRenderer* text) {
    auto o = std::make_unique<OffscreenRenderer>(Key{});
    o->surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!o->surface_) {
        LogError("offscreen: cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                 " surface: " + SDL_GetError());
        return nullptr;
    }
    o->sdlRenderer_.reset(SDL_CreateSoftwareRenderer(o->surface_.get()));
    if (!o->sdlRenderer_) {
        LogError(std::string("offscreen: cannot make a software renderer: ") + SDL_GetError());
        // The surface already made is freed with `o`, whose destructor accepts an empty draw_.
        return nullptr;
    }
    o->draw_ = std::make_unique<DrawListRenderer>(o->sdlRenderer_.get(), text);
    return o;
}

OffscreenRenderer::~OffscreenRenderer() {
    draw_.reset();  // its textures belong to the renderer below
}

int OffscreenRenderer::width() const { return surface_->w; }
int OffscreenRenderer::height() const { return surface_->h; }

void OffscreenRenderer::Render(const DrawList& list, Color clear) {
    SDL_Renderer* r = sdlRenderer_.get();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    // Rounds to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255 after the
    // cut.
    auto byte = [](float v) { return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f); };
    SDL_SetRenderDrawColor(r, byte(clear.r), byte(clear.g), byte(clear.b), byte(clear.a));
    SDL_RenderClear(r);
    draw_->Render(list, {0, 0, surface_->w, surface_->h});
    SDL_RenderFlush(r);
}

bool OffscreenRenderer::SavePng(const std::string& path) const {
    return draw_->SavePng({0, 0, surface_->w, surface_->h}, path);
}

bool OffscreenRenderer::RenderToPng(const DrawList& list, const std::string& path) {
    Render(list);
    return SavePng(path);
}

Color OffscreenRenderer::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    SDL_RenderFlush(sdlRenderer_.get());
    // Rows are pitch bytes apart, which may be more than width * 4, so the row is found in bytes
    // before x counts pixels.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
    uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(v, surface_->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace sk::sdl

#pragma once
// Rasterises draw lists with no display: SDL's software renderer on a memory surface of the
// game view's size. The headless front end makes one, registers renderer() as the texture
// sink (sk::SetTextureSink(&off.renderer())), and calls RenderToPng when a screenshot is
// due. The pixels match what the window draws for the same list, within filtering error.
#include <memory>
#include <string>

#include "platform/sdl/draw_list_renderer.h"

namespace sk::sdl {

class OffscreenRenderer {
public:
    // Null (with an error line) when the surface or renderer cannot be made.
    [[nodiscard]] static std::unique_ptr<OffscreenRenderer> Create(int width, int height, TextRenderer* text);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    [[nodiscard]] DrawListRenderer& renderer() { return *draw_; }
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;

    // Clears to `clear` (opaque black by default) and draws the list over the whole surface.
    void Render(const DrawList& list, Color clear = {0, 0, 0, 1});
    [[nodiscard]] bool SavePng(const std::string& path) const;
    [[nodiscard]] bool RenderToPng(const DrawList& list, const std::string& path);
    // Straight RGBA of one pixel, origin top-left.
    [[nodiscard]] Color PixelAt(int x, int y) const;

    struct Key {
        explicit Key() = default;
    };
    explicit OffscreenRenderer(Key) {}

private:
    SurfacePtr surface_;
    RendererPtr sdlRenderer_;
    std::unique_ptr<DrawListRenderer> draw_;
};

}  // namespace sk::sdl

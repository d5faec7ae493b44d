#pragma once
// A record of the calls the window's drawing hands to SDL, frame by frame (clear, viewport,
// clip, colours and blend modes, every copy, fill and geometry batch, present), with the
// size, format and pixels of every texture it made: what a plain SDL program needs to draw
// the very same frames again. The window-replay benchmark installs one while the game
// plays, then replays it. Nothing is recorded while none is installed; the renderer's own
// calls go through the functions below either way (one test of a pointer each).
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sk::sdl {

struct DrawTrace {
    struct Texture {
        int w = 0, h = 0;
        uint32_t format = 0;  // as created
        int access = 0;
        std::vector<uint8_t> rgba;  // w * h * 4, RGBA32: the pixels it was filled with
        // Its state when a frame first used it (every change within a frame is undone in it).
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_ScaleMode scale = SDL_ScaleModeLinear;
        uint8_t mod[4] = {255, 255, 255, 255};
        bool stateKnown = false;
    };
    enum class Op : uint8_t {
        Clear, Viewport, Clip, DrawColor, DrawBlend, ColorMod, AlphaMod, TextureBlend, Copy, CopyEx, Fill,
        Geometry, Present
    };
    struct Call {
        Op op = Op::Clear;
        int texture = -1;      // index into textures; -1 none
        bool hasRect = false;  // viewport, clip, copy source given
        SDL_Rect rect{};
        SDL_FRect dst{};
        uint8_t c[4] = {0, 0, 0, 0};  // colour, modulation, blend mode or flip in c[0]
        uint32_t first = 0, count = 0;  // geometry: range of `vertices`
    };

    std::vector<Texture> textures;
    std::vector<Call> calls;
    std::vector<SDL_Vertex> vertices;
    std::vector<size_t> frames;  // index in `calls` where each frame begins
    bool inFrame = false;

    // A new record for a texture just made; its pixels follow through Fill.
    void Made(SDL_Texture* t);
    // Rows [y, y + rows) of a recorded texture, from RGBA32 pixels (`pitch` bytes a row).
    void Fill(SDL_Texture* t, int x, int y, int w, int rows, const uint8_t* rgba, int pitch);
    // The record of a live texture (-1 for none or unknown), its state taken at first use.
    int Id(SDL_Texture* t);
    void BeginFrame();
    [[nodiscard]] size_t FrameCount() const { return frames.size(); }

private:
    std::unordered_map<SDL_Texture*, int> live_;
};

// The replaying side, plain SDL: a texture made from its record (created with the recorded
// format and access, filled, given its recorded state; null when SDL refuses), and the
// recorded calls [begin, end) on `renderer`, textures by record index.
[[nodiscard]] SDL_Texture* MakeRecordedTexture(SDL_Renderer* renderer, const DrawTrace::Texture& t);
void ReplayCalls(SDL_Renderer* renderer, const DrawTrace& trace, size_t begin, size_t end,
                 const std::vector<SDL_Texture*>& textures);

// The trace the renderer records into (null: none).
void SetDrawTrace(DrawTrace* trace);
[[nodiscard]] DrawTrace* CurrentDrawTrace();

// Draw calls handed to SDL since the program started, and how many of them drew from another
// texture than the draw before (on OpenGL each change of texture costs the driver far more
// than a draw). Counted always, whether or not a trace is installed.
struct DrawCallCounts {
    uint64_t draws = 0;
    uint64_t textureChanges = 0;
};
[[nodiscard]] DrawCallCounts DrawCallsSoFar();

// SDL's calls, recorded into the current trace while a frame is on.
namespace traced {
void SetRenderDrawColor(SDL_Renderer* r, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode);
void RenderClear(SDL_Renderer* r);
void RenderSetViewport(SDL_Renderer* r, const SDL_Rect* rect);
void RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect);
void SetTextureColorMod(SDL_Texture* t, uint8_t red, uint8_t green, uint8_t blue);
void SetTextureAlphaMod(SDL_Texture* t, uint8_t alpha);
void SetTextureBlendMode(SDL_Texture* t, SDL_BlendMode mode);
int RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst);
int RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst, SDL_RendererFlip flip);
int RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect);
int RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int n);
void RenderPresent(SDL_Renderer* r);
}  // namespace traced

}  // namespace sk::sdl

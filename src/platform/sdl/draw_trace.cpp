/*
 * Passes draw calls through to SDL, copies them into the installed DrawTrace while a frame is
 * open, and can issue them again later. Made and Fill build the texture records, BeginFrame opens
 * a frame, the traced functions append calls, and RenderPresent closes it; ReplayCalls then walks
 * a range of those calls. Calls name textures by record index, not by pointer, so a replay can
 * supply its own textures, built with MakeRecordedTexture in the same order. The installed trace
 * and the draw counters are file-wide state shared by the traced functions.
 */
#include "platform/sdl/draw_trace.h"

#include <algorithm>
#include <cstring>

namespace sk::sdl {

namespace {
DrawTrace* g_trace = nullptr;

// The trace when a frame is being recorded.
DrawTrace* Recording() { return g_trace && g_trace->inFrame ? g_trace : nullptr; }

// The reference points into calls, so it holds only until the next Add. Callers fill it in at
// once, and Id may run meanwhile because it leaves calls alone.
DrawTrace::Call& Add(DrawTrace& t, DrawTrace::Op op) {
    t.calls.emplace_back();
    t.calls.back().op = op;
    return t.calls.back();
}
}  // namespace

// Keeps only the pointer: the trace must stay alive until another one or null is installed.
void SetDrawTrace(DrawTrace* trace) { g_trace = trace; }

namespace {
DrawCallCounts g_counts;
const SDL_Texture* g_lastDrawn = nullptr;
// Compares with the texture of the draw before, null standing for a fill. Textures A, A, then a
// fill, then A give four draws and three changes if nothing was drawn earlier. The kept pointer is
// only compared, never followed, so it may outlive its texture.
void Counted(const SDL_Texture* tex) {
    ++g_counts.draws;
    if (tex != g_lastDrawn) ++g_counts.textureChanges;
    g_lastDrawn = tex;
}
}  // namespace

DrawCallCounts DrawCallsSoFar() { return g_counts; }
DrawTrace* CurrentDrawTrace() { return g_trace; }

void DrawTrace::Made(SDL_Texture* t) {
    if (!t) return;
    Texture rec;
    Uint32 format = 0;
    SDL_QueryTexture(t, &format, &rec.access, &rec.w, &rec.h);
    rec.format = format;
    // Starts as all zeros, so areas that Fill never reaches still have defined pixels.
    rec.rgba.assign(static_cast<size_t>(rec.w) * static_cast<size_t>(rec.h) * 4, 0);
    // SDL may hand out the address of a destroyed texture again. The map entry then moves to the
    // new record, while the old record stays in textures so that indexes in earlier calls still
    // hold.
    live_[t] = static_cast<int>(textures.size());
    textures.push_back(std::move(rec));
}

void DrawTrace::Fill(SDL_Texture* t, int x, int y, int w, int rows, const uint8_t* rgba, int pitch) {
    auto it = live_.find(t);
    if (it == live_.end()) return;
    Texture& rec = textures[static_cast<size_t>(it->second)];
    for (int row = 0; row < rows; ++row) {
        // Skipped rows still count in the source offset, so the rows that do fit keep their own
        // pixels.
        if (y + row < 0 || y + row >= rec.h) continue;
        // Cuts the row at the texture's right edge: 10 pixels at x 12 in a texture 16 wide keep 4.
        // Without this the copy would run into the next row.
        const int n = std::min(w, rec.w - x);
        if (n <= 0 || x < 0) continue;
        std::memcpy(rec.rgba.data() + (static_cast<size_t>(y + row) * static_cast<size_t>(rec.w) + static_cast<size_t>(x)) * 4,
                    rgba + static_cast<size_t>(row) * static_cast<size_t>(pitch), static_cast<size_t>(n) * 4);
    }
}

int DrawTrace::Id(SDL_Texture* t) {
    if (!t) return -1;
    auto it = live_.find(t);
    if (it == live_.end()) return -1;
    Texture& rec = textures[static_cast<size_t>(it->second)];
    // Read once, at the first recorded use: a replay sets this state up front, and the recorded
    // changes then start from it.
    if (!rec.stateKnown) {
        SDL_GetTextureBlendMode(t, &rec.blend);
        SDL_GetTextureScaleMode(t, &rec.scale);
        SDL_GetTextureColorMod(t, &rec.mod[0], &rec.mod[1], &rec.mod[2]);
        SDL_GetTextureAlphaMod(t, &rec.mod[3]);
        rec.stateKnown = true;
    }
    return it->second;
}

void DrawTrace::BeginFrame() {
    // The index of the next call marks the start: with 120 calls stored, the new frame begins at
    // 120 and runs to the next entry, or to the end of calls for the last frame.
    frames.push_back(calls.size());
    inFrame = true;
}

SDL_Texture* MakeRecordedTexture(SDL_Renderer* renderer, const DrawTrace::Texture& t) {
    if (t.w <= 0 || t.h <= 0) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(renderer, t.format, t.access, t.w, t.h);
    if (!tex) return nullptr;
    std::vector<uint8_t> pixels(t.rgba.size());
    // SDL_UpdateTexture expects pixels in the texture's own format, while the record holds RGBA32,
    // so they are converted first.
    SDL_ConvertPixels(t.w, t.h, SDL_PIXELFORMAT_RGBA32, t.rgba.data(), t.w * 4, t.format, pixels.data(), t.w * 4);
    SDL_UpdateTexture(tex, nullptr, pixels.data(), t.w * 4);
    // For a texture that Id never looked up, these are the record's defaults rather than values
    // read from SDL.
    SDL_SetTextureBlendMode(tex, t.blend);
    SDL_SetTextureScaleMode(tex, t.scale);
    SDL_SetTextureColorMod(tex, t.mod[0], t.mod[1], t.mod[2]);
    SDL_SetTextureAlphaMod(tex, t.mod[3]);
    return tex;
}

// Ids index the textures argument directly, so it needs an entry for each record used in the
// range. Renderer and texture state is not reset at begin: a range that starts later in the trace
// draws with whatever state is already set.
void ReplayCalls(SDL_Renderer* renderer, const DrawTrace& trace, size_t begin, size_t end,
                 const std::vector<SDL_Texture*>& textures) {
    using Op = DrawTrace::Op;
    // Geometry may have no texture; its id of -1 becomes null, which SDL takes as plain vertex
    // colours.
    auto tex = [&](int id) { return id >= 0 ? textures[static_cast<size_t>(id)] : nullptr; };
    for (size_t i = begin; i < end; ++i) {
        const DrawTrace::Call& c = trace.calls[i];
        switch (c.op) {
            case Op::Clear: SDL_RenderClear(renderer); break;
            case Op::Viewport: SDL_RenderSetViewport(renderer, c.hasRect ? &c.rect : nullptr); break;
            case Op::Clip: SDL_RenderSetClipRect(renderer, c.hasRect ? &c.rect : nullptr); break;
            case Op::DrawColor: SDL_SetRenderDrawColor(renderer, c.c[0], c.c[1], c.c[2], c.c[3]); break;
            case Op::DrawBlend: SDL_SetRenderDrawBlendMode(renderer, static_cast<SDL_BlendMode>(c.c[0])); break;
            case Op::ColorMod: SDL_SetTextureColorMod(tex(c.texture), c.c[0], c.c[1], c.c[2]); break;
            case Op::AlphaMod: SDL_SetTextureAlphaMod(tex(c.texture), c.c[0]); break;
            case Op::TextureBlend: SDL_SetTextureBlendMode(tex(c.texture), static_cast<SDL_BlendMode>(c.c[0])); break;
            case Op::Copy: SDL_RenderCopyF(renderer, tex(c.texture), c.hasRect ? &c.rect : nullptr, &c.dst); break;
            case Op::CopyEx:
                SDL_RenderCopyExF(renderer, tex(c.texture), c.hasRect ? &c.rect : nullptr, &c.dst, 0, nullptr,
                                  static_cast<SDL_RendererFlip>(c.c[0]));
                break;
            case Op::Fill: SDL_RenderFillRectF(renderer, &c.dst); break;
            case Op::Geometry:
                SDL_RenderGeometry(renderer, tex(c.texture), trace.vertices.data() + c.first, static_cast<int>(c.count),
                                   nullptr, 0);
                break;
            case Op::Present: SDL_RenderPresent(renderer); break;
        }
    }
}

namespace traced {

void SetRenderDrawColor(SDL_Renderer* r, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::DrawColor);
        c.c[0] = red;
        c.c[1] = green;
        c.c[2] = blue;
        c.c[3] = alpha;
    }
}

void SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
    SDL_SetRenderDrawBlendMode(r, mode);
    if (DrawTrace* t = Recording()) Add(*t, DrawTrace::Op::DrawBlend).c[0] = static_cast<uint8_t>(mode);
}

void RenderClear(SDL_Renderer* r) {
    SDL_RenderClear(r);
    if (DrawTrace* t = Recording()) Add(*t, DrawTrace::Op::Clear);
}

void RenderSetViewport(SDL_Renderer* r, const SDL_Rect* rect) {
    SDL_RenderSetViewport(r, rect);
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::Viewport);
        c.hasRect = rect != nullptr;
        if (rect) c.rect = *rect;
    }
}

void RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
    SDL_RenderSetClipRect(r, rect);
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::Clip);
        c.hasRect = rect != nullptr;
        if (rect) c.rect = *rect;
    }
}

void SetTextureColorMod(SDL_Texture* tex, uint8_t red, uint8_t green, uint8_t blue) {
    // Recorded before SDL is told: Id may read the texture's state here for the first time, and it
    // must see the modulation from before this change. The alpha and blend setters below keep the
    // same order.
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::ColorMod);
        c.texture = t->Id(tex);
        c.c[0] = red;
        c.c[1] = green;
        c.c[2] = blue;
    }
    SDL_SetTextureColorMod(tex, red, green, blue);
}

void SetTextureAlphaMod(SDL_Texture* tex, uint8_t alpha) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::AlphaMod);
        c.texture = t->Id(tex);
        c.c[0] = alpha;
    }
    SDL_SetTextureAlphaMod(tex, alpha);
}

void SetTextureBlendMode(SDL_Texture* tex, SDL_BlendMode mode) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::TextureBlend);
        c.texture = t->Id(tex);
        c.c[0] = static_cast<uint8_t>(mode);
    }
    SDL_SetTextureBlendMode(tex, mode);
}

int RenderCopyF(SDL_Renderer* r, SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect* dst) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::Copy);
        c.texture = t->Id(tex);
        // A null source means the whole texture, so its absence is recorded instead of an empty
        // rectangle.
        c.hasRect = src != nullptr;
        if (src) c.rect = *src;
        if (dst) c.dst = *dst;
    }
    Counted(tex);
    return SDL_RenderCopyF(r, tex, src, dst);
}

int RenderCopyExF(SDL_Renderer* r, SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect* dst, SDL_RendererFlip flip) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::CopyEx);
        c.texture = t->Id(tex);
        c.hasRect = src != nullptr;
        if (src) c.rect = *src;
        if (dst) c.dst = *dst;
        c.c[0] = static_cast<uint8_t>(flip);
    }
    Counted(tex);
    return SDL_RenderCopyExF(r, tex, src, dst, 0, nullptr, flip);
}

int RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::Fill);
        if (rect) c.dst = *rect;
    }
    Counted(nullptr);
    return SDL_RenderFillRectF(r, rect);
}

int RenderGeometry(SDL_Renderer* r, SDL_Texture* tex, const SDL_Vertex* v, int n) {
    if (DrawTrace* t = Recording()) {
        DrawTrace::Call& c = Add(*t, DrawTrace::Op::Geometry);
        c.texture = t->Id(tex);
        // An offset instead of a pointer, because the shared array moves as it grows: with 300
        // vertices stored, a batch of 6 gets first 300 and count 6.
        c.first = static_cast<uint32_t>(t->vertices.size());
        c.count = static_cast<uint32_t>(std::max(n, 0));
        t->vertices.insert(t->vertices.end(), v, v + std::max(n, 0));
    }
    Counted(tex);
    return SDL_RenderGeometry(r, tex, v, n, nullptr, 0);
}

void RenderPresent(SDL_Renderer* r) {
    SDL_RenderPresent(r);
    if (DrawTrace* t = Recording()) {
        Add(*t, DrawTrace::Op::Present);
        // Closed only after the present is stored. Calls made before the next BeginFrame still
        // reach SDL but stay out of the trace.
        t->inFrame = false;
    }
}

}  // namespace traced

}  // namespace sk::sdl

#include "platform/sdl/draw_list_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/sdl/text_renderer.h"

namespace sk::sdl {

namespace {

constexpr int kSoftwareTextureLimit = 1024;
constexpr int kOverlap = 2;  // pixels, see Upload

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Code points drawn from the colour emoji font: such labels cannot be tinted.
bool HasEmoji(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // U+1F000 and up start with F0 9F; U+2600..U+27BF with E2 98..E2 9E; U+FE0F with EF B8 8F.
        if (c == 0xF0 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x9F) return true;
        if (c == 0xE2 && i + 1 < s.size()) {
            auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x98 && d <= 0x9E) return true;
        }
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB8 &&
            static_cast<unsigned char>(s[i + 2]) == 0x8F)
            return true;
    }
    return false;
}

struct Poly {
    SDL_Vertex v[9];
    int n = 0;
};

SDL_Vertex LerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto mix = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
    };
    SDL_Vertex r;
    r.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t};
    r.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                   a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
    r.color = {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b), mix(a.color.a, b.color.a)};
    return r;
}

// Keeps the part of `p` on one side of a uv line: axis 0 = u, 1 = v; keep >= edge when `low`.
void ClipPoly(Poly& p, int axis, float edge, bool low) {
    Poly out;
    auto coord = [axis](const SDL_Vertex& v) { return axis == 0 ? v.tex_coord.x : v.tex_coord.y; };
    auto inside = [&](const SDL_Vertex& v) { return low ? coord(v) >= edge : coord(v) <= edge; };
    for (int i = 0; i < p.n; ++i) {
        const SDL_Vertex& a = p.v[i];
        const SDL_Vertex& b = p.v[(i + 1) % p.n];
        bool ina = inside(a), inb = inside(b);
        if (ina && out.n < 9) out.v[out.n++] = a;
        if (ina != inb && out.n < 9) {
            float t = (edge - coord(a)) / (coord(b) - coord(a));
            out.v[out.n++] = LerpVertex(a, b, t);
        }
    }
    p = out;
}

}  // namespace

// Screen pixels of the list (y up) to the viewport's pixels (y down).
struct DrawListRenderer::Mapping {
    float sx = 1, sy = 1, screenH = 0;
    [[nodiscard]] SDL_FPoint Map(Vec2 p) const { return {p.x * sx, (screenH - p.y) * sy}; }
};

DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer, TextRenderer* text) : renderer_(renderer), text_(text) {}

DrawListRenderer::~DrawListRenderer() = default;

int DrawListRenderer::maxTextureSize() const {
    SDL_RendererInfo info{};
    int limit = 0;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        limit = std::min(info.max_texture_width > 0 ? info.max_texture_width : 1 << 16,
                         info.max_texture_height > 0 ? info.max_texture_height : 1 << 16);
    if (limit <= 0) limit = 1 << 16;
    // SDL 2.26's software triangle filler maps textures of 2048 px and more wrongly (a 3000 px
    // picture comes out sheared, a 2048 px tile loses columns); they are split as for a GPU.
    if (info.flags & SDL_RENDERER_SOFTWARE) limit = std::min(limit, kSoftwareTextureLimit);
    return forcedMax_ > 0 ? std::min(forcedMax_, limit) : limit;
}

void DrawListRenderer::OnTextureCreated(Texture& tex) { Upload(tex); }

void DrawListRenderer::OnTextureDestroyed(uint32_t id) { textures_.erase(id); }

size_t DrawListRenderer::TileCount(uint32_t id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? 0 : it->second.tiles.size();
}

bool DrawListRenderer::Upload(const Texture& tex) {
    if (!renderer_ || tex.width <= 0 || tex.height <= 0 ||
        tex.rgba.size() < static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4) {
        LogError("draw: texture \"" + tex.name + "\" has no pixels to upload");
        return false;
    }
    const int limit = maxTextureSize();
    // Neighbouring tiles share kOverlap pixels and each is cut at the middle of the shared
    // strip, so filtering never samples a tile's outermost texels at an inner border.
    const int step = tex.width > limit || tex.height > limit ? limit - 2 * kOverlap : limit;
    Entry e;
    const auto fw = static_cast<float>(tex.width), fh = static_cast<float>(tex.height);
    for (int ty = 0; ty < tex.height; ty += step) {
        for (int tx = 0; tx < tex.width; tx += step) {
            int w = std::min(limit, tex.width - tx), h = std::min(limit, tex.height - ty);
            sdl::TexturePtr t(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h));
            if (!t) {
                LogError("draw: cannot create a " + std::to_string(w) + " x " + std::to_string(h) + " texture for \"" +
                         tex.name + "\": " + SDL_GetError());
                return false;
            }
            const uint8_t* src = tex.rgba.data() + (static_cast<size_t>(ty) * static_cast<size_t>(tex.width) + static_cast<size_t>(tx)) * 4;
            SDL_UpdateTexture(t.get(), nullptr, src, tex.width * 4);
            SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
            Tile tile{std::move(t), static_cast<float>(tx) / fw, static_cast<float>(ty) / fh,
                      static_cast<float>(tx + w) / fw, static_cast<float>(ty + h) / fh};
            tile.c0 = tx == 0 ? 0.0f : static_cast<float>(tx + kOverlap) / fw;
            tile.d0 = ty == 0 ? 0.0f : static_cast<float>(ty + kOverlap) / fh;
            tile.c1 = tx + w >= tex.width ? 1.0f : static_cast<float>(tx + w - kOverlap) / fw;
            tile.d1 = ty + h >= tex.height ? 1.0f : static_cast<float>(ty + h - kOverlap) / fh;
            e.tiles.push_back(std::move(tile));
            if (tx + w >= tex.width) break;
        }
        if (ty + std::min(limit, tex.height - ty) >= tex.height) break;
    }
    textures_[tex.id] = std::move(e);
    return true;
}

void DrawListRenderer::Flush() {
    if (batch_.empty()) return;
    if (SDL_RenderGeometry(renderer_, batchTexture_, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0) != 0) {
        static bool said = false;
        if (!said) LogError(std::string("draw: SDL_RenderGeometry failed: ") + SDL_GetError());
        said = true;
    }
    batch_.clear();
}

void DrawListRenderer::SetClip(const DrawItem& item, const Mapping& m) {
    if (!item.clipped) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_FPoint a = m.Map({item.clip.xMin(), item.clip.yMax()});
    SDL_FPoint b = m.Map({item.clip.xMax(), item.clip.yMin()});
    int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    int x1 = static_cast<int>(std::ceil(b.x)), y1 = static_cast<int>(std::ceil(b.y));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};  // an empty clip hides everything; SDL reads w 0 as none
    SDL_RenderSetClipRect(renderer_, &r);
}

void DrawListRenderer::DrawMesh(const DrawList& list, const DrawItem& item, const Mapping& m) {
    const Entry* entry = nullptr;
    if (item.texture != 0) {
        auto it = textures_.find(item.texture);
        if (it == textures_.end()) return;  // not uploaded (its load failed and said so)
        entry = &it->second;
    }
    const uint32_t end = std::min<uint32_t>(item.firstVertex + item.vertexCount, static_cast<uint32_t>(list.vertices.size()));
    auto convert = [&m](const Vertex& v) {
        SDL_Vertex o;
        o.position = m.Map(v.pos);
        o.color = ToSdl(v.color);
        o.tex_coord = {v.uv.x, v.uv.y};
        return o;
    };
    if (!entry || entry->tiles.size() == 1) {
        SDL_Texture* t = entry ? entry->tiles.front().texture.get() : nullptr;
        if (t != batchTexture_) {
            Flush();
            batchTexture_ = t;
        }
        for (uint32_t i = item.firstVertex; i < end; ++i) batch_.push_back(convert(list.vertices[i]));
        return;
    }
    // Split texture: cut every triangle along the tile borders in uv space.
    for (const Tile& tile : entry->tiles) {
        scratch_.clear();
        for (uint32_t i = item.firstVertex; i + 2 < end; i += 3) {
            Poly p;
            for (int k = 0; k < 3; ++k) p.v[p.n++] = convert(list.vertices[i + static_cast<uint32_t>(k)]);
            float umin = std::min({p.v[0].tex_coord.x, p.v[1].tex_coord.x, p.v[2].tex_coord.x});
            float umax = std::max({p.v[0].tex_coord.x, p.v[1].tex_coord.x, p.v[2].tex_coord.x});
            float vmin = std::min({p.v[0].tex_coord.y, p.v[1].tex_coord.y, p.v[2].tex_coord.y});
            float vmax = std::max({p.v[0].tex_coord.y, p.v[1].tex_coord.y, p.v[2].tex_coord.y});
            if (umax <= tile.c0 || umin >= tile.c1 || vmax <= tile.d0 || vmin >= tile.d1) continue;
            if (umin < tile.c0) ClipPoly(p, 0, tile.c0, true);
            if (umax > tile.c1) ClipPoly(p, 0, tile.c1, false);
            if (vmin < tile.d0) ClipPoly(p, 1, tile.d0, true);
            if (vmax > tile.d1) ClipPoly(p, 1, tile.d1, false);
            if (p.n < 3) continue;
            for (int k = 0; k < p.n; ++k) {
                // SDL refuses uv outside 0..1, which the division can pass by a rounding error.
                p.v[k].tex_coord.x = Clamp01((p.v[k].tex_coord.x - tile.u0) / (tile.u1 - tile.u0));
                p.v[k].tex_coord.y = Clamp01((p.v[k].tex_coord.y - tile.v0) / (tile.v1 - tile.v0));
            }
            for (int k = 1; k + 1 < p.n; ++k) {
                scratch_.push_back(p.v[0]);
                scratch_.push_back(p.v[k]);
                scratch_.push_back(p.v[k + 1]);
            }
        }
        if (scratch_.empty()) continue;
        if (tile.texture.get() != batchTexture_) {
            Flush();
            batchTexture_ = tile.texture.get();
        }
        batch_.insert(batch_.end(), scratch_.begin(), scratch_.end());
    }
}

void DrawListRenderer::DrawText(const TextDraw& t, const Mapping& m) {
    if (!text_ || t.text.empty() || t.color.a <= 0) return;
    // Rasterise at the size the text has on screen, so it stays sharp at any canvas scale.
    const Affine& w = t.world;
    const float s = std::sqrt(std::fabs(w.a * w.d - w.b * w.c));
    const int px = static_cast<int>(std::lround(static_cast<float>(t.size) * s));
    if (px < 1 || px > 1024) return;
    const bool outlined = t.outlineSize > 0 && t.outline.a > 0;
    const int outlinePx = outlined ? std::max(1, static_cast<int>(std::lround(t.outlineSize * s))) : 0;
    const bool tint = !outlined && !HasEmoji(t.text);

    LabelStyle style;
    style.size = px;
    style.align = t.align;
    Color vertexColor = t.color;
    if (!tint) {
        style.color = {ToByte(t.color.r), ToByte(t.color.g), ToByte(t.color.b), 255};
        if (outlined) {
            style.outline = {ToByte(t.outline.r), ToByte(t.outline.g), ToByte(t.outline.b),
                             ToByte(t.outline.a / t.color.a)};
            style.outlinePx = outlinePx;
        }
        vertexColor = {1, 1, 1, t.color.a};
    }
    key_.clear();
    key_.append(t.font).append(1, '\x1f').append(t.text).append(1, '\x1f');
    const int column = static_cast<int>(t.align) % 3;
    const uint8_t bits[] = {static_cast<uint8_t>(px & 0xFF), static_cast<uint8_t>(px >> 8), static_cast<uint8_t>(column),
                            style.color.r, style.color.g, style.color.b, style.outline.r, style.outline.g,
                            style.outline.b, style.outline.a, static_cast<uint8_t>(outlinePx)};
    key_.append(reinterpret_cast<const char*>(bits), sizeof bits);

    auto it = labels_.find(key_);
    if (it == labels_.end()) {
        Label label;
        SurfacePtr surface = text_->Render(t.font, t.text, style);
        if (surface) {
            label.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
            label.w = surface->w;
            label.h = surface->h;
            label.pad = outlinePx;
            if (label.texture) {
                SDL_SetTextureBlendMode(label.texture.get(), SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(label.texture.get(), SDL_ScaleModeLinear);
            }
        }
        // A label that cannot be drawn is remembered too, so it is not retried every frame.
        it = labels_.emplace(key_, std::move(label)).first;
    }
    Label& label = it->second;
    label.lastFrame = frame_;
    if (!label.texture) return;

    // Lay the label out in the local rect (y up), by its content box without the outline.
    const float inv = 1.0f / s;
    const float cw = static_cast<float>(label.w - 2 * label.pad) * inv, ch = static_cast<float>(label.h - 2 * label.pad) * inv;
    const int row = static_cast<int>(t.align) / 3;  // 0 upper, 1 middle, 2 lower
    float left = column == 0 ? t.rect.xMin() : column == 1 ? t.rect.center().x - cw * 0.5f : t.rect.xMax() - cw;
    float top = row == 0 ? t.rect.yMax() : row == 1 ? t.rect.center().y + ch * 0.5f : t.rect.yMin() + ch;
    const float pad = static_cast<float>(label.pad) * inv;
    left -= pad;
    top += pad;
    const float lw = static_cast<float>(label.w) * inv, lh = static_cast<float>(label.h) * inv;
    Vec2 corners[4] = {w.Apply({left, top}), w.Apply({left + lw, top}), w.Apply({left + lw, top - lh}),
                       w.Apply({left, top - lh})};
    SDL_FPoint p[4];
    for (int k = 0; k < 4; ++k) p[k] = m.Map(corners[k]);
    if (w.b == 0 && w.c == 0 && m.sx == 1 && m.sy == 1) {
        // Unrotated at one to one: whole pixels keep the glyphs crisp.
        float dx = std::round(p[0].x) - p[0].x, dy = std::round(p[0].y) - p[0].y;
        for (auto& q : p) {
            q.x += dx;
            q.y += dy;
        }
    }
    const SDL_Color c = ToSdl(vertexColor);
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    if (label.texture.get() != batchTexture_) {
        Flush();
        batchTexture_ = label.texture.get();
    }
    for (int k : kOrder) batch_.push_back({p[k], c, uv[k]});
}

void DrawListRenderer::EvictLabels() {
    if (frame_ % 30 != 0) return;
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (frame_ - it->second.lastFrame > static_cast<uint64_t>(labelLifetimeFrames)) it = labels_.erase(it);
        else ++it;
    }
}

void DrawListRenderer::Render(const DrawList& list, const ViewRect& viewport) {
    if (!renderer_ || viewport.w <= 0 || viewport.h <= 0) return;
    ++frame_;
    EvictLabels();
    SDL_Rect vp{viewport.x, viewport.y, viewport.w, viewport.h};
    SDL_RenderSetViewport(renderer_, &vp);
    // Untextured geometry blends by the renderer's draw mode, which starts as none.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Mapping m;
    Vec2 screen = list.screenSize;
    if (screen.x <= 0 || screen.y <= 0) screen = {static_cast<float>(viewport.w), static_cast<float>(viewport.h)};
    m.sx = static_cast<float>(viewport.w) / screen.x;
    m.sy = static_cast<float>(viewport.h) / screen.y;
    m.screenH = screen.y;

    batchTexture_ = nullptr;
    bool clipped = false;
    Rect clip;
    for (const DrawItem& item : list.items) {
        if (item.clipped != clipped || (clipped && !(item.clip == clip))) {
            Flush();
            SetClip(item, m);
            clipped = item.clipped;
            clip = item.clip;
        }
        if (item.kind == DrawItem::Kind::Mesh) DrawMesh(list, item, m);
        else if (item.textIndex < list.texts.size()) DrawText(list.texts[item.textIndex], m);
    }
    Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
}

bool DrawListRenderer::SavePng(const ViewRect& area, const std::string& path) const {
    SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!shot) {
        LogError(std::string("screenshot: ") + SDL_GetError());
        return false;
    }
    SDL_Rect r{area.x, area.y, area.w, area.h};
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0) {
        LogError(std::string("screenshot: cannot read the pixels: ") + SDL_GetError());
        return false;
    }
    if (IMG_SavePNG(shot.get(), path.c_str()) != 0) {
        LogError("screenshot: cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    LogInfo("screenshot: " + path);
    return true;
}

}  // namespace sk::sdl

#include "platform/sdl/draw_list_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/sdl/draw_trace.h"
#include "platform/scene/text_metrics.h"
#include "platform/sdl/label_rasteriser.h"
#include "platform/sdl/text_renderer.h"

namespace sk::sdl {

namespace {

constexpr int kOverlap = 2;  // pixels, see Upload
constexpr Uint32 kSoftwareFormat = SDL_PIXELFORMAT_ARGB8888;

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

// Keeps the part of `p` on one side of a line: axis 0 = u, 1 = v, 2 = x, 3 = y; keep >= edge
// when `low`. Lines the polygon lies wholly on one side of leave it as it is.
void ClipPoly(Poly& p, int axis, float edge, bool low) {
    Poly out;
    auto coord = [axis](const SDL_Vertex& v) {
        return axis == 0 ? v.tex_coord.x : axis == 1 ? v.tex_coord.y : axis == 2 ? v.position.x : v.position.y;
    };
    auto inside = [&](const SDL_Vertex& v) { return low ? coord(v) >= edge : coord(v) <= edge; };
    for (int i = 0; i < p.n; ++i) {
        const SDL_Vertex& a = p.v[i];
        const SDL_Vertex& b = p.v[(i + 1) % p.n];
        bool ina = inside(a), inb = inside(b);
        if (ina && out.n < 9) out.v[out.n++] = a;
        if (ina != inb && out.n < 9) {
            // From the lower end and onto the line exactly, so that the two triangles sharing
            // an edge get the very same new vertex on it.
            const SDL_Vertex& lo = coord(a) < coord(b) ? a : b;
            const SDL_Vertex& hi = coord(a) < coord(b) ? b : a;
            SDL_Vertex v = LerpVertex(lo, hi, (edge - coord(lo)) / (coord(hi) - coord(lo)));
            (axis == 0 ? v.tex_coord.x : axis == 1 ? v.tex_coord.y : axis == 2 ? v.position.x : v.position.y) = edge;
            out.v[out.n++] = v;
        }
    }
    p = out;
}

// Whether triangle `t` and the triangle `n` that shares its vertices sharedAt[0] and
// sharedAt[1] make an axis-aligned rectangle, split along its diagonal, whose uv box is
// axis-aligned too and whose corners have one colour.
bool IsQuad(const SDL_Vertex* t, const SDL_Vertex* const n[3], const int sharedAt[2]) {
    const SDL_Vertex& d0 = t[sharedAt[0]];
    const SDL_Vertex& d1 = t[sharedAt[1]];
    const SDL_Vertex& p = t[3 - sharedAt[0] - sharedAt[1]];
    const SDL_Vertex* q = nullptr;
    for (int k = 0; k < 3; ++k) {
        const SDL_Vertex& v = *n[k];
        if (!(v.position.x == d0.position.x && v.position.y == d0.position.y) &&
            !(v.position.x == d1.position.x && v.position.y == d1.position.y))
            q = &v;
    }
    if (!q || d0.position.x == d1.position.x || d0.position.y == d1.position.y) return false;
    // p and q are the other two corners: each takes its x from one end of the diagonal and
    // its y from the other, and its uv likewise.
    auto corner = [](const SDL_Vertex& c, const SDL_Vertex& xs, const SDL_Vertex& ys) {
        return c.position.x == xs.position.x && c.position.y == ys.position.y && c.tex_coord.x == xs.tex_coord.x &&
               c.tex_coord.y == ys.tex_coord.y;
    };
    const bool pq = corner(p, d0, d1) && corner(*q, d1, d0);
    const bool qp = corner(p, d1, d0) && corner(*q, d0, d1);
    auto colour = [&d0](const SDL_Vertex& v) {
        return v.color.r == d0.color.r && v.color.g == d0.color.g && v.color.b == d0.color.b && v.color.a == d0.color.a;
    };
    return (pq || qp) && colour(d1) && colour(p) && colour(*q);
}

}  // namespace

// Screen pixels of the list (y up) to the viewport's pixels (y down).
struct DrawListRenderer::Mapping {
    float sx = 1, sy = 1, screenH = 0;
    [[nodiscard]] SDL_FPoint Map(Vec2 p) const { return {p.x * sx, (screenH - p.y) * sy}; }
};

DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer, TextRenderer* text) : renderer_(renderer), text_(text) {
    SDL_RendererInfo info{};
    software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // One page takes the interface's images, a level's item atlas (2048 texels wide) and the
    // labels of a screen; a second one the next level's atlas while both are loaded.
    pages_ = std::make_unique<TexturePages>(renderer_, 2048 + 2 * kOverlap, 2048, 4, kOverlap);
}

size_t DrawListRenderer::PageCount() const { return pages_->PageCount(); }

// At most half a page high, so that what a screen draws shares a page.
bool DrawListRenderer::Pageable(int w, int h) const {
    return usePages && !software_ && renderer_ && w + 2 * kOverlap <= pages_->pageWidth() &&
           h + 2 * kOverlap <= pages_->pageHeight() / 2;
}

SDL_FPoint DrawListRenderer::TileBox::InTexture(float u, float v) const {
    if (px == 0 && py == 0 && texW == w && texH == h) return {u, v};
    return {(static_cast<float>(px) + u * static_cast<float>(w)) / static_cast<float>(texW),
            (static_cast<float>(py) + v * static_cast<float>(h)) / static_cast<float>(texH)};
}

DrawListRenderer::~DrawListRenderer() {
    if (release_.joinable()) release_.join();
}

int DrawListRenderer::maxTextureSize() const {
    SDL_RendererInfo info{};
    int limit = 0;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        limit = std::min(info.max_texture_width > 0 ? info.max_texture_width : 1 << 16,
                         info.max_texture_height > 0 ? info.max_texture_height : 1 << 16);
    if (limit <= 0) limit = 1 << 16;
    return forcedMax_ > 0 ? std::min(forcedMax_, limit) : limit;
}

bool DrawListRenderer::HasTexture(uint32_t id) const {
    return textures_.count(id) != 0 ||
           std::any_of(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
}

size_t DrawListRenderer::TileCount(uint32_t id) const {
    if (auto it = textures_.find(id); it != textures_.end()) return it->second.tiles.size();
    for (const Pending& p : pending_)
        if (p.id == id) return p.entry.tiles.size();
    return 0;
}

bool Opaque(const uint8_t* src, int stride, int w, int h) {
    // Two pixels at a time ANDed together, then the alpha bytes of what is left (a level
    // picture's share is a megabyte: a byte at a time cost a third of a millisecond).
    uint64_t all = ~uint64_t{0};
    for (int row = 0; row < h; ++row) {
        const uint8_t* p = src + static_cast<size_t>(row) * static_cast<size_t>(stride) * 4;
        const uint8_t* end = p + static_cast<size_t>(w) * 4;
        uint64_t a = ~uint64_t{0}, b = ~uint64_t{0};
        for (; p + 16 <= end; p += 16) {
            uint64_t x, y;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, p + 8, 8);
            a &= x;
            b &= y;
        }
        for (; p + 8 <= end; p += 8) {
            uint64_t x;
            std::memcpy(&x, p, 8);
            a &= x;
        }
        if (p < end) {
            uint32_t x;
            std::memcpy(&x, p, 4);
            a &= 0xFFFFFFFF00000000u | x;
        }
        all &= a & b;
    }
    uint8_t bytes[8];
    std::memcpy(bytes, &all, 8);
    return bytes[3] == 255 && bytes[7] == 255;
}

namespace {

// Writes an RGBA block straight into rows of a streaming texture of the software renderer's
// format (one pass, no staging copy: a level picture is 22 MB) and says whether it is opaque.
bool CopyToSoftware(SDL_Texture* texture, const SDL_Rect& rows, const uint8_t* src, int stride) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rows, &pixels, &pitch) != 0) return false;
    uint32_t all = 0xFF;
    for (int row = 0; row < rows.h; ++row) {
        const uint8_t* p = src + static_cast<size_t>(row) * static_cast<size_t>(stride) * 4;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(row) * static_cast<size_t>(pitch));
        for (int x = 0; x < rows.w; ++x, p += 4) {
            const uint32_t a = p[3];
            all &= a;
            out[x] = a << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    SDL_UnlockTexture(texture);
    return all == 0xFF;
}

}  // namespace

bool DrawListRenderer::HasPixels(const Texture& tex) const {
    if (renderer_ && tex.pixelWidth > 0 && tex.pixelHeight > 0 &&
        tex.rgba.size() >= static_cast<size_t>(tex.pixelWidth) * static_cast<size_t>(tex.pixelHeight) * 4)
        return true;
    LogError("draw: texture \"" + tex.name + "\" has no pixels to upload");
    return false;
}

bool DrawListRenderer::PlaceInPage(const Texture& tex, Entry& e) {
    if (!Pageable(tex.pixelWidth, tex.pixelHeight)) return false;
    Tile tile;
    tile.lease = pages_->Allocate(tex.pixelWidth, tex.pixelHeight);
    if (!tile.lease) return false;
    tile.w = tex.pixelWidth;
    tile.h = tex.pixelHeight;
    tile.side = std::max(tile.w, tile.h);
    tile.px = tile.lease.x();
    tile.py = tile.lease.y();
    tile.texW = pages_->pageWidth();
    tile.texH = pages_->pageHeight();
    e.tiles.push_back(std::move(tile));
    return true;
}

void DrawListRenderer::LayOutTiles(int width, int height, int side, Entry& e) {
    // Neighbouring tiles share kOverlap pixels and each is cut at the middle of the shared
    // strip, so filtering never samples a tile's outermost texels at an inner border.
    const int step = width > side || height > side ? side - 2 * kOverlap : side;
    const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (int ty = 0; ty < height; ty += step) {
        for (int tx = 0; tx < width; tx += step) {
            const int w = std::min(side, width - tx), h = std::min(side, height - ty);
            Tile tile;
            tile.x = tx;
            tile.y = ty;
            tile.u0 = static_cast<float>(tx) / fw;
            tile.v0 = static_cast<float>(ty) / fh;
            tile.u1 = static_cast<float>(tx + w) / fw;
            tile.v1 = static_cast<float>(ty + h) / fh;
            tile.side = std::max(w, h);
            tile.w = w;
            tile.h = h;
            tile.texW = w;
            tile.texH = h;
            tile.c0 = tx == 0 ? 0.0f : static_cast<float>(tx + kOverlap) / fw;
            tile.d0 = ty == 0 ? 0.0f : static_cast<float>(ty + kOverlap) / fh;
            tile.c1 = tx + w >= width ? 1.0f : static_cast<float>(tx + w - kOverlap) / fw;
            tile.d1 = ty + h >= height ? 1.0f : static_cast<float>(ty + h - kOverlap) / fh;
            e.tiles.push_back(std::move(tile));
            if (tx + w >= width) break;
        }
        if (ty + std::min(side, height - ty) >= height) break;
    }
}

bool DrawListRenderer::MakeTexture(Tile& tile, const std::string& name, int side) {
    if (side > 0) {
        // A tile of a texture uploaded in shares: a square GPU texture of the tiles' side, the
        // tile in its upper left corner, so that it can serve any tile once its texture goes.
        tile.texW = tile.texH = side;
        if (!spare_.empty()) {
            tile.texture = std::move(spare_.back());
            spare_.pop_back();
            return true;
        }
    }
    const int w = tile.texW > 0 ? tile.texW : tile.w, h = tile.texH > 0 ? tile.texH : tile.h;
    // Software textures are written in place (see CopyToSoftware).
    sdl::TexturePtr t(SDL_CreateTexture(renderer_, software_ ? kSoftwareFormat : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32),
                                        software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h));
    if (!t) {
        LogError("draw: cannot create a " + std::to_string(tile.w) + " x " + std::to_string(tile.h) + " texture for \"" +
                 name + "\": " + SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
    if (DrawTrace* trace = CurrentDrawTrace()) trace->Made(t.get());
    tile.texture = std::move(t);
    texelsMade_ += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    return true;
}

void DrawListRenderer::FillRows(Tile& tile, const uint8_t* rgba, int width, int row, int rows) {
    const uint8_t* src = rgba + (static_cast<size_t>(tile.y + row) * static_cast<size_t>(width) + static_cast<size_t>(tile.x)) * 4;
    if (tile.lease) {
        pages_->Fill(tile.lease, tile.w, tile.h, row, rows, src, width * 4);
        tile.opaque = (row == 0 || tile.opaque) && Opaque(src, width, tile.w, rows);
        return;
    }
    const SDL_Rect r{0, row, tile.w, rows};
    const bool opaque = software_ ? CopyToSoftware(tile.texture.get(), r, src, width) : Opaque(src, width, tile.w, rows);
    if (!software_) SDL_UpdateTexture(tile.texture.get(), &r, src, width * 4);
    if (DrawTrace* trace = CurrentDrawTrace()) trace->Fill(tile.texture.get(), 0, row, tile.w, rows, src, width * 4);
    tile.opaque = (row == 0 || tile.opaque) && opaque;
}

bool DrawListRenderer::Upload(const Texture& tex) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == tex.id; }),
                   pending_.end());
    if (!HasPixels(tex)) return false;
    Entry e;
    if (!PlaceInPage(tex, e)) LayOutTiles(tex.pixelWidth, tex.pixelHeight, maxTextureSize(), e);
    for (Tile& tile : e.tiles) {
        if (!tile.lease && !MakeTexture(tile, tex.name)) return false;
        FillRows(tile, tex.rgba.data(), tex.pixelWidth, 0, tile.h);
    }
    textures_[tex.id] = std::move(e);
    return true;
}

void DrawListRenderer::SetUploadBudget(size_t texels, int tileSide) {
    uploadBudget_ = texels;
    shareTileSide_ = tileSide;
    if (pages_ && !software_) pages_->ReserveStaging(texels);
}

int DrawListRenderer::ShareTileSide() const {
    if (uploadBudget_ == 0) return 0;
    // By default the largest square within the budget; tiles much smaller than that would
    // only multiply the copies a picture is drawn with.
    const int side = shareTileSide_ > 0 ? shareTileSide_ : static_cast<int>(std::sqrt(static_cast<double>(uploadBudget_)));
    return std::clamp(side, 4 * kOverlap + 1, maxTextureSize());
}

void DrawListRenderer::OnTextureCreated(Texture& tex) {
    ++texturesCreated_;
    const size_t texels = static_cast<size_t>(std::max(tex.pixelWidth, 0)) * static_cast<size_t>(std::max(tex.pixelHeight, 0));
    if (uploadBudget_ == 0 || texels <= uploadBudget_ || KeepTexturePixels()) {
        Upload(tex);
        return;
    }
    if (!HasPixels(tex)) return;
    Pending p;
    p.id = tex.id;
    p.name = tex.name;
    p.width = tex.pixelWidth;
    // In a page, or in tiles without a GPU texture yet: each tile's is made when its turn
    // comes (Advance).
    if (!PlaceInPage(tex, p.entry)) LayOutTiles(tex.pixelWidth, tex.pixelHeight, ShareTileSide(), p.entry);
    // The texture frees its pixels once this returns: they are taken instead of copied.
    p.rgba = std::move(tex.rgba);
    pending_.push_back(std::move(p));
}

void DrawListRenderer::OnTextureDestroyed(uint32_t id) {
    if (auto it = textures_.find(id); it != textures_.end()) {
        // Square share tiles serve the next picture (up to about one picture's worth): a GPU
        // texture reused costs no allocation, which is most of making one.
        const int side = ShareTileSide();
        if (uploadBudget_ > 0)
            for (Tile& tile : it->second.tiles) {
                if (!tile.texture) continue;
                if (tile.texW == side && tile.texH == side && spare_.size() < kSpareTiles)
                    spare_.push_back(std::move(tile.texture));
                else
                    retired_.push_back(std::move(tile.texture));
            }
        textures_.erase(it);
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; }),
                   pending_.end());
}

bool DrawListRenderer::TextureReady(uint32_t id) const {
    return std::none_of(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
}

bool DrawListRenderer::Advance(Pending& p, Share& share) {
    while (p.tile < p.entry.tiles.size()) {
        Tile& tile = p.entry.tiles[p.tile];
        if (!tile.texture && !tile.lease) {
            // A tile's GPU texture (a square of the tiles' side, see MakeTexture) is made in a
            // frame of its own: making one is the dearest step there is (the driver allocates
            // and clears it), and filling rows on top of it would only make that frame longer.
            // One left by an earlier picture is taken at no cost.
            const bool made = spare_.empty();
            if (made && !share.all && share.started) return false;
            if (!MakeTexture(tile, p.name, ShareTileSide())) return true;  // said so; drawn as missing
            if (made && !share.all) return false;
        }
        if (!share.all && share.left == 0) return false;
        const int rows = share.all ? tile.h - p.row
                                   : std::clamp(static_cast<int>(share.left / static_cast<size_t>(tile.w)), 1, tile.h - p.row);
        FillRows(tile, p.rgba.data(), p.width, p.row, rows);
        p.row += rows;
        share.left -= std::min(share.left, static_cast<size_t>(rows) * static_cast<size_t>(tile.w));
        share.started = true;
        if (p.row >= tile.h) {
            if (tile.texture && !software_) warm_.push_back(tile.texture.get());
            ++p.tile;
            p.row = 0;
        }
    }
    textures_[p.id] = std::move(p.entry);
    return true;
}

void DrawListRenderer::ReleasePixels(std::vector<uint8_t> rgba) {
    if (rgba.empty()) return;
    // One at a time; the last one was given back long ago (a texture's shares take frames).
    if (release_.joinable()) release_.join();
    release_ = std::thread([pixels = std::move(rgba)]() mutable { std::vector<uint8_t>().swap(pixels); });
}

void DrawListRenderer::DestroyRetired(size_t texels) {
    size_t freed = 0;
    while (retiredFrom_ < retired_.size() && (freed < texels || freed == 0)) {
        sdl::TexturePtr& t = retired_[retiredFrom_++];
        int w = 0, h = 0;
        if (t && SDL_QueryTexture(t.get(), nullptr, nullptr, &w, &h) == 0)
            freed += static_cast<size_t>(w) * static_cast<size_t>(h);
        t.reset();
    }
    if (retiredFrom_ == retired_.size()) {
        retired_.clear();
        retiredFrom_ = 0;
    }
}

void DrawListRenderer::PumpUploads() {
    // Freeing GPU memory costs a fraction of making it (an eighth on llvmpipe): two budgets'
    // worth a frame.
    DestroyRetired(uploadBudget_ * 2);
    // The frame's share goes to the oldest texture first, what it leaves to the next ones.
    Share share{uploadBudget_, false, false};
    while (!pending_.empty() && Advance(pending_.front(), share)) {
        ReleasePixels(std::move(pending_.front().rgba));
        pending_.erase(pending_.begin());
    }
}

const DrawListRenderer::Entry* DrawListRenderer::Find(uint32_t id) {
    if (auto it = textures_.find(id); it != textures_.end()) return &it->second;
    // Drawn before its turn came: finished now, so that nothing is drawn without it.
    for (auto p = pending_.begin(); p != pending_.end(); ++p)
        if (p->id == id) {
            Share all{0, true, false};
            (void)Advance(*p, all);
            ReleasePixels(std::move(p->rgba));
            pending_.erase(p);
            auto it = textures_.find(id);
            return it != textures_.end() ? &it->second : nullptr;
        }
    return nullptr;
}

// The software renderer's SDL_RenderGeometry draws two consecutive triangles that share an
// edge as one rectangle copy when it takes them for an axis-aligned quad, and it takes some
// pairs that are none: one triangle of the pair is then lost (SDL 2.26.5). Its own copy also
// truncates the corners, which opens one-pixel cracks beside filled triangles. So no two
// consecutive triangles sharing an edge are handed over: a true quad is copied here (exact,
// and much cheaper than filling two triangles), any other pair goes out in two batches.
void DrawListRenderer::CopyQuad(const SDL_Vertex* t, const SDL_Vertex& q) {
    float x0 = q.position.x, x1 = q.position.x, y0 = q.position.y, y1 = q.position.y;
    for (int k = 0; k < 3; ++k) {
        x0 = std::min(x0, t[k].position.x);
        x1 = std::max(x1, t[k].position.x);
        y0 = std::min(y0, t[k].position.y);
        y1 = std::max(y1, t[k].position.y);
    }
    // The triangle filler puts an edge at x on the border of pixel floor(x); so does this,
    // or a crack opens where a copied piece meets a filled one.
    const SDL_FRect dst{std::floor(x0), std::floor(y0), std::floor(x1) - std::floor(x0), std::floor(y1) - std::floor(y0)};
    if (dst.w <= 0 || dst.h <= 0) return;
    const SDL_Color c = t[0].color;
    if (!batchTexture_) {
        traced::SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        traced::RenderFillRectF(renderer_, &dst);
        return;
    }
    // uv at the corner of least x and y, and at the opposite one.
    float ua = 0, va = 0, ub = 0, vb = 0;
    for (const SDL_Vertex* v : {&t[0], &t[1], &t[2], &q}) {
        if (v->position.x == x0) ua = v->tex_coord.x;
        else ub = v->tex_coord.x;
        if (v->position.y == y0) va = v->tex_coord.y;
        else vb = v->tex_coord.y;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(batchTexture_, nullptr, nullptr, &tw, &th);
    const auto fw = static_cast<float>(tw), fh = static_cast<float>(th);
    const int sx0 = static_cast<int>(std::lround(std::min(ua, ub) * fw)), sx1 = static_cast<int>(std::lround(std::max(ua, ub) * fw));
    const int sy0 = static_cast<int>(std::lround(std::min(va, vb) * fh)), sy1 = static_cast<int>(std::lround(std::max(va, vb) * fh));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const int flip = (ua > ub ? SDL_FLIP_HORIZONTAL : 0) | (va > vb ? SDL_FLIP_VERTICAL : 0);
    traced::SetTextureColorMod(batchTexture_, c.r, c.g, c.b);
    traced::SetTextureAlphaMod(batchTexture_, c.a);
    traced::RenderCopyExF(renderer_, batchTexture_, &src, &dst, static_cast<SDL_RendererFlip>(flip));
    traced::SetTextureColorMod(batchTexture_, 255, 255, 255);
    traced::SetTextureAlphaMod(batchTexture_, 255);
}

void DrawListRenderer::Push(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    if (software_ && batch_.size() >= 3) {
        const SDL_Vertex* last = &batch_[batch_.size() - 3];
        const SDL_Vertex* next[3] = {&a, &b, &c};
        auto same = [](const SDL_Vertex& p, const SDL_Vertex& q) {
            return p.position.x == q.position.x && p.position.y == q.position.y;
        };
        int shared = 0, sharedAt[2] = {0, 0};
        for (const SDL_Vertex* v : next)
            for (int k = 0; k < 3; ++k)
                if (same(*v, last[k])) {
                    if (shared < 2) sharedAt[shared] = k;
                    ++shared;
                    break;
                }
        if (shared == 2 && IsQuad(last, next, sharedAt)) {
            SDL_Vertex t[3] = {last[0], last[1], last[2]};
            const SDL_Vertex* q = next[0];
            for (const SDL_Vertex* v : next)
                if (!same(*v, t[sharedAt[0]]) && !same(*v, t[sharedAt[1]])) q = v;
            const SDL_Vertex corner = *q;
            batch_.resize(batch_.size() - 3);
            Flush();
            CopyQuad(t, corner);
            return;
        }
        if (shared >= 2) Flush();
    }
    batch_.push_back(a);
    batch_.push_back(b);
    batch_.push_back(c);
}

void DrawListRenderer::Emit(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int cell) {
    if (cell <= 0) {
        Push(a, b, c);
        return;
    }
    const float x0 = std::max(cullX0_, std::min({a.position.x, b.position.x, c.position.x}));
    const float x1 = std::min(cullX1_, std::max({a.position.x, b.position.x, c.position.x}));
    const float y0 = std::max(cullY0_, std::min({a.position.y, b.position.y, c.position.y}));
    const float y1 = std::min(cullY1_, std::max({a.position.y, b.position.y, c.position.y}));
    if (x0 > x1 || y0 > y1) return;  // wholly outside the clip
    const auto fcell = static_cast<float>(cell);
    const int cx0 = static_cast<int>(std::floor(x0 / fcell)), cx1 = static_cast<int>(std::floor(x1 / fcell));
    const int cy0 = static_cast<int>(std::floor(y0 / fcell)), cy1 = static_cast<int>(std::floor(y1 / fcell));
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            Poly p;
            p.v[0] = a;
            p.v[1] = b;
            p.v[2] = c;
            p.n = 3;
            ClipPoly(p, 2, static_cast<float>(cx) * fcell, true);
            ClipPoly(p, 2, static_cast<float>(cx + 1) * fcell, false);
            ClipPoly(p, 3, static_cast<float>(cy) * fcell, true);
            ClipPoly(p, 3, static_cast<float>(cy + 1) * fcell, false);
            for (int k = 1; k + 1 < p.n; ++k) Push(p.v[0], p.v[k], p.v[k + 1]);
        }
}

// SDL 2.26's software triangle filler interpolates texel coordinates (and colours) in 32-bit
// integers as products of the triangle's doubled area in half pixels, 4 * |cross| in px^2,
// and the coordinate in texels. Once that passes 2^31 the coordinates wrap and the triangle
// samples other rows of the texture or nothing: a 1024 px tile drawn larger than ~720 px on
// screen, as a zoomed level picture is. Such meshes are cut along a grid of square cells
// small enough to keep the product below 2^30. The grid is fixed in viewport pixels, so two
// triangles sharing an edge are cut at the same points of it (no cracks at T-junctions); a
// whole mesh is cut or none of it, for the same reason. Returns the cell side, 0 for none.
int DrawListRenderer::GridCell(const DrawList& list, const DrawItem& item, const Mapping& m, int texels) const {
    if (!software_) return 0;
    const double t = std::max(texels, 256);
    const double maxCross = static_cast<double>(1 << 30) / (4.0 * t);
    const uint32_t end = std::min<uint32_t>(item.firstVertex + item.vertexCount, static_cast<uint32_t>(list.vertices.size()));
    bool big = false;
    for (uint32_t i = item.firstVertex; i + 2 < end && !big; i += 3) {
        const SDL_FPoint p = m.Map(list.vertices[i].pos), q = m.Map(list.vertices[i + 1].pos),
                         r = m.Map(list.vertices[i + 2].pos);
        big = std::fabs(static_cast<double>(q.x - p.x) * (r.y - p.y) - static_cast<double>(q.y - p.y) * (r.x - p.x)) >
              maxCross;
    }
    if (!big) return 0;
    // A triangle inside a cell has |cross| at most cell^2.
    int cell = 1;
    while (static_cast<double>(2 * cell) * (2 * cell) <= maxCross) cell *= 2;
    return cell;
}

void DrawListRenderer::Flush() {
    if (batch_.empty()) return;
    if (traced::RenderGeometry(renderer_, batchTexture_, batch_.data(), static_cast<int>(batch_.size())) != 0) {
        static bool said = false;
        if (!said) LogError(std::string("draw: SDL_RenderGeometry failed: ") + SDL_GetError());
        said = true;
    }
    batch_.clear();
}

void DrawListRenderer::SetClip(const DrawItem& item, const Mapping& m) {
    if (!item.clipped) {
        traced::RenderSetClipRect(renderer_, nullptr);
        cullX0_ = cullY0_ = 0;
        cullX1_ = viewW_;
        cullY1_ = viewH_;
        return;
    }
    SDL_FPoint a = m.Map({item.clip.xMin(), item.clip.yMax()});
    SDL_FPoint b = m.Map({item.clip.xMax(), item.clip.yMin()});
    int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    int x1 = static_cast<int>(std::ceil(b.x)), y1 = static_cast<int>(std::ceil(b.y));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};  // an empty clip hides everything; SDL reads w 0 as none
    traced::RenderSetClipRect(renderer_, &r);
    cullX0_ = static_cast<float>(r.x);
    cullY0_ = static_cast<float>(r.y);
    cullX1_ = static_cast<float>(r.x + r.w);
    cullY1_ = static_cast<float>(r.y + r.h);
}

bool DrawListRenderer::AsQuad(const SDL_Vertex* v, QuadRect& q) {
    float l = v[0].position.x, r = l, t = v[0].position.y, b = t;
    for (int k = 1; k < 6; ++k) {
        l = std::min(l, v[k].position.x);
        r = std::max(r, v[k].position.x);
        t = std::min(t, v[k].position.y);
        b = std::max(b, v[k].position.y);
    }
    if (!(l < r) || !(t < b)) return false;
    bool has[4] = {false, false, false, false};  // ul, ur, vt, vb
    float* slot[4] = {&q.ul, &q.ur, &q.vt, &q.vb};
    auto take = [&](int i, float value) {
        if (!has[i]) {
            *slot[i] = value;
            has[i] = true;
            return true;
        }
        return *slot[i] == value;
    };
    int corners[2] = {0, 0};  // per triangle, bits: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right
    const SDL_Color c = v[0].color;
    for (int k = 0; k < 6; ++k) {
        const SDL_Vertex& p = v[k];
        const bool atL = p.position.x == l, atT = p.position.y == t;
        if ((!atL && p.position.x != r) || (!atT && p.position.y != b)) return false;
        if (p.color.r != c.r || p.color.g != c.g || p.color.b != c.b || p.color.a != c.a) return false;
        if (!take(atL ? 0 : 1, p.tex_coord.x) || !take(atT ? 2 : 3, p.tex_coord.y)) return false;
        corners[k / 3] |= 1 << ((atL ? 0 : 1) + (atT ? 0 : 2));
    }
    // Each triangle has three corners and they lack opposite ones: together they cover the
    // rectangle once.
    const int missing = (corners[0] ^ 15) | (corners[1] ^ 15);
    auto three = [](int m) { return m == 7 || m == 11 || m == 13 || m == 14; };
    if (!three(corners[0]) || !three(corners[1]) || (missing != 9 && missing != 6)) return false;
    q.l = l;
    q.t = t;
    q.r = r;
    q.b = b;
    q.cr = c.r;
    q.cg = c.g;
    q.cb = c.b;
    q.ca = c.a;
    return true;
}

// Mirrored copies (RenderCopyEx) are slow in the software renderer: its triangles are cheaper.
bool DrawListRenderer::CanBlit(const QuadRect& q) const { return !software_ || (q.ul <= q.ur && q.vt <= q.vb); }

namespace {

// One axis of a blit: the quad spans pixels [a, b] with texture coordinate ta at a and tb
// at b; the clip keeps pixels [ca, cb]; the tile holds coordinates [t0, t1] of the whole
// texture in n texels and draws [k0, k1] of them. Gives the pixels and the texels of the
// piece. Pixels are exact (where tiles meet both compute the same border); texels are whole
// (SDL takes an integer source rectangle), off by at most half a texel where the clip cuts.
struct Span {
    float p0 = 0, p1 = 0;
    int s0 = 0, s1 = 0;
};

bool SpanOf(float a, float b, float ta, float tb, float ca, float cb, float t0, float t1, int n, float k0, float k1,
            Span& out) {
    float p0 = a, p1 = b;
    if (ta != tb) {
        const float c0 = std::max(std::min(ta, tb), k0), c1 = std::min(std::max(ta, tb), k1);
        if (c0 >= c1) return false;
        p0 = a + (c0 - ta) / (tb - ta) * (b - a);
        p1 = a + (c1 - ta) / (tb - ta) * (b - a);
        if (p0 > p1) std::swap(p0, p1);
    } else if (ta < k0 || ta > k1) {
        return false;
    }
    p0 = std::max(p0, ca);
    p1 = std::min(p1, cb);
    if (p0 >= p1) return false;
    auto texel = [&](float p) { return (ta + (p - a) / (b - a) * (tb - ta) - t0) / (t1 - t0) * static_cast<float>(n); };
    float e0 = texel(p0), e1 = texel(p1);
    if (e0 > e1) std::swap(e0, e1);
    int s0 = std::clamp(static_cast<int>(std::lround(e0)), 0, n), s1 = std::clamp(static_cast<int>(std::lround(e1)), 0, n);
    if (s1 <= s0) {
        s0 = std::min(s0, n - 1);
        s1 = s0 + 1;
    }
    out = {p0, p1, s0, s1};
    return true;
}

}  // namespace

void DrawListRenderer::BlitPiece(const QuadRect& q, SDL_Texture* texture, const TileBox& box) {
    if (q.ca == 0) return;
    if (!texture) {
        // The triangle filler's convention: an edge at x lies on the border of pixel floor(x).
        const SDL_FRect dst{std::floor(q.l), std::floor(q.t), std::floor(q.r) - std::floor(q.l),
                            std::floor(q.b) - std::floor(q.t)};
        if (dst.w <= 0 || dst.h <= 0) return;
        traced::SetRenderDrawColor(renderer_, q.cr, q.cg, q.cb, q.ca);
        traced::RenderFillRectF(renderer_, &dst);
        return;
    }
    Span x, y;
    if (!SpanOf(q.l, q.r, q.ul, q.ur, cullX0_, cullX1_, box.u0, box.u1, box.w, box.c0, box.c1, x) ||
        !SpanOf(q.t, q.b, q.vt, q.vb, cullY0_, cullY1_, box.v0, box.v1, box.h, box.d0, box.d1, y))
        return;
    const SDL_Rect src{box.px + x.s0, box.py + y.s0, x.s1 - x.s0, y.s1 - y.s0};
    SDL_FRect dst{x.p0, y.p0, x.p1 - x.p0, y.p1 - y.p0};
    if (software_) {
        // Whole pixels, the nearest ones (where tiles meet both round the same border); the
        // piece never reaches past the clip, so the renderer scales straight into its target.
        dst = {std::round(x.p0), std::round(y.p0), std::round(x.p1) - std::round(x.p0), std::round(y.p1) - std::round(y.p0)};
        if (dst.w <= 0 || dst.h <= 0) return;
    }
    const bool tinted = q.cr != 255 || q.cg != 255 || q.cb != 255 || q.ca != 255;
    if (tinted) {
        traced::SetTextureColorMod(texture, q.cr, q.cg, q.cb);
        traced::SetTextureAlphaMod(texture, q.ca);
    }
    if (box.opaque && q.ca == 255) traced::SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    const int flip = (q.ul > q.ur ? SDL_FLIP_HORIZONTAL : 0) | (q.vt > q.vb ? SDL_FLIP_VERTICAL : 0);
    if (flip) traced::RenderCopyExF(renderer_, texture, &src, &dst, static_cast<SDL_RendererFlip>(flip));
    else traced::RenderCopyF(renderer_, texture, &src, &dst);
    if (box.opaque && q.ca == 255) traced::SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (tinted) {
        traced::SetTextureColorMod(texture, 255, 255, 255);
        traced::SetTextureAlphaMod(texture, 255);
    }
}

void DrawListRenderer::DrawMesh(const DrawList& list, const DrawItem& item, const Mapping& m) {
    const Entry* entry = nullptr;
    if (item.texture != 0) {
        entry = Find(item.texture);
        if (!entry) return;  // not uploaded (its load failed and said so)
    }
    const uint32_t end = std::min<uint32_t>(item.firstVertex + item.vertexCount, static_cast<uint32_t>(list.vertices.size()));
    auto convert = [&m](const Vertex& v) {
        SDL_Vertex o;
        o.position = m.Map(v.pos);
        o.color = ToSdl(v.color);
        o.tex_coord = {v.uv.x, v.uv.y};
        return o;
    };
    if (useBlits && item.vertexCount % 6 == 0 && end - item.firstVertex == item.vertexCount) {
        quads_.clear();
        bool all = true;
        for (uint32_t i = item.firstVertex; i < end && all; i += 6) {
            SDL_Vertex v[6];
            for (uint32_t k = 0; k < 6; ++k) v[k] = convert(list.vertices[i + k]);
            QuadRect q;
            all = AsQuad(v, q) && (!entry || CanBlit(q));
            quads_.push_back(q);
        }
        if (all) {
            Flush();
            for (const QuadRect& q : quads_) {
                if (!entry) BlitPiece(q, nullptr, TileBox{});
                else
                    for (const Tile& tile : entry->tiles) BlitPiece(q, tile.gpu(), tile);
            }
            return;
        }
    }
    if (!entry || entry->tiles.size() == 1) {
        const Tile* tile = entry ? &entry->tiles.front() : nullptr;
        SDL_Texture* t = tile ? tile->gpu() : nullptr;
        if (t != batchTexture_) {
            Flush();
            batchTexture_ = t;
        }
        const int cell = GridCell(list, item, m, tile ? tile->side : 0);
        auto place = [&](const Vertex& v) {
            SDL_Vertex o = convert(v);
            if (tile) o.tex_coord = tile->InTexture(o.tex_coord.x, o.tex_coord.y);
            return o;
        };
        for (uint32_t i = item.firstVertex; i + 2 < end; i += 3)
            Emit(place(list.vertices[i]), place(list.vertices[i + 1]), place(list.vertices[i + 2]), cell);
        return;
    }
    // Split texture: cut every triangle along the tile borders in uv space. The first tile is
    // the largest.
    const int cell = GridCell(list, item, m, entry->tiles.front().side);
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
                p.v[k].tex_coord = tile.InTexture(Clamp01((p.v[k].tex_coord.x - tile.u0) / (tile.u1 - tile.u0)),
                                                  Clamp01((p.v[k].tex_coord.y - tile.v0) / (tile.v1 - tile.v0)));
            }
            for (int k = 1; k + 1 < p.n; ++k) {
                scratch_.push_back(p.v[0]);
                scratch_.push_back(p.v[k]);
                scratch_.push_back(p.v[k + 1]);
            }
        }
        if (scratch_.empty()) continue;
        if (tile.gpu() != batchTexture_) {
            Flush();
            batchTexture_ = tile.gpu();
        }
        for (size_t k = 0; k + 2 < scratch_.size(); k += 3) Emit(scratch_[k], scratch_[k + 1], scratch_[k + 2], cell);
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
    style.language = t.language;
    style.direction = t.direction;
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
    key_.append(t.font).append(1, '\x1f').append(t.language).append(1, '\x1f').append(t.text).append(1, '\x1f');
    const int column = static_cast<int>(t.align) % 3;
    const uint8_t bits[] = {static_cast<uint8_t>(px & 0xFF), static_cast<uint8_t>(px >> 8), static_cast<uint8_t>(column),
                            style.color.r, style.color.g, style.color.b, style.outline.r, style.outline.g,
                            style.outline.b, style.outline.a, static_cast<uint8_t>(outlinePx),
                            static_cast<uint8_t>(t.direction)};
    key_.append(reinterpret_cast<const char*>(bits), sizeof bits);

    auto it = labels_.find(key_);
    if (it == labels_.end()) {
        Label label;
        label.pad = outlinePx;
        label.askedFrame = frame_;
        if (labelThread_) {
            // The thread does not read the text language, which may change meanwhile.
            if (style.language.empty()) style.language = std::string(TextLanguage());
            label.waiting = true;
            labelThread_->Request(key_, t.font, t.text, style);
        } else {
            SetLabelPicture(label, text_->Render(t.font, t.text, style));
            ++labelCounts_.onFrameThread;
        }
        // A label that cannot be drawn is remembered too, so it is not retried every frame.
        it = labels_.emplace(key_, std::move(label)).first;
    }
    Label& label = it->second;
    label.lastFrame = frame_;

    // The place the label is drawn in: its face and style, and where on screen its rect lies
    // (rounded, so a label that pulses about its centre keeps its place).
    const Vec2 at = w.Apply(t.rect.center());
    const auto round = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    const int32_t place[] = {round(at.x / 4), round(at.y / 4), round(t.rect.width), round(t.rect.height)};
    slotKey_.assign(key_, 0, key_.find('\x1f'));
    slotKey_.append(reinterpret_cast<const char*>(place), sizeof place)
        .append(key_, key_.size() - sizeof bits + 2, std::string::npos);
    LabelSlot& slot = slots_[slotKey_];
    slot.lastFrame = frame_;
    // Finished at once when it has waited its frames, or its place has shown another text as
    // long (a counter that changes every frame asks for a new label each time).
    const auto lag = static_cast<uint64_t>(labelLagFrames);
    if (label.waiting && (finishLabels_ || frame_ - label.askedFrame >= lag ||
                          (slot.standInSince != 0 && frame_ - slot.standInSince >= lag)))
        FinishLabel(it->first, label, t, style);
    if (!label.waiting) {
        slot.label = it->first;
        slot.standInSince = 0;
        DrawLabel(label, t, s, column, vertexColor, m);
        return;
    }
    if (slot.standInSince == 0) slot.standInSince = frame_;
    // Until its picture arrives, the one drawn here last stands in for it.
    if (auto old = labels_.find(slot.label); old != labels_.end() && !old->second.waiting) {
        old->second.lastFrame = frame_;
        DrawLabel(old->second, t, s, column, vertexColor, m);
    }
}

void DrawListRenderer::SetLabelPicture(Label& label, SurfacePtr surface) {
    label.waiting = false;
    if (!surface) return;
    label.w = surface->w;
    label.h = surface->h;
    label.box = TileBox{};
    label.box.w = label.box.texW = label.w;
    label.box.h = label.box.texH = label.h;
    if (usePages && !software_ && label.w <= 1024 && label.h <= 256) {  // not a whole paragraph
        // The label thread hands over RGBA already.
        if (surface->format->format != SDL_PIXELFORMAT_RGBA32)
            if (SurfacePtr rgba{SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0)}) surface = std::move(rgba);
        TexturePages::Lease lease;
        if (surface->format->format == SDL_PIXELFORMAT_RGBA32) lease = pages_->Allocate(label.w, label.h);
        if (lease) {
            SDL_LockSurface(surface.get());
            const bool filled = pages_->Fill(lease, label.w, label.h, 0, label.h,
                                             static_cast<const uint8_t*>(surface->pixels), surface->pitch);
            SDL_UnlockSurface(surface.get());
            if (filled) {
                label.box.px = lease.x();
                label.box.py = lease.y();
                label.box.texW = pages_->pageWidth();
                label.box.texH = pages_->pageHeight();
                label.lease = std::move(lease);
                return;
            }
        }
    }
    label.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (label.texture) {
        SDL_SetTextureBlendMode(label.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(label.texture.get(), SDL_ScaleModeLinear);
        if (DrawTrace* trace = CurrentDrawTrace()) {
            trace->Made(label.texture.get());
            if (SurfacePtr rgba{SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0)}) {
                SDL_LockSurface(rgba.get());
                trace->Fill(label.texture.get(), 0, 0, rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels),
                            rgba->pitch);
                SDL_UnlockSurface(rgba.get());
            }
        }
    }
}

void DrawListRenderer::FinishLabel(const std::string& key, Label& label, const TextDraw& t, const LabelStyle& style) {
    ++labelCounts_.finishedLate;
    if (labelThread_->Cancel(key)) {
        SetLabelPicture(label, text_->Render(t.font, t.text, style));
        ++labelCounts_.onFrameThread;
        return;
    }
    // In hand on the thread (or just done): wait for it.
    std::vector<LabelRasteriser::Done> done;
    labelThread_->WaitFor(key, done);
    for (LabelRasteriser::Done& d : done) {
        auto it = labels_.find(d.key);
        if (it == labels_.end() || !it->second.waiting) continue;
        SetLabelPicture(it->second, std::move(d.surface));
        ++labelCounts_.onLabelThread;
    }
    label.waiting = false;  // even if its result was lost, it is not waited for again
}

void DrawListRenderer::CollectLabels() {
    if (!labelThread_) return;
    std::vector<LabelRasteriser::Done> done;
    labelThread_->TakeDone(done);
    for (LabelRasteriser::Done& d : done) {
        auto it = labels_.find(d.key);
        if (it == labels_.end() || !it->second.waiting) continue;
        SetLabelPicture(it->second, std::move(d.surface));
        ++labelCounts_.onLabelThread;
    }
    // A counter that changes every frame asks for a label a frame: the ones it has passed
    // before the thread reached them are not rasterised at all.
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (it->second.waiting && it->second.lastFrame + 1 < frame_ && labelThread_->Cancel(it->first))
            it = labels_.erase(it);
        else
            ++it;
    }
}

void DrawListRenderer::HoldLabelThread(bool held) {
    if (labelThread_) labelThread_->Hold(held);
}

size_t DrawListRenderer::LabelThreadOutstanding() const { return labelThread_ ? labelThread_->Outstanding() : 0; }

void DrawListRenderer::SetLabelThread(bool on, const std::string& contentRoot) {
    labelThread_.reset();
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (it->second.waiting) it = labels_.erase(it);
        else ++it;
    }
    if (on && text_) labelThread_ = std::make_unique<LabelRasteriser>(contentRoot, usePages && !software_);
}

void DrawListRenderer::DrawLabel(Label& label, const TextDraw& t, float s, int column, Color vertexColor,
                                 const Mapping& m) {
    SDL_Texture* texture = label.gpu();
    if (!texture) return;
    const Affine& w = t.world;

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
    label.box.w = label.w;
    label.box.h = label.h;
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    SDL_Vertex v[6];
    for (int k = 0; k < 6; ++k) v[k] = {p[kOrder[k]], c, uv[kOrder[k]]};
    QuadRect q;
    if (useBlits && AsQuad(v, q) && CanBlit(q)) {
        Flush();
        BlitPiece(q, texture, label.box);
        return;
    }
    if (texture != batchTexture_) {
        Flush();
        batchTexture_ = texture;
    }
    // The label's own uv to its place in a page.
    for (SDL_Vertex& x : v) x.tex_coord = label.box.InTexture(x.tex_coord.x, x.tex_coord.y);
    Push(v[0], v[1], v[2]);
    Push(v[3], v[4], v[5]);
}

void DrawListRenderer::EvictLabels() {
    if (frame_ % 30 != 0) return;
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (frame_ - it->second.lastFrame > static_cast<uint64_t>(labelLifetimeFrames)) it = labels_.erase(it);
        else ++it;
    }
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (frame_ - it->second.lastFrame > static_cast<uint64_t>(labelLifetimeFrames)) it = slots_.erase(it);
        else ++it;
    }
}

void DrawListRenderer::WarmUp() {
    // The driver's first draw from a texture costs far more than the next ones (on llvmpipe
    // a level picture's 24 tiles made the frame it appeared in 0.9 ms dearer): each tile
    // filled this frame is drawn once now, one texel at no opacity, so that the frame the
    // picture first shows in costs what the frames after it do.
    for (SDL_Texture* t : warm_) {
        const SDL_Rect src{0, 0, 1, 1};
        const SDL_FRect dst{0, 0, 1, 1};
        traced::SetTextureAlphaMod(t, 0);
        traced::RenderCopyF(renderer_, t, &src, &dst);
        traced::SetTextureAlphaMod(t, 255);
    }
    warm_.clear();
}

void DrawListRenderer::Render(const DrawList& list, const ViewRect& viewport) {
    if (!renderer_ || viewport.w <= 0 || viewport.h <= 0) return;
    ++frame_;
    PumpUploads();
    CollectLabels();
    EvictLabels();
    SDL_Rect vp{viewport.x, viewport.y, viewport.w, viewport.h};
    traced::RenderSetViewport(renderer_, &vp);
    WarmUp();
    // Untextured geometry blends by the renderer's draw mode, which starts as none.
    traced::SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Mapping m;
    Vec2 screen = list.screenSize;
    if (screen.x <= 0 || screen.y <= 0) screen = {static_cast<float>(viewport.w), static_cast<float>(viewport.h)};
    m.sx = static_cast<float>(viewport.w) / screen.x;
    m.sy = static_cast<float>(viewport.h) / screen.y;
    m.screenH = screen.y;
    viewW_ = static_cast<float>(viewport.w);
    viewH_ = static_cast<float>(viewport.h);
    cullX0_ = cullY0_ = 0;
    cullX1_ = viewW_;
    cullY1_ = viewH_;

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
    finishLabels_ = false;
    warm_.clear();  // textures finished while drawing were drawn already
    traced::RenderSetClipRect(renderer_, nullptr);
    traced::RenderSetViewport(renderer_, nullptr);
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

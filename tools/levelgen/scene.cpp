#include "scene.h"

#include <array>

namespace levelgen {

const char* SceneName(SceneKind k) {
    static const std::array<const char*, size_t(SceneKind::Count)> names = {
        "living room", "kitchen", "garden", "attic", "beach", "workshop", "shop", "bedroom", "library", "greenhouse"};
    return names[size_t(k)];
}

namespace {

constexpr float kPi = 3.14159265f;

struct Palette {
    Rgba wallTop, wallBottom, pattern, floorA, floorB, wood, woodDark, accent, accent2, fabric;
};

Palette PaletteFor(SceneKind k, Rng& rng) {
    static const std::array<Palette, 8> palettes = {{
        {Hex(0xF6E3C4), Hex(0xE9C99A), Hex(0xE2BC8A), Hex(0xB9774A), Hex(0xA0633B), Hex(0x9C6137), Hex(0x6E3F22), Hex(0xE76F51), Hex(0x2A9D8F), Hex(0x5B8DB8)},
        {Hex(0xD9F0E6), Hex(0xB7DCCB), Hex(0xA6D1BE), Hex(0xF2F2F2), Hex(0xC9D3DA), Hex(0xD49A6A), Hex(0x8F5B34), Hex(0xF4A261), Hex(0xE63946), Hex(0xF1C453)},
        {Hex(0xE8DFF5), Hex(0xCDBBE8), Hex(0xC2AEE0), Hex(0x9E7A5C), Hex(0x86644A), Hex(0xB8875E), Hex(0x6B4A33), Hex(0xFF8FAB), Hex(0x6C9BD2), Hex(0x8E6CC4)},
        {Hex(0xFFF1D6), Hex(0xF5D9A8), Hex(0xF0CC93), Hex(0xC98B5A), Hex(0xB07748), Hex(0xA86B3D), Hex(0x5E3A1E), Hex(0x3A86FF), Hex(0xFFBE0B), Hex(0xE07A5F)},
        {Hex(0xDCEBFA), Hex(0xB9D4EF), Hex(0xAFCBEA), Hex(0xE6E2DA), Hex(0xCBC4B8), Hex(0x8D6E63), Hex(0x4E342E), Hex(0xFF6B6B), Hex(0x4ECDC4), Hex(0xFFD166)},
        {Hex(0xFCE1E4), Hex(0xF4BFC6), Hex(0xF0B2BB), Hex(0xA47551), Hex(0x8A5E3F), Hex(0xC28E5C), Hex(0x7A4B2A), Hex(0x06A77D), Hex(0xF49D37), Hex(0x3F88C5)},
        {Hex(0xE4E9D5), Hex(0xC8D3AE), Hex(0xBCC99C), Hex(0x7D5A44), Hex(0x6A4B38), Hex(0x9B6B43), Hex(0x563823), Hex(0xD1495B), Hex(0x00798C), Hex(0xEDAE49)},
        {Hex(0xD6E4F0), Hex(0xA9C2DA), Hex(0x9DB8D2), Hex(0x5C6B7A), Hex(0x4D5966), Hex(0xB58863), Hex(0x6D4C33), Hex(0xF28482), Hex(0x84A59D), Hex(0xF6BD60)},
    }};
    Palette p = palettes[(size_t(k) * 3 + size_t(rng.Int(0, 7))) % palettes.size()];
    if (k == SceneKind::Attic || k == SceneKind::Workshop) {
        p.wallTop = Hex(0xC79B6D);
        p.wallBottom = Hex(0x9E7048);
        p.pattern = Hex(0x8E6440);
    }
    return p;
}

class Painter {
public:
    Painter(Canvas& c, Rng& rng, EmojiFont& font, std::vector<char32_t> decoys)
        : c_(c), rng_(rng), font_(font), decoys_(std::move(decoys)) {}

    Canvas& C() { return c_; }
    Rng& R() { return rng_; }

    void Box(float x0, float y0, float x1, float y1, float r, Paint p, Rgba outline = {0, 0, 0, 0}, float ow = 0,
             float shadow = 0) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = ow;
        st.shadowAlpha = shadow;
        st.shadowBlur = 14;
        st.shadowDy = 8;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
        c_.DrawShape(x0, y0, x1, y1, [=](float x, float y) { return SdRoundRect(x, y, cx, cy, hw, hh, r); }, st);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Paint p, Rgba outline = {0, 0, 0, 0}, float ow = 0,
                 float shadow = 0) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = ow;
        st.shadowAlpha = shadow;
        st.shadowBlur = 12;
        c_.DrawShape(cx - rx, cy - ry, cx + rx, cy + ry, [=](float x, float y) { return SdEllipse(x, y, cx, cy, rx, ry); }, st);
    }
    // An ellipse turned by rot degrees, for leaves and petals.
    void Leaf(float cx, float cy, float rx, float ry, float rotDeg, Paint p, Rgba outline) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = 2.5f;
        const float a = rotDeg * kPi / 180, ca = std::cos(a), sa = std::sin(a), e = std::max(rx, ry);
        c_.DrawShape(cx - e, cy - e, cx + e, cy + e,
                     [=](float x, float y) {
                         const float dx = x - cx, dy = y - cy;
                         return SdEllipse(ca * dx + sa * dy, -sa * dx + ca * dy, 0, 0, rx, ry);
                     },
                     st);
    }
    void Poly(const std::vector<float>& pts, Paint p, Rgba outline = {0, 0, 0, 0}, float ow = 0, float shadow = 0) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (size_t i = 0; i < pts.size(); i += 2) {
            x0 = std::min(x0, pts[i]);
            x1 = std::max(x1, pts[i]);
            y0 = std::min(y0, pts[i + 1]);
            y1 = std::max(y1, pts[i + 1]);
        }
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = ow;
        st.shadowAlpha = shadow;
        st.shadowBlur = 12;
        c_.DrawShape(x0, y0, x1, y1, [&pts](float x, float y) { return SdPolygon(x, y, pts); }, st);
    }
    void Line(float ax, float ay, float bx, float by, float r, Rgba col) {
        Style st;
        st.fill = Solid(col);
        c_.DrawShape(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
                     [=](float x, float y) { return SdCapsule(x, y, ax, ay, bx, by, r); }, st);
    }

    // A decoy object standing with its bottom at baseY; returns its height.
    float Decoy(float cx, float baseY, float size, float rotDeg = 0) {
        if (decoys_.empty()) return 0;
        const Canvas& g = font_.Glyph(decoys_[next_++ % decoys_.size()]);
        const float scale = size / float(std::max(g.Width(), g.Height()));
        const float h = g.Height() * scale;
        c_.DrawImage(g, cx + 5, baseY - h / 2 + 6, scale, rotDeg, {0, 0, 0, 0.22f});
        c_.DrawImage(g, cx, baseY - h / 2, scale, rotDeg);
        return h;
    }
    void DecoyRow(float x0, float x1, float baseY, float minSize, float maxSize) {
        float x = x0 + rng_.Range(10, 40);
        while (x < x1 - minSize / 2) {
            const float s = rng_.Range(minSize, maxSize);
            if (x + s / 2 > x1) break;
            Decoy(x + s / 2, baseY, s, rng_.Range(-8, 8));
            x += s + rng_.Range(-10, 30);
        }
    }

private:
    Canvas& c_;
    Rng& rng_;
    EmojiFont& font_;
    std::vector<char32_t> decoys_;
    size_t next_ = 0;
};

const Rgba kInk = Hex(0x3B2A20, 0.85f);

void Wall(Painter& p, const Palette& pal, float W, float floorY, int pattern) {
    p.Box(0, 0, W, floorY, 0, Vertical(pal.wallTop, pal.wallBottom, 0, floorY));
    auto& r = p.R();
    if (pattern == 0) {
        for (float x = 0; x < W; x += 90) p.Box(x, 0, x + 38, floorY, 0, Solid({pal.pattern.r, pal.pattern.g, pal.pattern.b, 0.35f}));
    } else if (pattern == 1) {
        for (float y = 60; y < floorY - 40; y += 110)
            for (float x = (int(y / 110) % 2) * 55.0f + 30; x < W; x += 110)
                p.Ellipse(x, y, 12, 12, Solid({pal.pattern.r, pal.pattern.g, pal.pattern.b, 0.55f}));
    } else if (pattern == 2) {
        for (float y = 0; y < floorY; y += 70) p.Box(0, y, W, y + 5, 0, Solid({pal.pattern.r * 0.8f, pal.pattern.g * 0.8f, pal.pattern.b * 0.8f, 0.5f}));
        for (float y = 0; y < floorY; y += 70)
            for (float x = r.Range(0, 200); x < W; x += r.Range(180, 320))
                p.Box(x, y, x + 4, y + 70, 0, Solid({0, 0, 0, 0.12f}));
    } else {
        for (float y = 50; y < floorY; y += 140)
            for (float x = (int(y / 140) % 2) * 70.0f; x < W; x += 140)
                p.Poly({x, y - 26, x + 20, y, x, y + 26, x - 20, y}, Solid({pal.pattern.r, pal.pattern.g, pal.pattern.b, 0.5f}));
    }
    // Skirting board.
    p.Box(0, floorY - 34, W, floorY + 6, 0, Vertical(Shade(pal.wood, 1.2f), pal.woodDark, floorY - 34, floorY + 6));
}

void Floor(Painter& p, const Palette& pal, float W, float H, float floorY, bool tiles) {
    p.Box(0, floorY, W, H, 0, Vertical(pal.floorA, Shade(pal.floorB, 0.75f), floorY, H));
    if (tiles) {
        for (float y = floorY; y < H; y += 120)
            for (float x = (int((y - floorY) / 120) % 2) * 120.0f; x < W; x += 240)
                p.Box(x, y, x + 120, y + 120, 0, Solid({0, 0, 0, 0.08f}));
    } else {
        for (float y = floorY + 70; y < H; y += 70) {
            p.Box(0, y, W, y + 4, 0, Solid({0, 0, 0, 0.18f}));
            for (float x = p.R().Range(0, 300); x < W; x += p.R().Range(260, 480)) p.Box(x, y - 70, x + 4, y, 0, Solid({0, 0, 0, 0.14f}));
        }
    }
    // Soft shade where the wall meets the floor.
    p.Box(0, floorY, W, floorY + 60, 0, Vertical({0, 0, 0, 0.22f}, {0, 0, 0, 0}, floorY, floorY + 60));
}

void Window(Painter& p, const Palette& pal, float x, float y, float w, float h, bool night) {
    p.Box(x - 22, y - 22, x + w + 22, y + h + 22, 18, Vertical(Shade(pal.wood, 1.25f), pal.wood, y, y + h), kInk, 4, 0.25f);
    const Rgba skyTop = night ? Hex(0x1D2B64) : Hex(0x5DADEC), skyBottom = night ? Hex(0x6A5ACD) : Hex(0xC9ECFF);
    p.Box(x, y, x + w, y + h, 8, Vertical(skyTop, skyBottom, y, y + h));
    auto& r = p.R();
    if (night) {
        p.Ellipse(x + w * 0.7f, y + h * 0.3f, 38, 38, Solid(Hex(0xFFF4C2)));
        for (int i = 0; i < 12; ++i) p.Ellipse(x + r.Range(10, w - 10), y + r.Range(10, h - 10), 3, 3, Solid(Hex(0xFFFFFF, 0.9f)));
    } else {
        for (int i = 0; i < 3; ++i) {
            const float cx = x + r.Range(40, w - 40), cy = y + r.Range(30, h * 0.6f);
            for (int k = 0; k < 4; ++k) p.Ellipse(cx + (k - 1.5f) * 26, cy + (k % 2) * 8, 34, 24, Solid(Hex(0xFFFFFF, 0.92f)));
        }
        p.Box(x, y + h * 0.72f, x + w, y + h, 8, Vertical(Hex(0x8FD67F), Hex(0x5DAF52), y + h * 0.72f, y + h));
    }
    p.Box(x + w / 2 - 7, y, x + w / 2 + 7, y + h, 3, Solid(pal.wood), kInk, 2);
    p.Box(x, y + h / 2 - 7, x + w, y + h / 2 + 7, 3, Solid(pal.wood), kInk, 2);
    // Curtains with folds.
    for (int side = 0; side < 2; ++side) {
        const float cx0 = side == 0 ? x - 60 : x + w - 50, cx1 = side == 0 ? x + 50 : x + w + 60;
        p.Box(cx0, y - 50, cx1, y + h + 60, 20, Vertical(Shade(pal.fabric, 1.15f), Shade(pal.fabric, 0.8f), y, y + h), kInk, 3, 0.2f);
        for (float fx = cx0 + 22; fx < cx1 - 10; fx += 28) p.Box(fx, y - 40, fx + 6, y + h + 50, 3, Solid({0, 0, 0, 0.12f}));
    }
    p.Box(x - 90, y - 70, x + w + 90, y - 44, 12, Solid(pal.woodDark), kInk, 2);
}

void Shelf(Painter& p, const Palette& pal, float x0, float x1, float y) {
    p.Box(x0, y, x1, y + 26, 6, Vertical(Shade(pal.wood, 1.2f), pal.woodDark, y, y + 26), kInk, 3, 0.3f);
    p.Poly({x0 + 30, y + 26, x0 + 70, y + 26, x0 + 30, y + 80}, Solid(pal.woodDark), kInk, 2);
    p.Poly({x1 - 70, y + 26, x1 - 30, y + 26, x1 - 30, y + 80}, Solid(pal.woodDark), kInk, 2);
    p.DecoyRow(x0 + 10, x1 - 10, y + 4, 70, 115);
}

void Frame(Painter& p, const Palette& pal, float x, float y, float w, float h) {
    p.Box(x, y, x + w, y + h, 10, Solid(Hex(0xC8A14A)), kInk, 4, 0.3f);
    p.Box(x + 18, y + 18, x + w - 18, y + h - 18, 4, Vertical(Hex(0x9AD0F5), Hex(0xE8F6FF), y, y + h));
    p.Poly({x + 18, y + h - 18, x + w * 0.4f, y + h * 0.45f, x + w * 0.65f, y + h * 0.7f, x + w * 0.8f, y + h * 0.5f, x + w - 18, y + h - 18},
           Solid(Shade(pal.accent2, 0.9f)));
    p.Ellipse(x + w * 0.72f, y + h * 0.3f, w * 0.08f, w * 0.08f, Solid(Hex(0xFFD166)));
}

void Plant(Painter& p, float x, float baseY, float s) {
    auto& r = p.R();
    const Rgba leafA = Hex(0x5BBE6A), leafB = Hex(0x2E8B57), ink = Hex(0x1F4D2E, 0.8f);
    for (int i = 0; i < 9; ++i) {
        const float a = -150 + i * 15 + r.Range(-6, 6), len = s * r.Range(0.7f, 1.1f);
        const float lx = x + std::cos(a * kPi / 180) * len * 0.55f, ly = baseY - s * 0.5f + std::sin(a * kPi / 180) * len * 0.55f;
        p.Leaf(lx, ly, len * 0.42f, len * 0.13f, -a, Vertical(leafA, leafB, ly - len * 0.2f, ly + len * 0.2f), ink);
    }
    p.Poly({x - s * 0.38f, baseY - s * 0.5f, x + s * 0.38f, baseY - s * 0.5f, x + s * 0.28f, baseY, x - s * 0.28f, baseY},
           Vertical(Hex(0xE07A5F), Hex(0xA94F37), baseY - s * 0.5f, baseY), kInk, 3, 0.3f);
    p.Box(x - s * 0.42f, baseY - s * 0.56f, x + s * 0.42f, baseY - s * 0.44f, 6, Solid(Hex(0xEE8E6F)), kInk, 3);
}

void Table(Painter& p, const Palette& pal, float x0, float x1, float topY, float floorY) {
    p.Box(x0 + 30, topY + 20, x0 + 60, floorY, 6, Vertical(pal.wood, pal.woodDark, topY, floorY), kInk, 3);
    p.Box(x1 - 60, topY + 20, x1 - 30, floorY, 6, Vertical(pal.wood, pal.woodDark, topY, floorY), kInk, 3);
    p.Box(x0, topY, x1, topY + 34, 10, Vertical(Shade(pal.wood, 1.25f), pal.wood, topY, topY + 34), kInk, 4, 0.35f);
    p.Box(x0 + 20, topY - 6, x1 - 20, topY + 4, 4, Solid(Hex(0xFFFFFF, 0.5f)));
    p.DecoyRow(x0 + 20, x1 - 20, topY + 6, 80, 130);
}

void Cabinet(Painter& p, const Palette& pal, float x0, float x1, float topY, float floorY) {
    p.Box(x0, topY, x1, floorY - 10, 14, Vertical(Shade(pal.accent2, 1.15f), Shade(pal.accent2, 0.8f), topY, floorY), kInk, 4, 0.35f);
    const int rows = 3;
    const float rh = (floorY - topY - 50) / rows;
    for (int i = 0; i < rows; ++i) {
        const float y = topY + 20 + i * rh;
        p.Box(x0 + 18, y, x1 - 18, y + rh - 12, 10, Vertical(Shade(pal.accent2, 1.25f), pal.accent2, y, y + rh), kInk, 3);
        p.Ellipse((x0 + x1) / 2, y + rh / 2 - 6, 12, 12, Radial(Hex(0xFFF3B0), Hex(0xC9A227), (x0 + x1) / 2 - 4, y + rh / 2 - 10, 14), kInk, 2);
    }
    p.DecoyRow(x0 + 10, x1 - 10, topY + 4, 80, 125);
}

void Sofa(Painter& p, const Palette& pal, float x0, float x1, float floorY) {
    const float top = floorY - 330;
    p.Box(x0 + 30, top, x1 - 30, floorY - 120, 50, Vertical(Shade(pal.fabric, 1.2f), pal.fabric, top, floorY), kInk, 4, 0.35f);
    p.Box(x0 + 40, floorY - 190, x1 - 40, floorY - 40, 30, Vertical(Shade(pal.fabric, 1.1f), Shade(pal.fabric, 0.85f), floorY - 190, floorY), kInk, 4);
    p.Box(x0, floorY - 230, x0 + 90, floorY - 30, 40, Vertical(Shade(pal.fabric, 1.15f), Shade(pal.fabric, 0.8f), floorY - 230, floorY), kInk, 4);
    p.Box(x1 - 90, floorY - 230, x1, floorY - 30, 40, Vertical(Shade(pal.fabric, 1.15f), Shade(pal.fabric, 0.8f), floorY - 230, floorY), kInk, 4);
    const float mid = (x0 + x1) / 2;
    p.Box(x0 + 110, floorY - 290, mid - 10, floorY - 180, 34, Solid(Shade(pal.accent, 1.1f)), kInk, 3);
    p.Box(mid + 10, floorY - 290, x1 - 110, floorY - 180, 34, Solid(Shade(pal.accent2, 1.1f)), kInk, 3);
    p.Box(x0 + 40, floorY - 40, x0 + 70, floorY, 6, Solid(pal.woodDark));
    p.Box(x1 - 70, floorY - 40, x1 - 40, floorY, 6, Solid(pal.woodDark));
    p.DecoyRow(x0 + 120, x1 - 120, floorY - 186, 70, 100);
}

void Lamp(Painter& p, const Palette& pal, float x, float floorY) {
    p.Ellipse(x, floorY - 560, 230, 230, Radial(Hex(0xFFF1B5, 0.45f), Hex(0xFFF1B5, 0.0f), x, floorY - 560, 230));
    p.Box(x - 8, floorY - 520, x + 8, floorY - 20, 4, Solid(Hex(0x5A4634)), kInk, 2);
    p.Ellipse(x, floorY - 14, 70, 18, Solid(Hex(0x5A4634)), kInk, 2);
    p.Poly({x - 60, floorY - 640, x + 60, floorY - 640, x + 110, floorY - 500, x - 110, floorY - 500},
           Vertical(Hex(0xFFF4D6), Shade(pal.accent, 1.2f), floorY - 640, floorY - 500), kInk, 4, 0.2f);
}

void Rug(Painter& p, const Palette& pal, float cx, float cy, float rx) {
    p.Ellipse(cx, cy, rx, rx * 0.2f, Solid(Shade(pal.accent, 0.9f)), kInk, 4);
    p.Ellipse(cx, cy, rx * 0.8f, rx * 0.15f, Solid(Shade(pal.accent2, 1.1f)));
    p.Ellipse(cx, cy, rx * 0.55f, rx * 0.1f, Solid(Shade(pal.accent, 1.2f)));
}

void Crate(Painter& p, const Palette& pal, float x0, float y0, float s) {
    p.Box(x0, y0, x0 + s, y0 + s * 0.8f, 8, Vertical(Shade(pal.wood, 1.15f), pal.woodDark, y0, y0 + s), kInk, 4, 0.35f);
    for (int i = 1; i < 3; ++i) p.Box(x0 + 8, y0 + i * s * 0.8f / 3 - 3, x0 + s - 8, y0 + i * s * 0.8f / 3 + 3, 2, Solid({0, 0, 0, 0.25f}));
    p.DecoyRow(x0 + 6, x0 + s - 6, y0 + 4, 70, 100);
}

void Sky(Painter& p, float W, float horizon, bool sunset) {
    p.Box(0, 0, W, horizon, 0, Vertical(sunset ? Hex(0xFF9A8B) : Hex(0x4FA8F0), sunset ? Hex(0xFFE3A3) : Hex(0xCDEBFF), 0, horizon));
    auto& r = p.R();
    const float sx = r.Range(300, W - 300);
    p.Ellipse(sx, 230, 260, 260, Radial(Hex(0xFFF6C8, 0.7f), Hex(0xFFF6C8, 0), sx, 230, 260));
    p.Ellipse(sx, 230, 90, 90, Radial(Hex(0xFFFDE8), Hex(0xFFD45C), sx - 20, 210, 100));
    for (int i = 0; i < 6; ++i) {
        const float cx = r.Range(100, W - 100), cy = r.Range(90, horizon * 0.5f);
        for (int k = 0; k < 5; ++k) p.Ellipse(cx + (k - 2) * 45, cy + (k % 2) * 14, 60, 40, Solid(Hex(0xFFFFFF, 0.9f)));
    }
}

void Tree(Painter& p, float x, float baseY, float s) {
    p.Poly({x - s * 0.1f, baseY, x + s * 0.1f, baseY, x + s * 0.06f, baseY - s * 0.9f, x - s * 0.06f, baseY - s * 0.9f},
           Vertical(Hex(0x8B5A3C), Hex(0x5E3B26), baseY - s, baseY), kInk, 4, 0.25f);
    const Rgba a = Hex(0x78C850), b = Hex(0x3E8E41);
    auto& r = p.R();
    for (int i = 0; i < 7; ++i) {
        const float cx = x + r.Range(-s * 0.4f, s * 0.4f), cy = baseY - s * r.Range(0.9f, 1.35f), rr = s * r.Range(0.25f, 0.35f);
        p.Ellipse(cx, cy, rr, rr, Radial(a, b, cx - rr * 0.3f, cy - rr * 0.4f, rr * 1.3f), Hex(0x25532A, 0.8f), 3);
    }
}

void Fence(Painter& p, float W, float y) {
    for (float x = 10; x < W; x += 70) p.Poly({x, y, x + 50, y, x + 50, y - 170, x + 25, y - 200, x, y - 170}, Vertical(Hex(0xFFFFFF), Hex(0xDCD6CC), y - 200, y), kInk, 3);
    p.Box(0, y - 140, W, y - 118, 4, Solid(Hex(0xEFE9DF)), kInk, 2);
    p.Box(0, y - 60, W, y - 38, 4, Solid(Hex(0xEFE9DF)), kInk, 2);
}

void Flowers(Painter& p, float x0, float x1, float y, int n) {
    auto& r = p.R();
    static const std::array<uint32_t, 5> cols = {0xFF6B9A, 0xFFD23F, 0xB388EB, 0xFF8C42, 0xFFFFFF};
    for (int i = 0; i < n; ++i) {
        const float x = r.Range(x0, x1), yy = y + r.Range(-30, 30), s = r.Range(14, 26);
        p.Line(x, yy, x, yy + 60, 3, Hex(0x3E8E41));
        const Rgba c = Hex(cols[size_t(r.Int(0, 4))]);
        for (int k = 0; k < 5; ++k) p.Ellipse(x + std::cos(k * 1.2566f) * s * 0.7f, yy + std::sin(k * 1.2566f) * s * 0.7f, s * 0.55f, s * 0.55f, Solid(c), kInk, 1.5f);
        p.Ellipse(x, yy, s * 0.4f, s * 0.4f, Solid(Hex(0xFFE066)));
    }
}

void Indoor(Painter& p, const SceneInput& in, const Palette& pal) {
    auto& r = p.R();
    const float W = float(in.width), H = float(in.height), floorY = r.Range(1300, 1400);
    Wall(p, pal, W, floorY, r.Int(0, 3));
    Floor(p, pal, W, H, floorY, in.kind == SceneKind::Kitchen || in.kind == SceneKind::Shop);
    const bool night = r.Chance(0.3f);
    // Walk along the wall in bays; each bay gets a window, shelves or frames.
    float x = r.Range(40, 140);
    int bay = r.Int(0, 2);
    while (x < W - 420) {
        const float bw = r.Range(520, 760);
        const int kind = bay++ % 3;
        if (kind == 0 && in.kind != SceneKind::Library) {
            Window(p, pal, x + 80, 200, bw - 160, 520, night);
        } else if (kind == 1 || in.kind == SceneKind::Library || in.kind == SceneKind::Shop) {
            for (float y = 260; y < floorY - 500; y += 250) Shelf(p, pal, x + 20, x + bw - 20, y);
        } else {
            Frame(p, pal, x + 60, 200, bw * 0.45f, 300);
            Frame(p, pal, x + 90 + bw * 0.45f, 260, bw * 0.35f, 240);
            Shelf(p, pal, x + 40, x + bw - 40, 660);
        }
        x += bw + r.Range(40, 120);
    }
    if (in.kind == SceneKind::Attic) {
        // Sloped roof beams over the walls.
        p.Poly({0, 0, W * 0.3f, 0, 0, 600}, Vertical(Hex(0x7A5232), Hex(0x5B3A22), 0, 600), kInk, 4, 0.3f);
        p.Poly({W, 0, W * 0.7f, 0, W, 600}, Vertical(Hex(0x7A5232), Hex(0x5B3A22), 0, 600), kInk, 4, 0.3f);
        for (float bx = 200; bx < W; bx += 600) p.Box(bx, 0, bx + 60, floorY - 40, 6, Vertical(Hex(0x9A6B43), Hex(0x6B4528), 0, floorY), kInk, 3, 0.3f);
    }
    Rug(p, pal, W * r.Range(0.35f, 0.65f), floorY + 300, r.Range(420, 620));
    // Furniture along the floor line.
    x = r.Range(20, 120);
    while (x < W - 300) {
        const int kind = r.Int(0, 5);
        const float w = r.Range(380, 620);
        if (x + w > W - 20) break;
        switch (kind) {
        case 0: Table(p, pal, x, x + w, floorY - 220, floorY + 60); break;
        case 1: Cabinet(p, pal, x, x + w * 0.8f, floorY - 420, floorY + 40); break;
        case 2:
            if (in.kind == SceneKind::LivingRoom || in.kind == SceneKind::Bedroom || in.kind == SceneKind::Library)
                Sofa(p, pal, x, x + w + 200, floorY + 60);
            else
                Table(p, pal, x, x + w, floorY - 260, floorY + 60);
            x += 200;
            break;
        case 3: Lamp(p, pal, x + 120, floorY + 50); break;
        case 4: Plant(p, x + 130, floorY + 70, r.Range(180, 260)); break;
        default: Crate(p, pal, x + 20, floorY - 120, 220); Crate(p, pal, x + 260, floorY - 20, 180); break;
        }
        x += w + r.Range(30, 110);
    }
    // Things lying on the floor in front of the furniture.
    for (float fx = r.Range(60, 200); fx < W - 100; fx += r.Range(260, 520))
        p.Decoy(fx, r.Range(floorY + 260, H - 60), r.Range(90, 140), r.Range(-30, 30));
    if (in.kind == SceneKind::Kitchen || in.kind == SceneKind::Greenhouse)
        for (float px = r.Range(100, 400); px < W - 150; px += r.Range(700, 1100)) Plant(p, px, floorY - 200, r.Range(140, 200));
}

void Outdoor(Painter& p, const SceneInput& in) {
    auto& r = p.R();
    const float W = float(in.width), H = float(in.height);
    const bool beach = in.kind == SceneKind::Beach;
    const float horizon = r.Range(780, 900);
    Sky(p, W, horizon, r.Chance(0.3f));
    if (beach) {
        p.Box(0, horizon, W, horizon + 320, 0, Vertical(Hex(0x2A8FD6), Hex(0x6FD3E8), horizon, horizon + 320));
        for (float y = horizon + 40; y < horizon + 300; y += 60)
            for (float x = r.Range(0, 200); x < W; x += r.Range(200, 400)) p.Box(x, y, x + r.Range(60, 160), y + 6, 3, Solid(Hex(0xFFFFFF, 0.5f)));
        const float sandY = horizon + 300;
        p.Poly({0, sandY, W * 0.3f, sandY - 30, W * 0.7f, sandY + 20, W, sandY - 10, W, H, 0, H}, Vertical(Hex(0xFBE3A8), Hex(0xE8C27A), sandY, H));
        for (int i = 0; i < 3; ++i) {
            const float ux = r.Range(300, W - 300), uy = r.Range(sandY + 80, sandY + 300);
            p.Line(ux, uy - 330, ux + 20, uy + 120, 8, Hex(0xEEEEEE));
            p.Poly({ux - 260, uy - 300, ux, uy - 430, ux + 260, uy - 300}, Vertical(Hex(0xFF6B6B), Hex(0xE63946), uy - 430, uy - 300), kInk, 4, 0.25f);
            p.Box(ux - 200, uy + 100, ux + 160, uy + 170, 20, Solid(i % 2 ? Hex(0x4ECDC4) : Hex(0xFFD166)), kInk, 3, 0.25f);
        }
        for (int i = 0; i < 2; ++i) {
            const float tx = i == 0 ? r.Range(80, 300) : r.Range(W - 300, W - 80);
            p.Line(tx, sandY + 120, tx + 60, sandY - 420, 22, Hex(0x9C6B3F));
            for (int k = 0; k < 6; ++k) p.Leaf(tx + 60 + std::cos(k * 1.05f) * 120, sandY - 430 + std::sin(k * 1.05f) * 40, 150, 34, k * 60.0f - 30, Vertical(Hex(0x6CC551), Hex(0x2E8B57), sandY - 500, sandY - 380), Hex(0x1F4D2E, 0.8f));
        }
        for (float x = r.Range(60, 200); x < W - 100; x += r.Range(220, 420)) p.Decoy(x, r.Range(sandY + 200, H - 50), r.Range(90, 140), r.Range(-35, 35));
    } else {
        p.Ellipse(W * 0.25f, horizon + 60, W * 0.45f, 260, Solid(Hex(0x8FD16A)));
        p.Ellipse(W * 0.75f, horizon + 80, W * 0.45f, 240, Solid(Hex(0x7CC15A)));
        p.Box(0, horizon + 80, W, H, 0, Vertical(Hex(0x8ED26B), Hex(0x4E9A3A), horizon, H));
        if (in.kind == SceneKind::Greenhouse) {
            for (float x = 0; x < W; x += 320) p.Box(x, 0, x + 14, horizon + 120, 4, Solid(Hex(0xFFFFFF, 0.7f)));
            p.Box(0, 0, W, horizon + 120, 0, Solid(Hex(0xDFF6FF, 0.18f)));
        }
        for (float x = r.Range(0, 300); x < W; x += r.Range(500, 800)) Tree(p, x, horizon + 140, r.Range(360, 480));
        Fence(p, W, horizon + 320);
        // A winding stone path.
        for (float y = horizon + 360; y < H; y += 90) {
            const float px = W * 0.5f + std::sin(y * 0.004f) * 300;
            p.Ellipse(px + r.Range(-40, 40), y, r.Range(70, 100), 36, Solid(Hex(0xD9D2C5)), kInk, 3);
        }
        Flowers(p, 0, W, horizon + 420, 60);
        for (float x = r.Range(100, 400); x < W - 200; x += r.Range(600, 900)) {
            Crate(p, {Hex(0), Hex(0), Hex(0), Hex(0), Hex(0), Hex(0xB8875E), Hex(0x6B4A33), Hex(0), Hex(0), Hex(0)}, x, r.Range(horizon + 500, H - 420), 240);
            Plant(p, x + 420, r.Range(horizon + 700, H - 60), r.Range(180, 240));
        }
        for (float x = r.Range(60, 200); x < W - 100; x += r.Range(240, 420)) p.Decoy(x, r.Range(horizon + 480, H - 50), r.Range(90, 140), r.Range(-35, 35));
        Flowers(p, 0, W, H - 120, 40);
    }
}

}  // namespace

Canvas PaintScene(const SceneInput& in, Rng& rng, EmojiFont& font) {
    Canvas c(in.width, in.height, {1, 1, 1, 1});
    Painter p(c, rng, font, in.decoys);
    const bool outdoor = in.kind == SceneKind::Garden || in.kind == SceneKind::Beach || in.kind == SceneKind::Greenhouse;
    if (outdoor)
        Outdoor(p, in);
    else
        Indoor(p, in, PaletteFor(in.kind, rng));
    // Loose clutter over the whole picture, so that no area is an empty backdrop
    // against which an item would stand out.
    for (int i = 0; i < in.decoyCount / 3; ++i)
        p.Decoy(rng.Range(80, in.width - 80.0f), rng.Range(250, in.height - 120.0f), rng.Range(70, 120), rng.Range(-40, 40));
    // Vignette: darkens the corners a little so that the eye settles in the middle.
    const float cx = in.width / 2.0f, cy = in.height / 2.0f, rmax = std::hypot(cx, cy);
    auto& d = c.Data();
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const float t = std::hypot(x - cx, y - cy) / rmax;
            const float k = 1.0f - 0.22f * t * t;
            float* q = &d[(size_t(y) * in.width + x) * 4];
            q[0] *= k;
            q[1] *= k;
            q[2] *= k;
        }
    return c;
}

}  // namespace levelgen

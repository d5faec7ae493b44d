// UI sprites: drawn with the anti-aliased painter at build time and listed in
// UI/ui.json with their size and 9-slice border.
#include "emoji.h"
#include "raster.h"
#include "tasks.h"
#include "ui_parts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace levelgen {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

// Blur and drop are fixed at 6 and 5 px, so callers only choose the shadow's strength. Button and
// Panel pass 0 for their upper box, which keeps it from casting a shadow on the box beneath.
Style Filled(Paint p, Rgba outline, float ow, float shadow) {
    Style s;
    s.fill = p;
    s.outline = outline;
    s.outlineWidth = ow;
    s.shadowAlpha = shadow;
    s.shadowBlur = 6;
    s.shadowDy = 5;
    return s;
}

// Turns the corner coordinates into the centre and half extents that the distance function takes,
// while the corners themselves bound the area to paint.
void RoundBox(Canvas& c, float x0, float y0, float x1, float y1, float r, const Style& st) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
    c.DrawShape(x0, y0, x1, y1, [=](float x, float y) { return SdRoundRect(x, y, cx, cy, hw, hh, r); }, st);
}
void Disc(Canvas& c, float cx, float cy, float r, const Style& st) {
    c.DrawShape(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, st);
}
// The absolute distance to the circle minus half of w gives a band centred on r: r = 100 and w =
// 14 cover radii 93 to 107. The bounds reach r + w, half a width more than the band needs.
void Ring(Canvas& c, float cx, float cy, float r, float w, const Style& st) {
    c.DrawShape(cx - r - w, cy - r - w, cx + r + w, cy + r + w, [=](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, r)) - w / 2; }, st);
}
// pts is a flat list of x, y pairs and must have an even length, because the loop reads pts[i + 1]
// unchecked. An empty list would leave the bounds inverted at 1e9 and -1e9.
void Polygon(Canvas& c, const std::vector<float>& pts, const Style& st) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < pts.size(); i += 2) {
        x0 = std::min(x0, pts[i]);
        x1 = std::max(x1, pts[i]);
        y0 = std::min(y0, pts[i + 1]);
        y1 = std::max(y1, pts[i + 1]);
    }
    c.DrawShape(x0, y0, x1, y1, [&pts](float x, float y) { return SdPolygon(x, y, pts); }, st);
}
// Walks 2n corners in steps of 180 / n degrees, with even ones at ro (tips) and odd ones at ri
// (notches). With n = 4 and rotDeg = 0 the first tip lies at cx + ro and the next notch 45 degrees
// further on.
std::vector<float> StarPts(float cx, float cy, float ro, float ri, int n, float rotDeg) {
    std::vector<float> p;
    for (int i = 0; i < n * 2; ++i) {
        const float a = (rotDeg + i * 180.0f / n) * kPi / 180, r = i % 2 ? ri : ro;
        p.push_back(cx + std::cos(a) * r);
        p.push_back(cy + std::sin(a) * r);
    }
    return p;
}
// A rounded star: the polygon's distance minus a radius softens the points.
void Star(Canvas& c, float cx, float cy, float ro, Paint fill, Rgba outline, float ow, float shadow) {
    // The polygon is built 6 px smaller because the distance below grows it by 6 again: for ro =
    // 52 the tips sit at 46 and the rounded ends come back to 52. ro must therefore stay above 6.
    const auto pts = StarPts(cx, cy, ro - 6, (ro - 6) * 0.5f);
    Style st = Filled(fill, outline, ow, shadow);
    c.DrawShape(cx - ro, cy - ro, cx + ro, cy + ro, [&pts](float x, float y) { return SdPolygon(x, y, pts) - 6; }, st);
}
// White fades from 0.55 alpha at y0 to 0.05 at y1. It is blended over what is already there, so
// call it after the body it should shine on.
void Gloss(Canvas& c, float x0, float y0, float x1, float y1, float r) {
    Style st;
    st.fill = Vertical({1, 1, 1, 0.55f}, {1, 1, 1, 0.05f}, y0, y1);
    RoundBox(c, x0, y0, x1, y1, r, st);
}

// The shape is defined in units of s around (cx, cy): two circles for the lobes and a triangle for
// the point, joined by taking the smallest distance.
void Heart(Canvas& c, float cx, float cy, float s, Paint fill, Rgba outline) {
    Style st = Filled(fill, outline, 5);
    auto sdf = [=](float x, float y) {
        const float u = (x - cx) / s, v = (y - cy) / s;
        const float a = SdCircle(u, v, -0.26f, -0.12f, 0.3f), b = SdCircle(u, v, 0.26f, -0.12f, 0.3f);
        const float t = SdPolygon(u, v, {-0.54f, 0.0f, 0.54f, 0.0f, 0.0f, 0.52f}) - 0.04f;
        // Multiplying by s turns the distance back into pixels, so the 5 px outline keeps its
        // width at any size. With s = 86 a lobe radius of 0.3 is 25.8 px.
        return std::min(std::min(a, b), t) * s;
    };
    c.DrawShape(cx - s, cy - s, cx + s, cy + s, sdf, st);
}

// Text through FreeType's outline rasteriser; an outline ring is stamped first.
void DrawText(Canvas& c, const std::string& fontPath, const std::string& text, int px, float cx, float baseline, Paint fill,
              Rgba outline, float ow) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // The face is opened only if the library started, since the || stops at the first failure.
    // Either failure ends in the same exception.
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open font " + fontPath);
    // A width of 0 tells FreeType to use the height for both, so px is the nominal font size and
    // not the height of a capital letter.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    // One rendered glyph: its coverage in the alpha channel of cov, FreeType's offsets from the
    // pen to the bitmap's top left corner, and the pen position where it belongs.
    struct G {
        Canvas cov;
        int left, top;
        float x;
    };
    std::vector<G> glyphs;
    float pen = 0;
    // Each byte is looked up as one character code, so text should be plain ASCII; a multi-byte
    // UTF-8 letter would become several glyphs. A character that fails to load is skipped and
    // takes up no width.
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        // The bitmap belongs to the face's single glyph slot, which the next FT_Load_Char
        // overwrites, hence the copy into a canvas of its own.
        const FT_Bitmap& bm = face->glyph->bitmap;
        Canvas cov(int(bm.width), int(bm.rows));
        // Source rows are pitch bytes apart, which can be more than the width, while the canvas
        // rows are packed with four floats per pixel. Coverage 0..255 becomes alpha 0..1 at index
        // 3.
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) cov.Data()[(size_t(y) * bm.width + x) * 4 + 3] = bm.buffer[y * bm.pitch + x] / 255.0f;
        glyphs.push_back({std::move(cov), face->glyph->bitmap_left, face->glyph->bitmap_top, pen});
        // Advances come in 1/64 pixel, so 1280 moves the pen by 20 px. No kerning is added between
        // pairs.
        pen += face->glyph->advance.x / 64.0f;
    }
    // The glyphs hold their own copies by now, so the font can be closed before anything is drawn;
    // the face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // After the loop pen is the width of the whole text, so a 600 px word centred on 540 starts at
    // 240.
    const float x0 = cx - pen / 2;
    // Draws all glyphs once, shifted by (dx, dy). The paint is sampled at the canvas position and
    // not within the glyph, so one gradient runs across the whole word.
    auto stamp = [&](float dx, float dy, const Paint& p) {
        for (const G& g : glyphs)
            for (int y = 0; y < g.cov.Height(); ++y)
                for (int x = 0; x < g.cov.Width(); ++x) {
                    const float a = g.cov.Data()[(size_t(y) * g.cov.Width() + x) * 4 + 3];
                    // top counts upward from the baseline to the bitmap's first row, so it is
                    // subtracted in a picture whose y points down. Pixels that land outside the
                    // canvas are dropped.
                    const int X = int(x0 + g.x + g.left + x + dx), Y = int(baseline - g.top + y + dy);
                    if (a > 0 && X >= 0 && Y >= 0 && X < c.Width() && Y < c.Height()) c.Blend(X, Y, p.At(float(X), float(Y)), a);
                }
    };
    if (ow > 0) {
        // The darker copy goes down first, 0.6 of the outline width lower (7.2 px for ow = 12), so
        // that the outline and the fill are painted over it.
        stamp(0, ow * 0.6f, Solid(Shade(outline, 0.7f)));
        // Sixteen copies in steps of 22.5 degrees around a circle of radius ow together form the
        // outline.
        for (int k = 0; k < 16; ++k) stamp(std::cos(k * kPi / 8) * ow, std::sin(k * kPi / 8) * ow, Solid(outline));
    }
    // The fill comes last, because the ring stamps also cover the inside of the letters.
    stamp(0, 0, fill);
}

namespace {

// Two boxes share the same top and sides, but the lower one ends at 120 and the upper at 108,
// which leaves a 12 px lip showing. The corners end 50 px in (6 + 44), so the 56 px border keeps
// them out of the stretched middle.
Sprite Button(const std::string& name, uint32_t light, uint32_t dark, uint32_t lip) {
    Canvas c(240, 128);
    Style base = Filled(Solid(Hex(lip)), Hex(0x2E2248), 4, 0.35f);
    RoundBox(c, 6, 12, 234, 120, 44, base);
    RoundBox(c, 6, 6, 234, 108, 44, Filled(Vertical(Hex(light), Hex(dark), 6, 108), Hex(0x2E2248), 4, 0));
    Gloss(c, 22, 14, 218, 56, 24);
    return {name, std::move(c), {56, 56, 56, 56}};
}

// Built like Button with an 8 px lip. The 80 px border has to contain the corners of the outer
// box, which end at 64, and those of the inner line, which end at 66.
Sprite Panel() {
    Canvas c(256, 256);
    RoundBox(c, 8, 8, 248, 244, 56, Filled(Solid(Hex(0xC9A27E)), Hex(0x5B3E2B), 5, 0.35f));
    RoundBox(c, 8, 4, 248, 236, 56, Filled(Vertical(Hex(0xFFF8EC), Hex(0xFCE9CF), 4, 236), Hex(0x5B3E2B), 5, 0));
    Style inner;
    inner.fill = Solid({0, 0, 0, 0});
    inner.outline = Hex(0xE8CDA8);
    inner.outlineWidth = 4;
    RoundBox(c, 24, 20, 232, 220, 42, inner);
    return {"panel", std::move(c), {80, 80, 80, 80}};
}

Sprite Ribbon(const std::string& name, uint32_t light, uint32_t dark) {
    Canvas c(420, 140);
    // d mirrors the tail: the left one runs from 0 to 90 with its notch at 30, the right one from
    // 420 to 330 with its notch at 390. Both are drawn before the band, which starts at 50 and
    // hides their inner 40 px.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? 0.0f : 420.0f, d = side == 0 ? 1.0f : -1.0f;
        Polygon(c, {x, 40, x + d * 90, 40, x + d * 90, 128, x, 128, x + d * 30, 84}, Filled(Solid(Hex(dark)), Hex(0x2E2248), 4, 0.25f));
    }
    RoundBox(c, 50, 14, 370, 112, 20, Filled(Vertical(Hex(light), Hex(dark), 14, 112), Hex(0x2E2248), 4, 0.3f));
    Gloss(c, 66, 20, 354, 56, 14);
    // The band starts 50 px in; a label keeps 10 px more off the folded ends.
    return {name, std::move(c), {120, 50, 120, 50}, {60, 60}};
}

// The fill is inset 4 px and the trough 2 px on equal canvases, so the trough's rim stays visible
// around the fill. The 24 px borders use up all 48 rows, which leaves only the width to stretch.
Sprite Bar(const std::string& name, bool fill) {
    Canvas c(300, 48);
    if (fill) {
        RoundBox(c, 4, 4, 296, 44, 20, Filled(Vertical(Hex(0x9BF06B), Hex(0x3FB34A), 4, 44), Hex(0x236B2E), 3, 0));
        Gloss(c, 14, 8, 286, 22, 8);
    } else {
        RoundBox(c, 2, 2, 298, 46, 22, Filled(Vertical(Hex(0x4A3B63), Hex(0x2F2545), 2, 46), Hex(0x1E1630), 3, 0));
    }
    return {name, std::move(c), {24, 24, 24, 24}};
}

// The radii scale with s, but the outlines, the 3 px drop of the rim and the 4 px ring do not, so
// a small coin has heavier lines. The star's radius is 0.242 s and must exceed the 6 px that Star
// subtracts, so s has to be at least 25.
Sprite Coin(const std::string& name, int s) {
    Canvas c(s, s);
    const float r = s * 0.44f, cx = s / 2.0f, cy = s / 2.0f;
    Disc(c, cx, cy + 3, r, Filled(Solid(Hex(0xC77C0E)), Hex(0x6B3F06), 4, 0.3f));
    Disc(c, cx, cy, r, Filled(Radial(Hex(0xFFF2A6), Hex(0xF5A623), cx - r * 0.3f, cy - r * 0.35f, r * 1.4f), Hex(0x8A5209), 4, 0));
    Ring(c, cx, cy, r * 0.7f, 4, Filled(Solid(Hex(0xD98A10, 0.8f)), {0, 0, 0, 0}, 0, 0));
    Star(c, cx, cy, r * 0.55f, Solid(Hex(0xFFD54A)), Hex(0xB86E0B), 3, 0);
    return {name, std::move(c)};
}

// Both states use the same centre and radius, so one can replace the other without a shift.
Sprite StarSprite(const std::string& name, bool full) {
    Canvas c(112, 112);
    if (full) Star(c, 56, 58, 52, Radial(Hex(0xFFF6A8), Hex(0xFFB300), 46, 40, 60), Hex(0x9A5B00), 5);
    else Star(c, 56, 58, 52, Solid(Hex(0x6E6587)), Hex(0x3D3552), 5);
    return {name, std::move(c)};
}

Sprite GiftBox() {
    Canvas c(180, 180);
    RoundBox(c, 24, 70, 156, 168, 14, Filled(Vertical(Hex(0xFF6F91), Hex(0xD6336C), 70, 168)));
    RoundBox(c, 14, 48, 166, 86, 12, Filled(Vertical(Hex(0xFF8FAB), Hex(0xE64980), 48, 86)));
    // The ribbon spans the lid and the box (48 to 168), so it has to follow both.
    RoundBox(c, 78, 48, 102, 168, 4, Filled(Vertical(Hex(0xFFE066), Hex(0xF4B400), 48, 168), Hex(0x8A5A00), 3, 0));
    // d mirrors the bow's loops about x = 90, with centres at 64 and 116. The knot is drawn after
    // them to cover the place where they meet.
    for (int side = 0; side < 2; ++side) {
        const float d = side ? 1.0f : -1.0f;
        c.DrawShape(40, 8, 140, 56, [=](float x, float y) { return SdEllipse(x, y, 90 + d * 26, 32, 28, 17); },
                    Filled(Radial(Hex(0xFFF0A0), Hex(0xF4B400), 90 + d * 20, 26, 30), Hex(0x8A5A00), 4, 0.2f));
    }
    Disc(c, 90, 44, 12, Filled(Solid(Hex(0xFFD43B)), Hex(0x8A5A00), 3, 0));
    Gloss(c, 30, 76, 70, 110, 10);
    return {"gift_box", std::move(c)};
}

// The body and its gold strip are the same in both states; open decides the lid, the rays and
// where the star sits.
Sprite StarBox(const std::string& name, bool open) {
    Canvas c(240, 220);
    RoundBox(c, 20, 100, 220, 206, 22, Filled(Vertical(Hex(0x7B5CFF), Hex(0x4C2FC9), 100, 206)));
    RoundBox(c, 20, 150, 220, 166, 4, Filled(Solid(Hex(0xFFC94A)), Hex(0x2E2248), 3, 0));
    if (open) {
        // The raised lid is a trapezoid that narrows from 212 px at the hinge to 172 px at the
        // top.
        Polygon(c, {14, 98, 226, 98, 206, 20, 34, 20}, Filled(Vertical(Hex(0x9D85FF), Hex(0x6A4DF0), 20, 98)));
        for (int k = 0; k < 7; ++k) {
            // Angles run from -160 to -22 degrees in steps of 23. With y pointing down, negative
            // angles point up, so the rays fan out above the box from (120, 96).
            const float a = (-160 + k * 23) * kPi / 180;
            Style ray;
            ray.fill = Solid(Hex(0xFFF3B0, 0.7f));
            c.DrawShape(0, 0, 240, 120, [=](float x, float y) { return SdCapsule(x, y, 120, 96, 120 + std::cos(a) * 110, 96 + std::sin(a) * 90, 5); }, ray);
        }
    } else {
        RoundBox(c, 12, 70, 228, 118, 20, Filled(Vertical(Hex(0x9D85FF), Hex(0x6A4DF0), 70, 118)));
    }
    // The star sits on the raised lid at y = 60 when open and on the front of the box at y = 150
    // when closed.
    Star(c, 120, open ? 60 : 150, 42, Radial(Hex(0xFFF6A8), Hex(0xFFB300), 110, 130, 50), Hex(0x9A5B00), 4);
    Gloss(c, 30, 106, 210, 130, 12);
    return {name, std::move(c)};
}

Sprite CheckMark() {
    Canvas c(112, 112);
    const std::vector<float> pts = {14, 58, 40, 34, 50, 58, 84, 14, 104, 36, 52, 98};
    // Subtracting 4 from the distance rounds the corners and grows the tick by 4 px, so its x
    // range of 14 to 104 becomes 10 to 108 on the 112 px canvas.
    c.DrawShape(0, 0, 112, 112, [&](float x, float y) { return SdPolygon(x, y, pts) - 4; }, Filled(Vertical(Hex(0x8CF06A), Hex(0x2FA84F), 14, 98), Hex(0x145A2B), 5));
    return {"check", std::move(c)};
}

Sprite Magnifier() {
    Canvas c(140, 140);
    Style handle = Filled(Vertical(Hex(0xB5651D), Hex(0x7A3E0E), 80, 136), Hex(0x3D2412), 4);
    // The handle is drawn first. Its inner end is about 40 px from the lens centre, so the 46 px
    // rim painted next covers the joint.
    c.DrawShape(0, 0, 140, 140, [](float x, float y) { return SdCapsule(x, y, 88, 88, 124, 124, 13); }, handle);
    Disc(c, 60, 60, 46, Filled(Solid(Hex(0xFFC94A)), Hex(0x6B4A00), 5));
    Disc(c, 60, 60, 34, Filled(Radial(Hex(0xEFFBFF), Hex(0x8ED1F5), 48, 46, 46), Hex(0x6B4A00), 3, 0));
    Style glint;
    glint.fill = Solid({1, 1, 1, 0.85f});
    c.DrawShape(30, 30, 70, 70, [](float x, float y) { return SdEllipse(x, y, 48, 46, 10, 6); }, glint);
    return {"magnifier", std::move(c)};
}

// video selects a red disc with a play triangle; otherwise the disc is yellow with a star.
Sprite Badge(const std::string& name, bool video) {
    Canvas c(72, 72);
    Disc(c, 36, 36, 30, Filled(Vertical(video ? Hex(0xFF7A7A) : Hex(0xFFD54A), video ? Hex(0xE03131) : Hex(0xF08C00), 6, 66), Hex(0x2E2248), 4));
    if (video) Polygon(c, {28, 22, 50, 36, 28, 50}, Filled(Solid(Hex(0xFFFFFF)), {0, 0, 0, 0}, 0, 0));
    else Star(c, 36, 37, 18, Solid(Hex(0xFFF3B0)), Hex(0xA0600A), 2, 0);
    return {name, std::move(c)};
}

Sprite TargetCircle() {
    Canvas c(240, 240);
    Style glow;
    glow.fill = Radial({1.0f, 0.9f, 0.3f, 0.0f}, {1.0f, 0.85f, 0.2f, 0.0f}, 120, 120, 118);
    // A faint band over radii 83 to 117 lies beneath the solid ring, which covers 93 to 107, so it
    // shows as a glow on both sides.
    Ring(c, 120, 120, 100, 34, [] {
        Style s;
        s.fill = Solid(Hex(0xFFE066, 0.25f));
        return s;
    }());
    Ring(c, 120, 120, 100, 14, Filled(Solid(Hex(0xFFD43B)), Hex(0xE8590C), 4, 0.25f));
    // Stars sit at right, bottom, left and top. Their centres are 100 px out and their radius is
    // 20, which just reaches the edge of the 240 px canvas; larger ones would be cut off.
    for (int k = 0; k < 4; ++k) {
        const float a = k * kPi / 2;
        const float cx = 120 + std::cos(a) * 100, cy = 120 + std::sin(a) * 100;
        Star(c, cx, cy, 20, Solid(Hex(0xFFFFFF)), Hex(0xE8590C), 3, 0);
    }
    return {"target_circle", std::move(c)};
}

// kind chooses the shape, and any value other than 0, 1 or 2 gives the streak.
Sprite Particle(const std::string& name, int kind) {
    Canvas c(96, 96);
    Style soft;
    if (kind == 0) {  // sparkle: four-point star with a glow
        Disc(c, 48, 48, 40, [] {
            Style s;
            s.fill = Radial(Hex(0xFFFFFF, 0.7f), Hex(0xFFF3B0, 0), 48, 48, 40);
            return s;
        }());
        // Notches at radius 9 against tips at 44 make the four rays thin, and a rotation of 0
        // lines them up with the axes.
        const auto pts = StarPts(48, 48, 44, 9, 4, 0);
        soft.fill = Solid(Hex(0xFFFFFF));
        c.DrawShape(0, 0, 96, 96, [&](float x, float y) { return SdPolygon(x, y, pts); }, soft);
    } else if (kind == 1) {  // trail: soft round dot
        // The gradient reaches zero alpha at 46, the same radius as the disc, so the dot has no
        // visible edge.
        soft.fill = Radial(Hex(0xFFFFFF, 1), Hex(0xFFE9A0, 0), 48, 48, 46);
        Disc(c, 48, 48, 46, soft);
    } else if (kind == 2) {  // burst: a thin bright ring
        soft.fill = Solid(Hex(0xFFF3B0, 0.9f));
        Ring(c, 48, 48, 38, 8, soft);
    } else {  // firework spark: an elongated streak
        // The streak is solid white at the top and fades out toward the bottom, so its bright head
        // points up.
        soft.fill = Vertical(Hex(0xFFFFFF, 1), Hex(0xFF8FAB, 0), 6, 92);
        c.DrawShape(0, 0, 96, 96, [](float x, float y) { return SdCapsule(x, y, 48, 10, 48, 86, 8); }, soft);
    }
    return {name, std::move(c)};
}

Sprite Firework() {
    Canvas c(256, 256);
    static const uint32_t cols[] = {0xFF6B6B, 0xFFD43B, 0x69DB7C, 0x4DABF7, 0xDA77F2, 0xFFA94D};
    // Eighteen rays, 20 degrees apart, run from radius 40 to 110. Six colours take turns, so each
    // comes back after 120 degrees. The end dots reach radius 119 and stay within the canvas's
    // 128.
    for (int k = 0; k < 18; ++k) {
        const float a = k * 2 * kPi / 18;
        Style s;
        s.fill = Solid(Hex(cols[k % 6]));
        const float x1 = 128 + std::cos(a) * 110, y1 = 128 + std::sin(a) * 110, x0 = 128 + std::cos(a) * 40, y0 = 128 + std::sin(a) * 40;
        c.DrawShape(0, 0, 256, 256, [=](float x, float y) { return SdCapsule(x, y, x0, y0, x1, y1, 5); }, s);
        Disc(c, x1, y1, 9, [&] {
            Style d;
            d.fill = Solid(Hex(0xFFFFFF));
            return d;
        }());
    }
    return {"firework", std::move(c)};
}

// kind 0 gets the red disc and the others the blue one; any kind not tested below ends as the back
// arrow.
Sprite RoundIcon(const std::string& name, int kind) {
    Canvas c(112, 112);
    const uint32_t top = kind == 0 ? 0xFF8787 : 0x74C0FC, bottom = kind == 0 ? 0xE03131 : 0x1C7ED6;
    // This darker disc sits 6 px below the main one and shows beneath it as a lip.
    Disc(c, 56, 60, 48, Filled(Solid(Shade(Hex(bottom), 0.7f)), Hex(0x2E2248), 4, 0.3f));
    Disc(c, 56, 54, 48, Filled(Vertical(Hex(top), Hex(bottom), 6, 102), Hex(0x2E2248), 4, 0));
    Style w = Filled(Solid(Hex(0xFFFFFF)), {0, 0, 0, 0}, 0, 0);
    if (kind == 0) {  // close: a cross
        // The smaller of two distances is the union of the shapes, here two crossed strokes.
        c.DrawShape(0, 0, 112, 112, [](float x, float y) { return std::min(SdCapsule(x, y, 38, 36, 74, 72, 8), SdCapsule(x, y, 74, 36, 38, 72, 8)); }, w);
    } else if (kind == 1) {  // settings gear
        c.DrawShape(0, 0, 112, 112, [](float x, float y) {
            // cos(8a) gives eight teeth, and scaling it by 3 before the clamp flattens their tops
            // and gaps. The rim therefore switches between radius 20 and 32 with short slopes in
            // between.
            const float a = std::atan2(y - 54, x - 56), r = 26 + 6 * std::clamp(std::cos(a * 8) * 3.0f, -1.0f, 1.0f);
            // Taking the larger of the rim's distance and the negated distance to a 10 px circle
            // cuts the hub hole out of the gear.
            return std::max(std::hypot(x - 56, y - 54) - r, -(std::hypot(x - 56, y - 54) - 10));
        }, w);
    } else if (kind == 2) {  // pause
        RoundBox(c, 38, 32, 52, 76, 5, w);
        RoundBox(c, 60, 32, 74, 76, 5, w);
    } else if (kind == 3) {  // home
        Polygon(c, {56, 26, 86, 54, 78, 54, 78, 80, 34, 80, 34, 54, 26, 54}, w);
    } else {  // back arrow
        Polygon(c, {30, 54, 58, 28, 58, 44, 82, 44, 82, 64, 58, 64, 58, 80}, w);
    }
    Gloss(c, 24, 12, 88, 40, 16);
    return {name, std::move(c)};
}

Sprite Switch(bool on) {
    Canvas c(176, 88);
    RoundBox(c, 4, 6, 172, 84, 39, Filled(Vertical(on ? Hex(0x8CE99A) : Hex(0xADB5BD), on ? Hex(0x2F9E44) : Hex(0x6C757D), 6, 84), Hex(0x2E2248), 4));
    // The two knob positions lie 40 px either side of the middle at 88, and the highlight moves
    // with the knob.
    const float kx = on ? 128.0f : 48.0f;
    Disc(c, kx, 44, 32, Filled(Radial(Hex(0xFFFFFF), Hex(0xE9ECEF), kx - 8, 34, 36), Hex(0x2E2248), 4, 0.3f));
    return {on ? "switch_on" : "switch_off", std::move(c)};
}

// The top of the gradient is derived from col by brightening it, so a caller gives one colour. The
// borders take 76 of the 80 rows, which leaves hardly any height to stretch.
Sprite Chip(const std::string& name, uint32_t col) {
    Canvas c(200, 80);
    RoundBox(c, 4, 4, 196, 76, 36, Filled(Vertical(Shade(Hex(col), 1.25f), Hex(col), 4, 76), Hex(0x2E2248), 4, 0.25f));
    Gloss(c, 18, 8, 182, 32, 12);
    return {name, std::move(c), {38, 38, 38, 38}};
}

// State 0 is green with a tick, 1 is yellow with a star, and any other value is a plain grey disc.
Sprite StageNode(const std::string& name, int state) {
    Canvas c(72, 72);
    const uint32_t a = state == 0 ? 0x8CE99A : state == 1 ? 0xFFE066 : 0xCED4DA, b = state == 0 ? 0x2F9E44 : state == 1 ? 0xF08C00 : 0x868E96;
    Disc(c, 36, 36, 28, Filled(Vertical(Hex(a), Hex(b), 8, 64), Hex(0x2E2248), 4));
    if (state == 0) c.DrawShape(0, 0, 72, 72, [](float x, float y) { return std::min(SdCapsule(x, y, 24, 38, 32, 46, 4), SdCapsule(x, y, 32, 46, 48, 28, 4)); }, Filled(Solid(Hex(0xFFFFFF)), {0, 0, 0, 0}, 0, 0));
    if (state == 1) Star(c, 36, 37, 18, Solid(Hex(0xFFFFFF)), Hex(0xB86E0B), 2, 0);
    return {name, std::move(c)};
}

Sprite TutorialHole() {
    // Transparent centre, dim surround: the spotlight of the first tutorial step.
    Canvas c(512, 512);
    // Alpha is written straight into the pixels, replacing what is there instead of blending, so
    // this has to come before the ring.
    auto& d = c.Data();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const float r = std::hypot(x + 0.5f - 256, y + 0.5f - 256);
            // Clear up to radius 150, then a ramp over 60 px to 0.72 from radius 210 outward. At
            // radius 180 the ramp is half done, giving 0.36.
            const float a = std::clamp((r - 150) / 60, 0.0f, 1.0f) * 0.72f;
            d[(size_t(y) * 512 + x) * 4 + 3] = a;
        }
    Ring(c, 256, 256, 156, 6, Filled(Solid(Hex(0xFFFFFF, 0.9f)), {0, 0, 0, 0}, 0, 0));
    return {"tutorial_hole", std::move(c)};
}

Sprite Arrow() {
    Canvas c(128, 128);
    // The tip is at the left (10, 64), so the arrow points left; the head and shaft are symmetric
    // about y = 64.
    Polygon(c, {10, 64, 58, 18, 58, 44, 118, 44, 118, 84, 58, 84, 58, 110}, Filled(Vertical(Hex(0xFFF3B0), Hex(0xFFB300), 18, 110), Hex(0x6B4A00), 5));
    return {"arrow", std::move(c)};
}

Sprite Hand() {
    Canvas c(128, 160);
    Style skin = Filled(Vertical(Hex(0xFFFFFF), Hex(0xE9ECEF), 10, 150), Hex(0x2E2248), 5);
    // The raised finger is drawn before the palm, which covers its lower end from y = 64 down.
    RoundBox(c, 48, 8, 76, 90, 14, skin);
    RoundBox(c, 30, 64, 112, 150, 30, skin);
    // Three folded fingers, each 22 px high and 26 px apart, leave 4 px gaps along the palm's
    // right side.
    for (int k = 0; k < 3; ++k) RoundBox(c, 76, 70 + k * 26, 104, 92 + k * 26, 10, skin);
    return {"hand", std::move(c)};
}

}  // namespace

// Paints the whole set in memory first, then writes the images, the manifest and the prefabs. An
// exception while painting therefore leaves no half-written set behind, only the folders.
void WriteUiArt(const std::string& contentRoot) {
    const fs::path root(contentRoot);
    // Creates UI as well as the mascot folder inside it, and accepts folders that already exist.
    fs::create_directories(root / "UI/Mascot");
    std::vector<Sprite> sprites;
    // The first argument becomes both the file name and the manifest entry, so names must be
    // unique, or a later sprite would overwrite an earlier image.
    sprites.push_back(Button("btn_green", 0x9BE15D, 0x33A852, 0x1F7A3A));
    sprites.push_back(Button("btn_blue", 0x74C0FC, 0x1C7ED6, 0x145CA8));
    sprites.push_back(Button("btn_orange", 0xFFC078, 0xF76707, 0xB84A05));
    sprites.push_back(Button("btn_grey", 0xDEE2E6, 0x868E96, 0x5C636A));
    sprites.push_back(Panel());
    sprites.push_back(Ribbon("ribbon_red", 0xFF8787, 0xE03131));
    sprites.push_back(Ribbon("ribbon_blue", 0x74C0FC, 0x1C7ED6));
    sprites.push_back(Bar("progress_back", false));
    sprites.push_back(Bar("progress_fill", true));
    {
        Canvas c(112, 104);
        Heart(c, 56, 50, 86, Radial(Hex(0xFF9AA2), Hex(0xE5383B), 40, 36, 60), Hex(0x6A040F));
        Canvas g(112, 104);
        Heart(g, 56, 50, 86, Solid(Hex(0x9C93B5)), Hex(0x4A4163));
        // The shine has to go on before c is moved into the list below, and it is given to the
        // full heart only.
        Gloss(c, 26, 22, 50, 36, 8);
        sprites.push_back({"heart_full", std::move(c)});
        sprites.push_back({"heart_empty", std::move(g)});
    }
    sprites.push_back(Coin("coin", 96));
    // Painted again at 48 px instead of being scaled down from the large coin.
    sprites.push_back(Coin("coin_small", 48));
    sprites.push_back(StarSprite("star", true));
    sprites.push_back(StarSprite("star_empty", false));
    sprites.push_back(GiftBox());
    sprites.push_back(StarBox("star_box", false));
    sprites.push_back(StarBox("star_box_open", true));
    sprites.push_back(CheckMark());
    sprites.push_back(Magnifier());
    sprites.push_back(Badge("badge_video", true));
    sprites.push_back(Badge("badge_coin", false));
    sprites.push_back(TargetCircle());
    sprites.push_back(Particle("sparkle", 0));
    sprites.push_back(Particle("trail", 1));
    sprites.push_back(Particle("burst", 2));
    sprites.push_back(Particle("spark", 3));
    sprites.push_back(Firework());
    sprites.push_back(RoundIcon("btn_close", 0));
    sprites.push_back(RoundIcon("btn_settings", 1));
    sprites.push_back(RoundIcon("btn_pause", 2));
    sprites.push_back(RoundIcon("btn_home", 3));
    sprites.push_back(RoundIcon("btn_back", 4));
    sprites.push_back(Switch(true));
    sprites.push_back(Switch(false));
    sprites.push_back(Chip("chip", 0x74C0FC));
    sprites.push_back(Chip("chip_selected", 0xFFC94A));
    sprites.push_back(StageNode("stage_passed", 0));
    sprites.push_back(StageNode("stage_current", 1));
    sprites.push_back(StageNode("stage_ahead", 2));
    sprites.push_back(TutorialHole());
    sprites.push_back(Arrow());
    sprites.push_back(Hand());
    {
        Canvas slot(150, 150);
        RoundBox(slot, 6, 6, 144, 144, 30, Filled(Vertical(Hex(0xFFFFFF, 0.95f), Hex(0xE7E0F5, 0.95f), 6, 144), Hex(0x7A6A9E), 4, 0.25f));
        sprites.push_back({"strip_slot", std::move(slot), {40, 40, 40, 40}});
        Canvas strip(256, 180);
        RoundBox(strip, 6, 6, 250, 174, 40, Filled(Vertical(Hex(0x8D6FE8, 0.95f), Hex(0x5B3FC4, 0.95f), 6, 174), Hex(0x2E2248), 5, 0.3f));
        sprites.push_back({"strip_back", std::move(strip), {60, 60, 60, 60}});
    }
    // The screens must be in the list before the next loop, which finds boot_screen by name and
    // does nothing if no sprite has it.
    for (Sprite& s : PaintScreens()) sprites.push_back(std::move(s));
    // The boot screen's logo is the game's name, the same in every language.
    for (Sprite& s : sprites) {
        if (s.name == "boot_screen")
            DrawText(s.img, "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "Seekling", 190, 540, 760,
                     Vertical(Hex(0xFFF3B0), Hex(0xFF922B), 600, 760), Hex(0x3D2C5E), 12);
    }
    MascotArt mascot = PaintMascot();

    json manifest = {{"sprites", json::array()}};
    // Writes one image and adds its manifest entry, with the path relative to the content root.
    // border and labelInset are left out when all zero, so a reader must take a missing key as
    // none.
    auto emit = [&](const std::string& file, const Canvas& img, const std::array<int, 4>& border, const std::array<int, 2>& labelInset) {
        if (!img.WritePng((root / file).string())) throw std::runtime_error("cannot write " + file);
        json e = {{"file", file}, {"size", {img.Width(), img.Height()}}};
        if (border != std::array<int, 4>{0, 0, 0, 0}) e["border"] = border;
        if (labelInset != std::array<int, 2>{0, 0}) e["labelInset"] = labelInset;
        manifest["sprites"].push_back(e);
    };
    for (const Sprite& s : sprites) emit("UI/" + s.name + ".png", s.img, s.border, s.labelInset);
    for (const MascotPart& p : mascot.parts) emit("UI/Mascot/" + p.name + ".png", p.img, {0, 0, 0, 0}, {0, 0});
    // Reached only when all images were written, since emit throws on a failure; an existing
    // manifest is then left as it was.
    std::ofstream(root / "UI/ui.json") << manifest.dump(1) << "\n";

    // emit took the images by const reference, so mascot is still complete for its prefab.
    WriteTargetCirclePrefab(contentRoot);
    WriteMascotPrefab(contentRoot, mascot);
}

}  // namespace levelgen

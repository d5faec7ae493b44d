// Small anti-aliased software painter used by every content generator.
// Pixels are premultiplied linear-ish RGBA floats in 0..1; shapes are signed
// distance functions so that edges, outlines and soft shadows all come from
// the same distance value (1 px of distance = 1 px of edge ramp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace levelgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Hex(uint32_t rgb, float a = 1.0f);
Rgba Mix(Rgba x, Rgba y, float t);
Rgba Shade(Rgba c, float k);  // k > 1 lightens toward white, k < 1 darkens

// How a shape is coloured at a point: a flat colour, or a gradient between
// two colours along a line (linear) or out from a centre (radial).
struct Paint {
    enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
    Rgba c0, c1;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 1;  // linear: from (x0,y0) to (x1,y1); radial: centre, x1 = radius
    Rgba At(float x, float y) const;
};
Paint Solid(Rgba c);
Paint Vertical(Rgba top, Rgba bottom, float yTop, float yBottom);
Paint Radial(Rgba inner, Rgba outer, float cx, float cy, float radius);

struct Style {
    Paint fill;
    Rgba outline{0, 0, 0, 0};
    float outlineWidth = 0;   // px, drawn inside the shape's edge
    float shadowAlpha = 0;    // 0 = no drop shadow
    float shadowBlur = 8;     // px
    float shadowDx = 0, shadowDy = 6;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h, Rgba clear = {0, 0, 0, 0});

    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgba Get(int x, int y) const;
    void Blend(int x, int y, Rgba c, float coverage);  // c straight alpha, source-over

    // Paints the region where sdf(x, y) < 0; the sdf is evaluated only inside
    // [x0, x1) x [y0, y1), which must bound the shape plus its shadow.
    template <class Sdf>
    void DrawShape(float bx0, float by0, float bx1, float by1, const Sdf& sdf, const Style& st);

    // Copies src (premultiplied) scaled and rotated about its centre to (cx, cy),
    // multiplied by tint; bilinear sampling. rot in degrees, counter-clockwise on screen.
    void DrawImage(const Canvas& src, float cx, float cy, float scale, float rotDeg, Rgba tint = {1, 1, 1, 1});

    // Separable box blur, repeated for a Gaussian-like falloff; radius in px.
    void Blur(int radius);

    std::vector<uint8_t> ToRgba8() const;  // straight alpha
    bool WritePng(const std::string& path) const;
    bool WriteJpeg(const std::string& path, int quality) const;

    // Draws src (premultiplied) over this canvas with its top-left corner at (dx, dy), unscaled.
    void Composite(const Canvas& src, int dx, int dy);

    // Copies a sub-rectangle from src at (dx, dy) without blending.
    void Paste(const Canvas& src, int dx, int dy);

    std::vector<float>& Data() { return px_; }
    const std::vector<float>& Data() const { return px_; }

private:
    int w_ = 0, h_ = 0;
    std::vector<float> px_;
};

// Signed distances (negative inside), all in px.
inline float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
inline float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // First-order distance (value over gradient length): exact enough for a 1 px edge ramp.
    const float u = (x - cx) / rx, v = (y - cy) / ry;
    const float k = std::sqrt(u * u + v * v);
    if (k < 1e-5f) return -std::min(rx, ry);
    const float g = std::sqrt((u / rx) * (u / rx) + (v / ry) * (v / ry)) / k;
    return (k - 1.0f) / g;
}
inline float SdRoundRect(float x, float y, float cx, float cy, float hw, float hh, float r, float rotDeg = 0) {
    float px = x - cx, py = y - cy;
    if (rotDeg != 0) {
        const float a = rotDeg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
        const float rx = c * px - s * py, ry = s * px + c * py;
        px = rx;
        py = ry;
    }
    r = std::min(r, std::min(hw, hh));
    const float qx = std::fabs(px) - hw + r, qy = std::fabs(py) - hh + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    const float outside = ox > 0 || oy > 0 ? std::sqrt(ox * ox + oy * oy) : 0.0f;  // sqrt: hypot is slow here
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}
inline float SdCapsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    const float h = std::clamp((pax * bax + pay * bay) / std::max(bax * bax + bay * bay, 1e-6f), 0.0f, 1.0f);
    return std::hypot(pax - bax * h, pay - bay * h) - r;
}
// Convex or concave polygon given as flat x,y pairs.
float SdPolygon(float x, float y, const std::vector<float>& pts);

template <class Sdf>
void Canvas::DrawShape(float bx0, float by0, float bx1, float by1, const Sdf& sdf, const Style& st) {
    const float pad = st.shadowAlpha > 0 ? st.shadowBlur + std::max(std::fabs(st.shadowDx), std::fabs(st.shadowDy)) + 2 : 2;
    const int x0 = std::max(0, int(std::floor(bx0 - pad))), y0 = std::max(0, int(std::floor(by0 - pad)));
    const int x1 = std::min(w_, int(std::ceil(bx1 + pad))), y1 = std::min(h_, int(std::ceil(by1 + pad)));
    if (st.shadowAlpha > 0) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float d = sdf(x + 0.5f - st.shadowDx, y + 0.5f - st.shadowDy);
                const float t = std::clamp(0.5f - d / std::max(st.shadowBlur, 1.0f), 0.0f, 1.0f);
                if (t > 0) Blend(x, y, {0, 0, 0, st.shadowAlpha}, t * t * (3 - 2 * t));
            }
    }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float d = sdf(fx, fy);
            const float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cov <= 0) continue;
            Rgba c = st.fill.At(fx, fy);
            if (st.outlineWidth > 0) {
                const float inner = std::clamp(0.5f - (d + st.outlineWidth), 0.0f, 1.0f);
                c = Mix(st.outline, c, inner);
            }
            Blend(x, y, c, cov);
        }
}

}  // namespace levelgen

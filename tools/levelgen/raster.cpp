/*
 * Implements the colour helpers, gradient paints and float canvas that drawings are built on.
 * Colours and paints use straight alpha, while a canvas stores premultiplied pixels, so Blend
 * multiplies by alpha on the way in and ToRgba8 divides it out before a PNG or JPEG is written.
 * Blend, DrawImage and Composite share one rule, source plus destination times (1 - source alpha),
 * which makes the order of drawing calls matter.
 */
#include "raster.h"

#include <stb_image_write.h>

namespace levelgen {

// Reads 0xRRGGBB and ignores the top byte: 0xFF8000 gives r = 1, g = 128 / 255 and b = 0.
Rgba Hex(uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Does not clamp t, so values outside 0..1 extrapolate past the end colours; Paint::At clamps
// before calling.
Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba Shade(Rgba c, float k) {
    // A channel of 0.2 with k = 1.25 becomes 0.2 + 0.8 * 0.25 = 0.4, and k = 2 or more gives
    // white. White takes c.a, so alpha stays as it was.
    if (k >= 1) return Mix(c, {1, 1, 1, c.a}, std::min(k - 1, 1.0f));
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Rgba Paint::At(float x, float y) const {
    switch (kind) {
    case Kind::Solid: return c0;
    case Kind::Linear: {
        const float dx = x1 - x0, dy = y1 - y0;
        // Projects the point onto the gradient line. With y0 = 100, y1 = 300 and dx = 0, y = 150
        // gives 50 * 200 / 40000 = 0.25. The floor avoids 0 / 0 when both ends coincide, which
        // then yields c0.
        const float t = ((x - x0) * dx + (y - y0) * dy) / std::max(dx * dx + dy * dy, 1e-6f);
        return Mix(c0, c1, std::clamp(t, 0.0f, 1.0f));
    }
    case Kind::Radial: {
        const float t = std::hypot(x - x0, y - y0) / std::max(x1, 1e-3f);
        return Mix(c0, c1, std::clamp(t, 0.0f, 1.0f));
    }
    }
    return c0;
}

Paint Solid(Rgba c) {
    Paint p;
    p.c0 = p.c1 = c;
    return p;
}

Paint Vertical(Rgba top, Rgba bottom, float yTop, float yBottom) {
    Paint p;
    p.kind = Paint::Kind::Linear;
    p.c0 = top;
    p.c1 = bottom;
    // Equal x values make dx zero in Paint::At, so the colour depends on y alone.
    p.x0 = p.x1 = 0;
    p.y0 = yTop;
    p.y1 = yBottom;
    return p;
}

Paint Radial(Rgba inner, Rgba outer, float cx, float cy, float radius) {
    Paint p;
    p.kind = Paint::Kind::Radial;
    p.c0 = inner;
    p.c1 = outer;
    p.x0 = cx;
    p.y0 = cy;
    p.x1 = radius;
    return p;
}

Canvas::Canvas(int w, int h, Rgba clear) : w_(w), h_(h), px_(size_t(w) * h * 4) {
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        px_[i * 4 + 0] = clear.r * clear.a;
        px_[i * 4 + 1] = clear.g * clear.a;
        px_[i * 4 + 2] = clear.b * clear.a;
        px_[i * 4 + 3] = clear.a;
    }
}

// The result is premultiplied, so passing it to Blend would apply alpha twice. Neither method
// checks bounds.
Rgba Canvas::Get(int x, int y) const {
    const float* p = &px_[(size_t(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    const float a = c.a * coverage;
    if (a <= 0) return;
    float* p = &px_[(size_t(y) * w_ + x) * 4];
    const float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

// Takes the distance to the nearest edge and finds the sign by counting edges crossed to the right
// of the point. With no points the loop is skipped and the result is 1e30, far outside.
float SdPolygon(float x, float y, const std::vector<float>& pts) {
    const size_t n = pts.size() / 2;
    float d = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = pts[i * 2], yi = pts[i * 2 + 1], xj = pts[j * 2], yj = pts[j * 2 + 1];
        const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
        const float h = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-6f), 0.0f, 1.0f);
        d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
        // The one-sided comparison counts a shared vertex once and skips horizontal edges, which
        // would divide by zero. In a square from 0 to 10, the point (5, 5) crosses only the edge
        // at x = 10, so it is inside and gets -5.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
}

// Walks the destination pixels and samples src for each, so enlarging leaves no holes. Scale must
// be above zero because it is a divisor, and src must be another canvas, as pixels are written
// while it is read.
void Canvas::DrawImage(const Canvas& src, float cx, float cy, float scale, float rotDeg, Rgba tint) {
    const float a = rotDeg * 3.14159265f / 180.0f;
    // Screen y grows downward, so a counter-clockwise turn on screen is a negative angle here.
    const float c = std::cos(-a), s = std::sin(-a);
    const float hw = src.w_ * 0.5f * scale, hh = src.h_ * 0.5f * scale;
    // Half the diagonal bounds the image at every angle; the extra 2 px leave room for the soft
    // edge.
    const float ext = std::hypot(hw, hh) + 2;
    const int x0 = std::max(0, int(cx - ext)), x1 = std::min(w_, int(cx + ext) + 1);
    const int y0 = std::max(0, int(cy - ext)), y1 = std::min(h_, int(cy + ext) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // Inverse rotation maps the destination pixel back into the source.
            const float u = (c * dx + s * dy) / scale + src.w_ * 0.5f - 0.5f;
            const float v = (-s * dx + c * dy) / scale + src.h_ * 0.5f - 0.5f;
            if (u < -1 || v < -1 || u > src.w_ || v > src.h_) continue;
            // floor matters below zero: u = -0.25 gives column -1 and fraction 0.75, where a plain
            // cast would give 0 and a negative weight.
            const int iu = int(std::floor(u)), iv = int(std::floor(v));
            const float fu = u - iu, fv = v - iv;
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int sx = iu + (k & 1), sy = iv + (k >> 1);
                // Neighbours outside src count as transparent, which fades the image's border
                // instead of cutting it hard.
                if (sx < 0 || sy < 0 || sx >= src.w_ || sy >= src.h_) continue;
                const float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
                const float* p = &src.px_[(size_t(sy) * src.w_ + sx) * 4];
                for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * wgt;
            }
            const float sa = acc[3] * tint.a;
            if (sa <= 0.001f) continue;
            float* d = &px_[(size_t(y) * w_ + x) * 4];
            const float k = 1 - sa;
            d[0] = acc[0] * tint.r * tint.a + d[0] * k;
            d[1] = acc[1] * tint.g * tint.a + d[1] * k;
            d[2] = acc[2] * tint.b * tint.a + d[2] * k;
            d[3] = sa + d[3] * k;
        }
}

// Each pass averages rows into tmp, then columns back into px_; the second buffer keeps averaged
// pixels out of their neighbours' windows.
void Canvas::Blur(int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp(px_.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float acc[4] = {0, 0, 0, 0};
                int n = 0;
                for (int k = std::max(0, x - radius); k <= std::min(w_ - 1, x + radius); ++k, ++n)
                    for (int ch = 0; ch < 4; ++ch) acc[ch] += px_[(size_t(y) * w_ + k) * 4 + ch];
                // The divisor stays at full width near a border, so outside pixels count as empty.
                // With radius 2 at x = 0, three samples of 1 give 3 / 5 = 0.6.
                for (int ch = 0; ch < 4; ++ch) tmp[(size_t(y) * w_ + x) * 4 + ch] = acc[ch] / float(2 * radius + 1);
                (void)n;
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (int k = std::max(0, y - radius); k <= std::min(h_ - 1, y + radius); ++k)
                    for (int ch = 0; ch < 4; ++ch) acc[ch] += tmp[(size_t(k) * w_ + x) * 4 + ch];
                for (int ch = 0; ch < 4; ++ch) px_[(size_t(y) * w_ + x) * 4 + ch] = acc[ch] / float(2 * radius + 1);
            }
    }
}

std::vector<uint8_t> Canvas::ToRgba8() const {
    std::vector<uint8_t> out(size_t(w_) * h_ * 4);
    for (size_t i = 0; i < size_t(w_) * h_; ++i) {
        const float a = std::clamp(px_[i * 4 + 3], 0.0f, 1.0f);
        for (int ch = 0; ch < 3; ++ch) {
            // Dividing undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5 and is
            // stored as 128. Nearly transparent pixels become black, which avoids dividing by
            // zero.
            const float v = a > 1e-4f ? px_[i * 4 + ch] / a : 0.0f;
            out[i * 4 + ch] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
        out[i * 4 + 3] = uint8_t(std::lround(a * 255.0f));
    }
    return out;
}

bool Canvas::WritePng(const std::string& path) const {
    const auto rgba = ToRgba8();
    return stbi_write_png(path.c_str(), w_, h_, 4, rgba.data(), w_ * 4) != 0;
}

// Drops alpha after the division, so half-transparent pixels come out at full colour strength;
// flatten onto an opaque canvas first.
bool Canvas::WriteJpeg(const std::string& path, int quality) const {
    const auto rgba = ToRgba8();
    std::vector<uint8_t> rgb(size_t(w_) * h_ * 3);
    for (size_t i = 0; i < size_t(w_) * h_; ++i)
        for (int ch = 0; ch < 3; ++ch) rgb[i * 3 + ch] = rgba[i * 4 + ch];
    return stbi_write_jpg(path.c_str(), w_, h_, 3, rgb.data(), quality) != 0;
}

void Canvas::Composite(const Canvas& src, int dx, int dy) {
    // Starting at -dy skips source rows above the canvas: dy = -3 begins at row 3, which lands on
    // row 0.
    for (int y = std::max(0, -dy); y < src.h_ && y + dy < h_; ++y)
        for (int x = std::max(0, -dx); x < src.w_ && x + dx < w_; ++x) {
            const float* s = &src.px_[(size_t(y) * src.w_ + x) * 4];
            if (s[3] <= 0) continue;
            float* d = &px_[(size_t(y + dy) * w_ + x + dx) * 4];
            const float k = 1 - s[3];
            for (int ch = 0; ch < 4; ++ch) d[ch] = s[ch] + d[ch] * k;
        }
}

// Overwrites alpha too, so transparent source pixels erase what was there, unlike in Composite.
void Canvas::Paste(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.h_; ++y) {
        if (y + dy < 0 || y + dy >= h_) continue;
        for (int x = 0; x < src.w_; ++x) {
            if (x + dx < 0 || x + dx >= w_) continue;
            for (int ch = 0; ch < 4; ++ch)
                px_[(size_t(y + dy) * w_ + x + dx) * 4 + ch] = src.px_[(size_t(y) * src.w_ + x) * 4 + ch];
        }
    }
}

}  // namespace levelgen

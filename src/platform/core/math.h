/*
 * Supplies the arithmetic for positions, colours, areas and transforms as plain values that own
 * nothing and share no state. Operators and helpers return new values, apart from the compound
 * assignments, which change their left side. Affine works on Vec2 points and chains by
 * multiplication, so a parent's transform times a child's takes the child's coordinates to the
 * parent's space. Inputs are not checked, except that Inverse handles a matrix it cannot invert.
 */
#pragma once
// Small value types shared by the engine: vectors, colours, rectangles, 2D affine transforms.
#include <cmath>

namespace sk {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Exact comparison of the floats: results that differ only by rounding are unequal, and a NaN
    // is not equal to itself.
    constexpr bool operator==(const Vec2&) const = default;
    [[nodiscard]] float Length() const { return std::sqrt(x * x + y * y); }
    [[nodiscard]] static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    [[nodiscard]] static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    // t is not clamped, so values outside 0..1 run past the ends: from 0 to 10, t = 1.5 gives 15.
    // The other Lerp functions here do the same.
    [[nodiscard]] static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Explicit, so that a 2D value does not become a 3D one with z = 0 unnoticed.
    constexpr explicit Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    [[nodiscard]] constexpr Vec2 xy() const { return {x, y}; }
    [[nodiscard]] float Length() const { return std::sqrt(x * x + y * y + z * z); }
    [[nodiscard]] static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

struct Color {
    // The default is opaque white, which leaves a colour unchanged when multiplied by it.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    [[nodiscard]] static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    [[nodiscard]] constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Axis-aligned rectangle: (x, y) is the lower-left corner (y up).
struct Rect {
    // With a zero or negative width or height, Contains is false for every point.
    float x = 0, y = 0, width = 0, height = 0;
    [[nodiscard]] constexpr float xMin() const { return x; }
    [[nodiscard]] constexpr float yMin() const { return y; }
    [[nodiscard]] constexpr float xMax() const { return x + width; }
    [[nodiscard]] constexpr float yMax() const { return y + height; }
    [[nodiscard]] constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    [[nodiscard]] constexpr Vec2 size() const { return {width, height}; }
    // Half-open: the left and bottom edges are inside, the right and top edges are not.
    [[nodiscard]] constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Scales first, then rotates, then translates. Positive angles turn counter-clockwise with y
    // up: t = (10, 0), 90 degrees and s = (2, 1) take (1, 0) to (2, 0), then (0, 2), then (10, 2),
    // up to rounding.
    [[nodiscard]] static Affine TRS(Vec2 t, float rotDegrees, Vec2 s) {
        if (rotDegrees == 0.0f) return {s.x, 0, 0, s.y, t.x, t.y};  // the common case, without trigonometry
        float r = rotDegrees * 3.14159265358979f / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
    [[nodiscard]] constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out tx and ty, for directions and offsets, which must not change when the origin
    // moves.
    [[nodiscard]] constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right-hand transform acts first: (A * B).Apply(p) equals A.Apply(B.Apply(p)) up to
    // rounding, so swapping the operands changes the result.
    [[nodiscard]] constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    [[nodiscard]] Affine Inverse() const {
        float det = a * d - b * c;
        // A collapsed transform, such as one with a zero scale, has no inverse; the all-zero
        // result sends every point to the origin and avoids dividing by zero.
        if (std::fabs(det) < 1e-20f) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
        // The translation is undone through the inverted linear part, so r.a to r.d must be set
        // first. For scale 2 and tx = 10, r.a is 0.5 and r.tx is -5, which takes 12 back to 1.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
};

// Expects lo <= hi. A NaN fails both comparisons and is returned as it is.
[[nodiscard]] inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
[[nodiscard]] inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
[[nodiscard]] inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace sk

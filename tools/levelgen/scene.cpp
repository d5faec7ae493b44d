/*
 * Paints a room or outdoor scene onto two canvases, one behind and one in front of the items
 * placed between them, and records where things can stand, hang or lie. PaintScene makes the
 * canvases, runs one scene function through a Painter and picks the colour grade. Scene functions
 * build the picture from furniture helpers, back to front, since later shapes cover earlier ones.
 * A helper that switches to the front canvas switches back before returning, because the next
 * helper expects the back one. One random source is shared, so adding or dropping a draw changes
 * what is painted after it.
 */
#include "scene.h"

#include <array>

namespace levelgen {

// The switch has no default, so a compiler can warn when a new kind is added without a name here.
// A value outside the enum falls through to "?". The returned text is a string literal, so the
// caller must not free it.
const char* SupportKindName(Support::Kind k) {
    switch (k) {
    case Support::Kind::Surface: return "surface";
    case Support::Kind::Hook: return "hook";
    case Support::Kind::Ground: return "ground";
    }
    return "?";
}

// Grades one colour with straight, not premultiplied, channels. x and y are positions in the whole
// picture, because they are divided by the grade's own width and height; both must be set before
// this runs. Alpha passes through unchanged.
Rgba Grade::Apply(Rgba c, float x, float y) const {
    // The weights add up to 1, so a grey keeps its value when desaturated. Pure red has lum 0.3;
    // with desaturate 0.2 it becomes 0.86, 0.06, 0.06. lum is taken before the channels change,
    // and the shadow lift below uses the same value.
    const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    c.r += (lum - c.r) * desaturate;
    c.g += (lum - c.g) * desaturate;
    c.b += (lum - c.b) * desaturate;
    // Light falls from one side and from above; corners sink into shadow.
    const float u = x / float(width), v = y / float(height);
    // 1 in the column where the light stands, falling in a straight line with distance: lightX 0.2
    // at the right edge (u = 1) gives 0.2.
    const float side = 1.0f - std::fabs(u - lightX);
    const float du = u - 0.5f, dv = v - 0.5f;
    // Brightness from side light, height and vignette. With lightX 0.5 the centre gives (0.86 +
    // 0.2 + 0.03) * 1 = 1.09. The top left corner gives (0.86 + 0.1 + 0.06) * 0.7 = 0.714, since
    // du and dv squared add up to 0.5 there.
    const float k = (0.86f + 0.2f * side + 0.06f * (1 - v)) * (1.0f - 0.3f * (du * du + dv * dv) * 2);
    // Dark colours take on the shadow tint and light ones don't: black gets 0.08 of the shadow
    // colour added, white gets nothing.
    const float lift = 0.08f * (1 - lum);
    // The clamp is needed because k can pass 1, so a bright channel would otherwise leave the 0 to
    // 1 range.
    auto ch = [&](float v0, float l, float s) { return std::clamp(v0 * l * k + s * lift, 0.0f, 1.0f); };
    return {ch(c.r, light.r, shadow.r), ch(c.g, light.g, shadow.g), ch(c.b, light.b, shadow.b), c.a};
}

// Grades a canvas in place. ox and oy say where its top left pixel lies in the picture, so that a
// small canvas gets the light of the spot it will occupy. Running it twice grades twice.
void Grade::ApplyTo(Canvas& c, float ox, float oy) const {
    auto& d = c.Data();
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // Pixels are stored row by row, four floats each. The cast makes the index arithmetic
            // run in size_t instead of int.
            float* q = &d[(size_t(y) * c.Width() + x) * 4];
            // Fully transparent pixels have no colour to grade, and the division by alpha below
            // would divide by zero.
            if (q[3] <= 0) continue;
            // The canvas holds colours multiplied by alpha, while Apply wants them straight: a
            // stored 0.4 at alpha 0.5 is passed as 0.8 and multiplied by 0.5 again afterwards. The
            // added 0.5 samples the centre of the pixel.
            const Rgba s = Apply({q[0] / q[3], q[1] / q[3], q[2] / q[3], q[3]}, ox + x + 0.5f, oy + y + 0.5f);
            q[0] = s.r * q[3];
            q[1] = s.g * q[3];
            q[2] = s.b * q[3];
        }
}

namespace {

constexpr float kPi = 3.14159265f;
// Shared outline colour. Its alpha of 0.85 lets a little of what lies underneath show through the
// line.
const Rgba kInk = Hex(0x3B2A20, 0.85f);

// Drawing front end for the scene functions. The drawing methods go to whichever canvas is
// selected, while Surface, Block and Ground only append records to the scene, whatever canvas is
// selected. It holds references and a pointer into the Scene, so the Scene and the Rng must
// outlive it and the Scene must stay where it is.
class Painter {
public:
    // Starts on the back canvas. W and H are read from that canvas, so it needs its final size
    // before a scene function runs.
    Painter(Scene& s, Rng& rng) : s_(s), rng_(rng), c_(&s.back) {}
    Rng& R() { return rng_; }
    Scene& S() { return s_; }
    float W() const { return float(s_.back.Width()); }
    float H() const { return float(s_.back.Height()); }
    void ToFront() { c_ = &s_.front; }
    void ToBack() { c_ = &s_.back; }

    // Corners are given as left, top, right, bottom, with y growing downwards; r is the corner
    // radius. Outline and shadow are off unless asked for, which suits flat details such as
    // stripes and board joints.
    void Box(float x0, float y0, float x1, float y1, float r, Paint p, Rgba outline = {0, 0, 0, 0}, float ow = 0, float shadow = 0) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = ow;
        st.shadowAlpha = shadow;
        st.shadowBlur = 14;
        st.shadowDy = 8;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
        c_->DrawShape(x0, y0, x1, y1, [=](float x, float y) { return SdRoundRect(x, y, cx, cy, hw, hh, r); }, st);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Paint p, Rgba outline = {0, 0, 0, 0}, float ow = 0, float shadow = 0) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = ow;
        st.shadowAlpha = shadow;
        st.shadowBlur = 12;
        c_->DrawShape(cx - rx, cy - ry, cx + rx, cy + ry, [=](float x, float y) { return SdEllipse(x, y, cx, cy, rx, ry); }, st);
    }
    // An ellipse turned by rotDeg, with rx measured along the direction (cos, sin) of that angle.
    // At 90 degrees the local x is dy, so rx runs vertically.
    void Leaf(float cx, float cy, float rx, float ry, float rotDeg, Paint p, Rgba outline) {
        Style st;
        st.fill = p;
        st.outline = outline;
        st.outlineWidth = 2.5f;
        // e is the longer radius. A turned ellipse never reaches further than that from its
        // centre, so a square of half size e holds it at any angle.
        const float a = rotDeg * kPi / 180, ca = std::cos(a), sa = std::sin(a), e = std::max(rx, ry);
        c_->DrawShape(cx - e, cy - e, cx + e, cy + e,
                      [=](float x, float y) {
                          const float dx = x - cx, dy = y - cy;
                          // Turns the sample point back into the leaf's own axes, so the plain
                          // ellipse distance can be used around the origin.
                          return SdEllipse(ca * dx + sa * dy, -sa * dx + ca * dy, 0, 0, rx, ry);
                      },
                      st);
    }
    // pts holds x, y pairs, so its length must be even. The loop finds the bounding box that
    // DrawShape gets along with the distance function.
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
        // The points are captured by reference to avoid copying the vector. The function may
        // therefore be used only during this call, as callers pass temporary lists.
        c_->DrawShape(x0, y0, x1, y1, [&pts](float x, float y) { return SdPolygon(x, y, pts); }, st);
    }
    void Line(float ax, float ay, float bx, float by, float r, Rgba col) {
        Style st;
        st.fill = Solid(col);
        // A capsule has round ends that reach r past both end points, so the box grows by r on
        // each side. The min and max let the end points come in either order.
        c_->DrawShape(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
                      [=](float x, float y) { return SdCapsule(x, y, ax, ay, bx, by, r); }, st);
    }

    // Records a level strip where things can stand. Strips of 60 pixels or less are silently
    // dropped, so callers can pass whatever gap is left over, as Bookcase does. Helpers usually
    // pass a y slightly below the drawn top edge, so that an item overlaps the board and shows no
    // gap.
    void Surface(float x0, float x1, float y, float depth, const char* name) {
        if (x1 - x0 > 60) s_.supports.push_back({Support::Kind::Surface, x0, x1, y, y, depth, name});
    }
    // Records a rectangle taken up by something solid, such as a cabinet body or a table cloth. It
    // draws nothing; the caller paints the object itself.
    void Block(float x0, float y0, float x1, float y1) { s_.blocks.push_back({x0, y0, x1, y1}); }
    // Unlike Surface, this support has a height: things can lie anywhere from y0 to y1, as on a
    // floor seen from above. There is no minimum width here.
    void Ground(float x0, float x1, float y0, float y1, float depth, const char* name) {
        s_.supports.push_back({Support::Kind::Ground, x0, x1, y0, y1, depth, name});
    }
    // A peg drawn on the wall; something can hang from it.
    void Hook(float x, float y, float depth, Rgba metal = Hex(0x8A7A6A)) {
        // The highlight centre lies up and to the left of the knob, which makes the flat disc look
        // round.
        Ellipse(x, y - 6, 9, 9, Radial(Shade(metal, 1.4f), metal, x - 3, y - 9, 10), kInk, 2, 0.25f);
        Line(x, y - 4, x, y + 8, 3.5f, Shade(metal, 0.8f));
        // Pushed directly, not through Surface, because a hook has zero width and would be dropped
        // there. The support point y + 4 lies on the stem, which runs from y - 4 to y + 8.
        s_.supports.push_back({Support::Kind::Hook, x, x, y + 4, y + 4, depth, "hook"});
    }

private:
    Scene& s_;
    Rng& rng_;
    // Points at the scene's back or front canvas, never at one owned here.
    Canvas* c_;
};

// Replaces the alpha instead of scaling it, so a colour that was already translucent ends up with
// exactly a.
Rgba Alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// ---- Shared furniture -------------------------------------------------------

void WallPaper(Painter& p, Rgba top, Rgba bottom, Rgba pattern, float floorY, int style) {
    // Fills the wall down to floorY and lays one pattern over it; a style outside 0 to 3 means
    // bricks. Only planks and bricks draw random numbers, so changing a room's style can also
    // change the furniture that follows. Patterns may run a little past floorY, which Floor then
    // paints over.
    const float W = p.W();
    p.Box(0, 0, W, floorY, 0, Vertical(top, bottom, 0, floorY));
    auto& r = p.R();
    if (style == 0) {  // stripes
        for (float x = 0; x < W; x += 90) p.Box(x, 0, x + 38, floorY, 0, Solid(Alpha(pattern, 0.35f)));
    } else if (style == 1) {  // dots
        // Dots sit in staggered rows: y = 60, 170, 280 give row numbers 0, 1, 2, so x starts at
        // 30, 85, 30.
        for (float y = 60; y < floorY - 40; y += 110)
            for (float x = (int(y / 110) % 2) * 55.0f + 30; x < W; x += 110) p.Ellipse(x, y, 10, 10, Solid(Alpha(pattern, 0.5f)));
    } else if (style == 2) {  // planks
        for (float x = r.Range(0, 60); x < W; x += r.Range(110, 170)) p.Box(x, 0, x + 5, floorY, 0, Solid({0, 0, 0, 0.16f}));
    } else if (style == 3) {  // tiles
        for (float y = 0; y < floorY; y += 70) p.Box(0, y, W, y + 4, 0, Solid(Alpha(pattern, 0.8f)));
        for (float y = 0; y < floorY; y += 70)
            for (float x = (int(y / 70) % 2) * 35.0f; x < W; x += 70) p.Box(x, y, x + 4, y + 70, 0, Solid(Alpha(pattern, 0.8f)));
    } else {  // bricks
        // Each brick fills 114 by 48 of a 120 by 54 cell, which leaves 6 pixels of wall showing as
        // mortar. Even rows start at -60, so their joints fall in the middle of the bricks above
        // and below, and the left edge has no hole.
        for (float y = 0; y < floorY; y += 54)
            for (float x = (int(y / 54) % 2) * 60.0f - 60; x < W; x += 120)
                p.Box(x + 3, y + 3, x + 117, y + 51, 6, Solid(Alpha(Shade(pattern, r.Range(0.85f, 1.1f)), 0.7f)));
    }
}

// Paints the floor from floorY to the bottom edge. It must come after the wall, whose pattern can
// reach over the line, and before any furniture that stands on it.
void Floor(Painter& p, Rgba a, Rgba b, float floorY, bool tiles) {
    const float W = p.W(), H = p.H();
    p.Box(0, floorY, W, H, 0, Vertical(a, Shade(b, 0.8f), floorY, H));
    if (tiles) {
        // Only the dark half of the checkerboard is drawn: 110 pixel squares at steps of 220,
        // shifted by 110 on odd rows. The gradient shows through as the light half.
        for (float y = floorY; y < H; y += 110)
            for (float x = (int((y - floorY) / 110) % 2) * 110.0f; x < W; x += 220) p.Box(x, y, x + 110, y + 110, 0, Solid({0, 0, 0, 0.09f}));
    } else {
        // The gap between boards grows towards the viewer, which gives some perspective: lines
        // fall at 60, then 123, then about 189 pixels below floorY. The loop body adds end joints
        // at random places in the board above each line.
        for (float y = floorY + 60; y < H; y += 60 + (y - floorY) * 0.05f) {
            p.Box(0, y, W, y + 4, 0, Solid({0, 0, 0, 0.16f}));
            for (float x = p.R().Range(0, 300); x < W; x += p.R().Range(260, 480)) p.Box(x, y - 58, x + 4, y, 0, Solid({0, 0, 0, 0.12f}));
        }
    }
    // A soft shadow where the floor meets the wall. It comes last so that it darkens the boards or
    // tiles too.
    p.Box(0, floorY, W, floorY + 50, 0, Vertical({0, 0, 0, 0.25f}, {0, 0, 0, 0}, floorY, floorY + 50));
}

// Walls and floor of a room, with the floor line drawn between lo and hi.
struct RoomLook {
    // Scenes fill this struct by position in a braced list, so reordering or inserting a field
    // means changing those lists as well.
    float lo, hi;
    Rgba wallTop, wallBottom, pattern;
    int style;
    Rgba floorA, floorB;
    bool tiles;
};
// Returns the chosen floor line, because scenes place their furniture relative to it. The random
// draw for the line happens before the ones for the wall and the floor.
float Room(Painter& p, const RoomLook& look) {
    const float floorY = p.R().Range(look.lo, look.hi);
    WallPaper(p, look.wallTop, look.wallBottom, look.pattern, floorY, look.style);
    Floor(p, look.floorA, look.floorB, floorY, look.tiles);
    return floorY;
}

// Reaches 4 pixels below the floor line to cover the join of wall and floor. Scenes call it before
// placing furniture, which then stands in front of it.
void Skirting(Painter& p, Rgba wood, float floorY) {
    p.Box(0, floorY - 30, p.W(), floorY + 4, 0, Vertical(Shade(wood, 1.2f), Shade(wood, 0.7f), floorY - 30, floorY + 4));
}

// A window with a view; its sill is a shelf.
void Window(Painter& p, Rgba frame, float x, float y, float w, float h, bool night, float depth) {
    // The frame is painted first as a solid board 20 pixels wider on each side; the sky covers its
    // middle and the bars go on last, over the view. x, y, w and h describe the glass, so frame
    // and sill reach beyond them.
    p.Box(x - 20, y - 20, x + w + 20, y + h + 20, 12, Vertical(Shade(frame, 1.2f), frame, y, y + h), kInk, 4, 0.25f);
    const Rgba skyTop = night ? Hex(0x1D2B64) : Hex(0x6DB7EE), skyBottom = night ? Hex(0x6A5ACD) : Hex(0xD4F0FF);
    p.Box(x, y, x + w, y + h, 6, Vertical(skyTop, skyBottom, y, y + h));
    auto& r = p.R();
    // The night view uses no random numbers, while the day view takes four for its clouds, so this
    // choice also shifts what is drawn afterwards.
    if (night) {
        p.Ellipse(x + w * 0.7f, y + h * 0.3f, 30, 30, Solid(Hex(0xFFF4C2)));
    } else {
        for (int i = 0; i < 2; ++i) {
            const float cx = x + r.Range(40, w - 40), cy = y + r.Range(30, h * 0.5f);
            for (int k = 0; k < 4; ++k) p.Ellipse(cx + (k - 1.5f) * 22, cy + (k % 2) * 7, 28, 20, Solid(Hex(0xFFFFFF, 0.9f)));
        }
        p.Poly({x, y + h * 0.75f, x + w * 0.3f, y + h * 0.6f, x + w * 0.7f, y + h * 0.7f, x + w, y + h * 0.58f, x + w, y + h, x, y + h},
               Solid(Hex(0x7BC46A)));
    }
    p.Box(x + w / 2 - 6, y, x + w / 2 + 6, y + h, 3, Solid(frame), kInk, 2);
    p.Box(x, y + h / 2 - 6, x + w, y + h / 2 + 6, 3, Solid(frame), kInk, 2);
    p.Box(x - 40, y + h + 12, x + w + 40, y + h + 36, 6, Vertical(Shade(frame, 1.25f), Shade(frame, 0.8f), y + h + 12, y + h + 36), kInk, 3, 0.3f);
    // The sill's top edge is at y + h + 12, so the support lies 2 pixels inside it. It ends 10
    // pixels short of the sill on both sides.
    p.Surface(x - 30, x + w + 30, y + h + 14, depth, "window sill");
}

// Curtains: the outer parts hang on the back layer, the inner folds in front.
void Curtains(Painter& p, Rgba fabric, float x, float y, float w, float h) {
    // Takes the same rectangle as Window. The rod goes on the back canvas, and both fabric panels
    // with their folds go on the front one, so they hide the ends of the sill and anything
    // standing there.
    p.Box(x - 80, y - 60, x + w + 80, y - 40, 10, Solid(Hex(0x5A4634)), kInk, 2, 0.3f);
    for (int side = 0; side < 2; ++side) {
        // Each panel is 110 pixels wide and covers 40 pixels of the glass: the left one spans x -
        // 70 to x + 40, the right one mirrors it.
        const float c0 = side == 0 ? x - 70 : x + w - 40, c1 = side == 0 ? x + 40 : x + w + 70;
        p.ToFront();
        p.Box(c0, y - 45, c1, y + h + 80, 24, Vertical(Shade(fabric, 1.1f), Shade(fabric, 0.75f), y, y + h), kInk, 3, 0.25f);
        for (float fx = c0 + 20; fx < c1 - 10; fx += 26) p.Box(fx, y - 35, fx + 6, y + h + 70, 3, Solid({0, 0, 0, 0.13f}));
        p.ToBack();
    }
}

// A board 22 pixels thick with two triangular brackets. The support is 8 pixels shorter at each
// end, so a shelf must be wider than 76 pixels for Surface to keep it.
void Shelf(Painter& p, Rgba wood, float x0, float x1, float y, float depth) {
    p.Box(x0, y, x1, y + 22, 5, Vertical(Shade(wood, 1.2f), Shade(wood, 0.7f), y, y + 22), kInk, 3, 0.3f);
    p.Poly({x0 + 24, y + 22, x0 + 60, y + 22, x0 + 24, y + 70}, Solid(Shade(wood, 0.7f)), kInk, 2);
    p.Poly({x1 - 60, y + 22, x1 - 24, y + 22, x1 - 24, y + 70}, Solid(Shade(wood, 0.7f)), kInk, 2);
    p.Surface(x0 + 8, x1 - 8, y + 2, depth, "shelf");
}

// Book spines standing on a shelf line between x0 and x1; returns where they end.
float Books(Painter& p, float x0, float x1, float baseY, float maxH) {
    // Places books from left to right until fewer than about 20 pixels remain or the next one
    // doesn't fit. When the span is 20 pixels or less it returns x0 and draws no random numbers.
    static const std::array<uint32_t, 8> cols = {0x8E3B46, 0x2F5D62, 0x5E548E, 0xC9A227, 0x3A6EA5, 0x7A4B2A, 0x4F772D, 0xB5651D};
    auto& r = p.R();
    float x = x0;
    while (x < x1 - 20) {
        const float bw = r.Range(20, 38), bh = maxH * r.Range(0.7f, 1.0f);
        if (x + bw > x1) break;
        // The index range 0 to 7 must match the eight colours in the table above.
        const Rgba c = Hex(cols[size_t(r.Int(0, 7))]);
        // The chance is drawn before the room is checked, so one random number is used whether or
        // not the book may lean.
        const bool lean = r.Chance(0.08f) && x + bw + 30 < x1;
        if (lean) {
            // The top edge shifts right by 0.35 of the height and drops to 0.94 of it. The squares
            // of these add up to about 1, so the book keeps its length while tilting some 20
            // degrees.
            p.Poly({x, baseY, x + bw, baseY, x + bw + bh * 0.35f, baseY - bh * 0.94f, x + bh * 0.35f, baseY - bh * 0.94f},
                   Vertical(Shade(c, 1.2f), c, baseY - bh, baseY), kInk, 2);
            x += bw + bh * 0.35f + 2;
            continue;
        }
        p.Box(x, baseY - bh, x + bw, baseY, 3, Vertical(Shade(c, 1.2f), Shade(c, 0.8f), baseY - bh, baseY), kInk, 2);
        p.Box(x + 3, baseY - bh * 0.8f, x + bw - 3, baseY - bh * 0.74f, 1, Solid(Hex(0xF1D27A, 0.8f)));
        p.Box(x + 3, baseY - bh * 0.3f, x + bw - 3, baseY - bh * 0.25f, 1, Solid(Hex(0xF1D27A, 0.8f)));
        x += bw + 1;
    }
    return x;
}

// A bookcase: shelves of spines with gaps where other things stand.
void Bookcase(Painter& p, Rgba wood, float x0, float x1, float top, float bottom, int rows, float depth) {
    // The body goes behind everything and reaches 18 pixels past x0 and x1. rows must be above
    // zero, since the height is divided by it.
    p.Box(x0 - 18, top - 30, x1 + 18, bottom, 8, Vertical(Shade(wood, 1.1f), Shade(wood, 0.7f), top, bottom), kInk, 4, 0.35f);
    // Height of one compartment including its board. With top 140, bottom 1410 and 5 rows it is
    // 250: the board takes the last 14, and books of at most 220 leave 16 pixels free above them.
    const float rh = (bottom - top - 20) / rows;
    auto& r = p.R();
    for (int i = 0; i < rows; ++i) {
        const float ry0 = top + i * rh, base = ry0 + rh - 14;
        p.Box(x0, ry0, x1, base, 2, Solid(Shade(wood, 0.45f)));
        p.Box(x0, base, x1, base + 14, 3, Vertical(Shade(wood, 1.25f), wood, base, base + 14), kInk, 2);
        float x = x0 + r.Range(0, 40);
        // Fills a row with runs of books and gaps in random order. Both branches move x forward,
        // so the loop ends; the last 40 pixels may stay empty.
        while (x < x1 - 40) {
            if (r.Chance(0.55f)) {
                x = Books(p, x, std::min(x1, x + r.Range(90, 240)), base, rh - 30) + 4;
            } else {
                // A gap becomes a place to stand things. Near the right side it is cut at x1 - 6,
                // and if 60 pixels or less remain, Surface drops it and the space just stays
                // empty.
                const float gap = r.Range(150, 260);
                const float g1 = std::min(x1 - 6, x + gap);
                p.Surface(x + 4, g1, base + 1, depth, "bookshelf");
                x = g1 + 2;
            }
        }
    }
}

// Legs first, then the cloth, then the top, so that the board covers the upper ends of both.
// clothCol is only read when cloth is true.
void Table(Painter& p, Rgba wood, float x0, float x1, float topY, float floorY, float depth, bool cloth = false, Rgba clothCol = {}) {
    p.Box(x0 + 26, topY + 16, x0 + 52, floorY, 6, Vertical(wood, Shade(wood, 0.6f), topY, floorY), kInk, 3);
    p.Box(x1 - 52, topY + 16, x1 - 26, floorY, 6, Vertical(wood, Shade(wood, 0.6f), topY, floorY), kInk, 3);
    if (cloth) {
        p.Poly({x0 - 10, topY, x1 + 10, topY, x1 + 30, topY + 140, x0 - 30, topY + 140}, Vertical(Shade(clothCol, 1.15f), Shade(clothCol, 0.8f), topY, topY + 140), kInk, 3, 0.3f);
        for (float x = x0 + 30; x < x1; x += 60) p.Box(x, topY + 30, x + 5, topY + 138, 2, Solid({0, 0, 0, 0.1f}));
        // The cloth flares out to 30 pixels past the table on both sides, and the blocked
        // rectangle takes that full width. A table without a cloth blocks nothing, as one can see
        // between its legs.
        p.Block(x0 - 30, topY, x1 + 30, topY + 140);
    }
    p.Box(x0, topY, x1, topY + 28, 8, Vertical(Shade(wood, 1.25f), wood, topY, topY + 28), kInk, 4, 0.35f);
    p.Surface(x0 + 12, x1 - 12, topY + 2, depth, "table");
}

void Cabinet(Painter& p, Rgba body, Rgba wood, float x0, float x1, float topY, float floorY, int doors, float depth) {
    p.Box(x0, topY, x1, floorY, 10, Vertical(Shade(body, 1.12f), Shade(body, 0.8f), topY, floorY), kInk, 4, 0.35f);
    // Doors share the width left after a 12 pixel margin on both sides, so doors must be above
    // zero.
    const float dw = (x1 - x0 - 24) / doors;
    for (int i = 0; i < doors; ++i) {
        const float dx = x0 + 12 + i * dw;
        p.Box(dx + 4, topY + 40, dx + dw - 4, floorY - 14, 8, Vertical(Shade(body, 1.2f), body, topY, floorY), kInk, 2);
        // Knobs sit on the right of even doors and on the left of odd ones, so doors 0 and 1 open
        // from the middle like a pair.
        p.Ellipse(dx + (i % 2 ? 22 : dw - 22), topY + (floorY - topY) * 0.45f, 9, 9, Radial(Hex(0xFFF3B0), Hex(0xC9A227), dx, topY, 30), kInk, 2);
    }
    p.Box(x0 - 10, topY - 6, x1 + 10, topY + 22, 6, Vertical(Shade(wood, 1.25f), wood, topY, topY + 22), kInk, 3, 0.3f);
    // The support lies 2 pixels below the upper edge of the worktop, and 4 pixels above the
    // blocked body, so it stays outside that rectangle.
    p.Surface(x0, x1, topY - 4, depth, "cabinet top");
    p.Block(x0, topY, x1, floorY);
}

// With front set, the crate is only scenery that hides what is behind it: it records neither
// support nor block, and depth is unused. Otherwise things can stand on its lid.
void Crate(Painter& p, Rgba wood, float x0, float topY, float w, float h, float depth, bool front = false) {
    if (front) p.ToFront();
    p.Box(x0, topY, x0 + w, topY + h, 6, Vertical(Shade(wood, 1.15f), Shade(wood, 0.65f), topY, topY + h), kInk, 4, 0.35f);
    for (int i = 1; i < 3; ++i) p.Box(x0 + 8, topY + i * h / 3 - 3, x0 + w - 8, topY + i * h / 3 + 3, 2, Solid({0, 0, 0, 0.25f}));
    p.Line(x0 + 12, topY + 12, x0 + w - 12, topY + h - 12, 4, Alpha(Shade(wood, 0.6f), 0.6f));
    if (front) {
        p.ToBack();
    } else {
        p.Surface(x0 + 6, x0 + w - 6, topY + 2, depth, "crate");
        p.Block(x0, topY, x0 + w, topY + h);
    }
}

void Frame(Painter& p, float x, float y, float w, float h, Rgba scene) {
    // A wall picture: a gold border 16 pixels wide, a sky, and a two-peaked hill in the given
    // scene colour. It records nothing.
    p.Box(x, y, x + w, y + h, 8, Solid(Hex(0xB8923E)), kInk, 4, 0.3f);
    p.Box(x + 16, y + 16, x + w - 16, y + h - 16, 3, Vertical(Hex(0xA9D6F5), Hex(0xEAF6FF), y, y + h));
    p.Poly({x + 16, y + h - 16, x + w * 0.4f, y + h * 0.45f, x + w * 0.65f, y + h * 0.7f, x + w * 0.8f, y + h * 0.5f, x + w - 16, y + h - 16},
           Solid(scene));
}

// A potted plant; in front of the items when `front`.
void Plant(Painter& p, float x, float baseY, float s, bool front, Rgba pot = Hex(0xC8674A)) {
    auto& r = p.R();
    if (front) p.ToFront();
    const Rgba leafA = Hex(0x66B85A), leafB = Hex(0x2E7D4F), ink = Hex(0x1F4D2E, 0.8f);
    // Eleven leaves fan out from -160 to -20 degrees in steps of 14, with a little jitter. Sines
    // are negative there and y grows downwards, so they are placed above the fan's origin in the
    // pot.
    for (int i = 0; i < 11; ++i) {
        const float a = -160 + i * 14 + r.Range(-6, 6), len = s * r.Range(0.7f, 1.15f);
        const float lx = x + std::cos(a * kPi / 180) * len * 0.55f, ly = baseY - s * 0.5f + std::sin(a * kPi / 180) * len * 0.55f;
        p.Leaf(lx, ly, len * 0.44f, len * 0.13f, -a, Vertical(leafA, leafB, ly - len * 0.2f, ly + len * 0.2f), ink);
    }
    // The pot comes after the leaves so that it hides where they start. Its base stands exactly on
    // baseY, which can be a shelf line or a point below the picture.
    p.Poly({x - s * 0.36f, baseY - s * 0.48f, x + s * 0.36f, baseY - s * 0.48f, x + s * 0.26f, baseY, x - s * 0.26f, baseY},
           Vertical(Shade(pot, 1.1f), Shade(pot, 0.7f), baseY - s * 0.5f, baseY), kInk, 3, 0.3f);
    if (front) p.ToBack();
}

// Big leaves reaching in from the bottom edge, in front of everything.
void Fronds(Painter& p, float x, float s, Rgba a = Hex(0x5DAA4F), Rgba b = Hex(0x2A6B3C)) {
    auto& r = p.R();
    p.ToFront();
    const float H = p.H();
    // Seven leaves from -150 to -30 degrees, centred half a length away from a point on the bottom
    // edge, so their lower ends start at the border of the picture.
    for (int i = 0; i < 7; ++i) {
        const float ang = -150 + i * 20 + r.Range(-8, 8), len = s * r.Range(0.8f, 1.2f);
        const float lx = x + std::cos(ang * kPi / 180) * len * 0.5f, ly = H + std::sin(ang * kPi / 180) * len * 0.5f;
        p.Leaf(lx, ly, len * 0.5f, len * 0.12f, -ang, Vertical(a, b, ly - len * 0.3f, ly + len * 0.3f), Hex(0x1F4D2E, 0.8f));
    }
    p.ToBack();
}

void HookRail(Painter& p, Rgba wood, float x0, float x1, float y, float step, float depth) {
    p.Box(x0, y - 16, x1, y + 10, 5, Vertical(Shade(wood, 1.2f), Shade(wood, 0.7f), y - 16, y + 10), kInk, 3, 0.3f);
    // Hooks start half a step in and stop 20 pixels before the end. A rail from 620 to 1100 with
    // step 150 gets three, at 695, 845 and 995. step must be above zero or the loop never ends.
    // The supports end up at y + 8, as Hook adds another 4.
    for (float x = x0 + step / 2; x < x1 - 20; x += step) p.Hook(x, y + 4, depth);
}

void Rug(Painter& p, Rgba a, Rgba b, float cx, float cy, float rx) {
    // Three ellipses of shrinking size, far wider than high, so that the rug seems to lie flat on
    // the floor.
    p.Ellipse(cx, cy, rx, rx * 0.18f, Solid(Shade(a, 0.9f)), kInk, 4);
    p.Ellipse(cx, cy, rx * 0.8f, rx * 0.14f, Solid(b));
    p.Ellipse(cx, cy, rx * 0.55f, rx * 0.09f, Solid(Shade(a, 1.2f)));
}

// Paints only down to the horizon; the scene must fill what is below. The sun stays 300 pixels
// away from both sides, so the picture has to be wider than 600.
void Sky(Painter& p, float horizon, bool sunset) {
    const float W = p.W();
    p.Box(0, 0, W, horizon, 0, Vertical(sunset ? Hex(0xF59A7B) : Hex(0x58A9E8), sunset ? Hex(0xFFE0A3) : Hex(0xD2ECFF), 0, horizon));
    auto& r = p.R();
    const float sx = r.Range(300, W - 300);
    // The wide glow fades to zero alpha and goes under the solid disc drawn next.
    p.Ellipse(sx, 200, 220, 220, Radial(Hex(0xFFF6C8, 0.6f), Hex(0xFFF6C8, 0), sx, 200, 220));
    p.Ellipse(sx, 200, 70, 70, Radial(Hex(0xFFFDE8), Hex(0xFFD45C), sx - 20, 180, 80));
    for (int i = 0; i < 5; ++i) {
        // Clouds keep to the upper part of the sky: with a horizon at 700 their centres lie
        // between 80 and 315.
        const float cx = r.Range(100, W - 100), cy = r.Range(80, horizon * 0.45f);
        for (int k = 0; k < 5; ++k) p.Ellipse(cx + (k - 2) * 40, cy + (k % 2) * 12, 54, 34, Solid(Hex(0xFFFFFF, 0.85f)));
    }
}

void Tree(Painter& p, float x, float baseY, float s) {
    // The trunk narrows upwards and is painted first, so the eight overlapping crown discs hide
    // its top. Sizes are shares of s, so a tree scales as a whole.
    p.Poly({x - s * 0.08f, baseY, x + s * 0.08f, baseY, x + s * 0.05f, baseY - s * 0.9f, x - s * 0.05f, baseY - s * 0.9f},
           Vertical(Hex(0x8B5A3C), Hex(0x5E3B26), baseY - s, baseY), kInk, 4, 0.25f);
    auto& r = p.R();
    for (int i = 0; i < 8; ++i) {
        const float cx = x + r.Range(-s * 0.4f, s * 0.4f), cy = baseY - s * r.Range(0.9f, 1.35f), rr = s * r.Range(0.22f, 0.32f);
        p.Ellipse(cx, cy, rr, rr, Radial(Hex(0x7CBF56), Hex(0x3C7F3E), cx - rr * 0.3f, cy - rr * 0.4f, rr * 1.3f), Hex(0x25532A, 0.8f), 3);
    }
}

void Bush(Painter& p, float x, float baseY, float s, bool front) {
    if (front) p.ToFront();
    auto& r = p.R();
    // Nine discs with centres from baseY up to about half of s. Passing a baseY below the picture
    // cuts the lower ones off at the edge and gives a bush that grows in from the border.
    for (int i = 0; i < 9; ++i) {
        const float cx = x + r.Range(-s * 0.6f, s * 0.6f), cy = baseY - r.Range(0, s * 0.55f), rr = s * r.Range(0.25f, 0.38f);
        p.Ellipse(cx, cy, rr, rr * 0.85f, Radial(Hex(0x86C75E), Hex(0x356F38), cx - rr * 0.3f, cy - rr * 0.4f, rr * 1.3f), Hex(0x25532A, 0.8f), 3);
    }
    if (front) p.ToBack();
}

void Flowers(Painter& p, float x0, float x1, float y, int n) {
    // Paints on whichever canvas is selected; Garden uses it on both. The stem goes first, then
    // the petals, then the centre on top.
    auto& r = p.R();
    static const std::array<uint32_t, 5> cols = {0xE86A92, 0xF2C14E, 0xA888D8, 0xF08A4B, 0xFFFFFF};
    for (int i = 0; i < n; ++i) {
        const float x = r.Range(x0, x1), yy = y + r.Range(-25, 25), s = r.Range(10, 18);
        p.Line(x, yy, x, yy + 50, 2.5f, Hex(0x3E8E41));
        const Rgba c = Hex(cols[size_t(r.Int(0, 4))]);
        // 1.2566 is a fifth of a full turn in radians, so the five petals are evenly spaced.
        for (int k = 0; k < 5; ++k) p.Ellipse(x + std::cos(k * 1.2566f) * s * 0.7f, yy + std::sin(k * 1.2566f) * s * 0.7f, s * 0.55f, s * 0.55f, Solid(c), kInk, 1.5f);
        p.Ellipse(x, yy, s * 0.4f, s * 0.4f, Solid(Hex(0xFFE066)));
    }
}

// Walks x from a start across the picture in bays of random width, calling bay(x0, x1, index).
template <class F>
void Bays(Painter& p, float start, float end, float minW, float maxW, F&& bay) {
    // The loop condition leaves more than minW before end, so a bay cut short by the min is still
    // at least minW wide. For an end of 1000 and minW 420, a bay at 500 may be cut to 500, and no
    // bay starts at 580 or later.
    float x = start;
    int i = 0;
    while (x < end - minW) {
        const float w = std::min(p.R().Range(minW, maxW), end - x);
        // The callback may draw random numbers of its own, so what one bay paints also decides the
        // width of the bays after it.
        bay(x, x + w, i++);
        x += w + p.R().Range(30, 80);
    }
}

// ---- Scene kinds ------------------------------------------------------------

void LivingRoom(Painter& p) {
    auto& r = p.R();
    // The wallpaper style is drawn while the braced list is built, and so before Room draws the
    // floor line.
    const float W = p.W(), H = p.H(), floorY = Room(p, {1220, 1300, Hex(0xF3DEC0), Hex(0xE3C49A), Hex(0xD8B283), r.Int(0, 1), Hex(0xB9774A), Hex(0x8F5A36), false});
    const Rgba wood = Hex(0x9C6137), fabric = Hex(0x5B8DB8), accent = Hex(0xE07A5F);
    Skirting(p, wood, floorY);
    // Fireplace with a mantel in the middle.
    const float fx = W * r.Range(0.42f, 0.5f), fw = 560;
    // The chimney breast, its dark opening and the flames go on in that order. The mantel board
    // then covers the upper edge and carries the support.
    p.Box(fx, floorY - 460, fx + fw, floorY, 8, Vertical(Hex(0xC9B8A4), Hex(0x9C8B78), floorY - 460, floorY), kInk, 4, 0.35f);
    p.Box(fx + 110, floorY - 300, fx + fw - 110, floorY, 60, Solid(Hex(0x2B211C)), kInk, 3);
    for (int k = 0; k < 5; ++k) p.Ellipse(fx + fw / 2 + (k - 2) * 40, floorY - 60 - (k % 2) * 30, 30, 60, Radial(Hex(0xFFE08A), Hex(0xE2562C, 0.2f), fx + fw / 2, floorY - 60, 90));
    p.Box(fx - 50, floorY - 490, fx + fw + 50, floorY - 456, 6, Vertical(Shade(wood, 1.3f), wood, floorY - 490, floorY - 456), kInk, 3, 0.35f);
    p.Surface(fx - 40, fx + fw + 40, floorY - 488, 0.85f, "mantel");
    Frame(p, fx + 120, floorY - 860, fw - 240, 290, Hex(0x6C9BD2));
    // Window with curtains on the left, bookcase on the right.
    const float wx = r.Range(160, 320);
    Window(p, Hex(0xF2EDE4), wx, 260, 520, 480, r.Chance(0.25f), 0.85f);
    Curtains(p, fabric, wx, 260, 520, 480);
    // The bookcase starts 180 pixels right of the fireplace and is kept 120 pixels off the right
    // border. With the fireplace at half the width, this leaves it some room only if W is above
    // 1720.
    Bookcase(p, wood, fx + fw + 180, std::min(W - 120, fx + fw + 180 + r.Range(520, 700)), 260, floorY - 10, 4, 0.85f);
    // At 940 the shelf hangs clear of the curtains, which end at 260 + 480 + 80 = 820.
    Shelf(p, wood, wx - 40, wx + 560, 940, 0.88f);
    // Sofa and a low table in front.
    const float sx = r.Range(60, 160), sw = 900;
    p.Box(sx + 30, floorY - 200, sx + sw - 30, floorY + 70, 50, Vertical(Shade(fabric, 1.2f), fabric, floorY - 200, floorY + 70), kInk, 4, 0.35f);
    p.Box(sx + 40, floorY + 40, sx + sw - 40, floorY + 210, 30, Vertical(Shade(fabric, 1.1f), Shade(fabric, 0.85f), floorY + 40, floorY + 210), kInk, 4);
    // The support starts 120 pixels in, past the arms, which are 100 wide, so a thing on the seat
    // isn't hidden unless it reaches out over the strip.
    p.Surface(sx + 120, sx + sw - 120, floorY + 44, 0.95f, "sofa seat");
    p.Box(sx + 130, floorY - 120, sx + 380, floorY + 30, 34, Solid(Shade(accent, 1.1f)), kInk, 3);
    // The arms go in front while the back and seat stay behind, so an item on the seat appears to
    // sit between them.
    p.ToFront();
    p.Box(sx, floorY - 20, sx + 100, floorY + 250, 40, Vertical(Shade(fabric, 1.15f), Shade(fabric, 0.8f), floorY, floorY + 250), kInk, 4, 0.3f);
    p.Box(sx + sw - 100, floorY - 20, sx + sw, floorY + 250, 40, Vertical(Shade(fabric, 1.15f), Shade(fabric, 0.8f), floorY, floorY + 250), kInk, 4, 0.3f);
    p.ToBack();
    Rug(p, accent, Hex(0x2A9D8F), W * 0.55f, H - 260, 640);
    Table(p, wood, fx + 40, fx + fw - 40, H - 430, H - 250, 1.0f);
    // The floor starts 10 pixels below the sofa arms, which end at floorY + 250.
    p.Ground(40, W - 40, floorY + 260, H - 40, 1.0f, "floor");
    Plant(p, W - r.Range(120, 200), H - 30, r.Range(260, 330), true);
    Fronds(p, r.Range(40, 200), 380);
}

void Kitchen(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1470, 1510, Hex(0xFFF8EC), Hex(0xF4E7D0), Hex(0xD9CDB8), 3, Hex(0xE8E2D6), Hex(0xB9B1A3), true});
    // One draw picks the cupboard colour, used for the wall units and the counter alike.
    const Rgba body = Hex(r.Chance(0.5f) ? 0x8FB9A8 : 0xE9D8A6), wood = Hex(0xC08552);
    // Wall cupboards with open shelves between them.
    Bays(p, 60, W - 60, 420, 620, [&](float x0, float x1, int i) {
        // Bays repeat in threes: a cupboard with a shelf below, a window, then a shelf alone. The
        // window bay returns early and gets no shelf.
        if (i % 3 == 1) {
            Window(p, Hex(0xFFFFFF), x0 + 60, 240, x1 - x0 - 120, 400, false, 0.85f);
            return;
        }
        if (i % 3 == 0) {
            p.Box(x0, 160, x1, 520, 10, Vertical(Shade(body, 1.1f), Shade(body, 0.8f), 160, 520), kInk, 4, 0.35f);
            p.Box(x0 + 16, 176, (x0 + x1) / 2 - 6, 504, 8, Vertical(Shade(body, 1.2f), body, 160, 520), kInk, 2);
            p.Box((x0 + x1) / 2 + 6, 176, x1 - 16, 504, 8, Vertical(Shade(body, 1.2f), body, 160, 520), kInk, 2);
            // Things stand on top of the cupboard, whose upper edge is at 160.
            p.Surface(x0 + 10, x1 - 10, 158, 0.75f, "cupboard top");
        }
        Shelf(p, wood, x0, x1, 720, 0.85f);
    });
    // Hanging rail over the counter.
    HookRail(p, Hex(0x8A8A8A), W * 0.08f, W * 0.92f, 900, r.Range(170, 220), 0.9f);
    // Counter along the wall with a stove.
    const float top = floorY - 330;
    // The number of doors follows the width: W = 2600 gives 10 doors of about 250 pixels. The
    // whole counter counts as one support and one block.
    Cabinet(p, body, Hex(0xD9CBB5), 40, W - 40, top, floorY + 40, int(W / 260), 0.95f);
    const float sx = W * r.Range(0.3f, 0.6f);
    // The stove is painted over the counter and its top edge lies at top - 4, the same line as the
    // cabinet's support. That support therefore runs on across the stove.
    p.Box(sx, top - 4, sx + 420, floorY + 40, 8, Vertical(Hex(0xD8DCE0), Hex(0x9AA3AB), top, floorY), kInk, 4, 0.3f);
    p.Box(sx + 40, top + 80, sx + 380, floorY - 20, 12, Solid(Hex(0x3A3F44)), kInk, 3);
    for (int k = 0; k < 4; ++k) p.Ellipse(sx + 70 + k * 95, top + 40, 16, 16, Solid(Hex(0x2B2B2B)), kInk, 2);
    p.Ground(60, W - 60, floorY + 120, H - 40, 1.05f, "floor");
    Table(p, wood, W * r.Range(0.55f, 0.65f), W * r.Range(0.55f, 0.65f) + 560, H - 360, H - 30, 1.05f, true, Hex(0xE76F51));
    p.ToFront();
    // A tea towel over the counter edge and a stool in front.
    const float tx = r.Range(200, W * 0.3f);
    // The towel starts 10 pixels above the counter line, so it looks folded over the edge, and it
    // hides part of the counter from the front.
    p.Box(tx, top - 10, tx + 150, top + 190, 10, Vertical(Hex(0xF2F2F2), Hex(0xCFCFCF), top, top + 190), kInk, 3, 0.25f);
    for (float y = top + 20; y < top + 180; y += 36) p.Box(tx + 6, y, tx + 144, y + 10, 2, Solid(Hex(0xE63946, 0.8f)));
    const float stx = r.Range(W * 0.15f, W * 0.4f);
    p.Box(stx, H - 420, stx + 260, H - 380, 16, Vertical(Shade(wood, 1.2f), wood, H - 420, H - 380), kInk, 4, 0.3f);
    p.Line(stx + 30, H - 390, stx + 10, H, 12, Shade(wood, 0.7f));
    p.Line(stx + 230, H - 390, stx + 250, H, 12, Shade(wood, 0.7f));
    p.ToBack();
    // Supports don't depend on the selected canvas, so this may follow ToBack. The line is 2
    // pixels below the upper edge of the seat.
    p.Surface(stx + 20, stx + 240, H - 418, 1.05f, "stool");
    // The base equals the counter line, floorY - 330, so the pot stands on the counter, on the
    // back canvas.
    Plant(p, W - r.Range(140, 220), floorY - 330, 200, false);
}

void Library(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1360, 1420, Hex(0x5B3F37), Hex(0x432C26), Hex(0x6B4B40), 0, Hex(0x8B5A3C), Hex(0x5E3B26), false});
    const Rgba wood = Hex(r.Chance(0.5f) ? 0x7A4B2A : 0x5E3B26);
    Skirting(p, wood, floorY);
    // Bays are at least 560 wide and the cases are inset by 20 on both sides, so each case has 520
    // pixels or more. Their feet reach 10 pixels below the floor line, over the skirting.
    Bays(p, 50, W - 50, 560, 760, [&](float x0, float x1, int) { Bookcase(p, wood, x0 + 20, x1 - 20, 140, floorY + 10, 5, 0.8f); });
    Rug(p, Hex(0x8E3B46), Hex(0xC9A227), W * 0.5f, H - 240, 760);
    // Reading table with a green lamp, an armchair, a ladder leaning on the shelves.
    const float tx = W * r.Range(0.35f, 0.5f);
    Table(p, Shade(wood, 1.2f), tx, tx + 700, H - 470, H - 200, 1.0f);
    p.Box(tx + 520, H - 620, tx + 540, H - 470, 4, Solid(Hex(0xC9A227)), kInk, 2);
    p.Ellipse(tx + 530, H - 630, 80, 30, Vertical(Hex(0x4F9D69), Hex(0x2D6A4F), H - 660, H - 600), kInk, 3, 0.3f);
    // The lamp's glow comes after the table and the shade, so it tints both, and it fades to
    // nothing at its rim.
    p.Ellipse(tx + 530, H - 500, 240, 200, Radial(Hex(0xFFF1B5, 0.35f), Hex(0xFFF1B5, 0), tx + 530, H - 500, 240));
    p.Ground(60, W - 60, floorY + 140, H - 40, 1.0f, "floor");
    const float lx = r.Range(W * 0.12f, W * 0.3f);
    p.ToFront();
    // The ladder's rails shift 240 pixels to the left on their way from y = 120 to H + 20, which
    // makes the ladder lean.
    p.Line(lx, 120, lx - 240, H + 20, 14, Shade(wood, 1.3f));
    p.Line(lx + 130, 120, lx - 110, H + 20, 14, Shade(wood, 1.3f));
    // t runs along the rails, so a rung meets both of them: at t = 0.5 it starts at lx - 120,
    // halfway down. Steps of 0.11 from 0.08 give nine rungs.
    for (float t = 0.08f; t < 1; t += 0.11f) p.Line(lx - 240 * t, 120 + (H - 100) * t, lx + 130 - 240 * t, 120 + (H - 100) * t, 8, Shade(wood, 1.1f));
    const float ax = W - r.Range(420, 560);
    // The armchair runs past the bottom edge, so it is cut off by the picture and seems to stand
    // close to the viewer.
    p.Box(ax, H - 420, ax + 380, H + 40, 60, Vertical(Hex(0x8E3B46), Hex(0x5C2430), H - 420, H), kInk, 4, 0.35f);
    p.Box(ax - 40, H - 260, ax + 60, H + 40, 40, Solid(Hex(0x7A3340)), kInk, 4);
    p.ToBack();
}

void Workshop(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1380, 1440, Hex(0x9AA5A8), Hex(0x7D888B), Hex(0x8A9598), 4, Hex(0x8E8A84), Hex(0x5F5B56), false});
    const Rgba wood = Hex(0xB07B4A);
    // Pegboards full of hooks, shelves of jars between them.
    Bays(p, 60, W - 60, 520, 760, [&](float x0, float x1, int i) {
        // Even bays get a pegboard, odd ones three shelves at y = 300, 560 and 820.
        if (i % 2 == 0) {
            p.Box(x0, 160, x1, 820, 6, Solid(Hex(0xC9A77C)), kInk, 4, 0.35f);
            for (float y = 190; y < 800; y += 40)
                for (float x = x0 + 24; x < x1 - 10; x += 40) p.Ellipse(x, y, 4, 4, Solid(Hex(0x6B5137, 0.7f)));
            // Real hooks in three rows, at y = 240, 490 and 740, with random spacing. The small
            // dots above are only paint and carry no support.
            for (float y = 240; y < 760; y += 250)
                for (float x = x0 + 80; x < x1 - 50; x += r.Range(150, 190)) p.Hook(x, y, 0.85f);
        } else {
            for (float y = 300; y < 860; y += 260) Shelf(p, wood, x0, x1, y, 0.8f);
        }
    });
    // Long workbench with a vice and drawers.
    const float top = floorY - 240;
    p.Box(60, top, W - 60, top + 40, 6, Vertical(Shade(wood, 1.2f), wood, top, top + 40), kInk, 4, 0.35f);
    for (float x = 90; x < W - 100; x += r.Range(500, 700)) p.Box(x, top + 40, x + 40, floorY + 60, 4, Vertical(wood, Shade(wood, 0.6f), top, floorY), kInk, 3);
    p.Box(W * 0.7f, top + 40, W * 0.7f + 360, top + 200, 6, Vertical(Shade(wood, 1.1f), Shade(wood, 0.7f), top, top + 200), kInk, 3);
    p.Box(W * 0.2f, top - 70, W * 0.2f + 140, top, 6, Solid(Hex(0x4F6D7A)), kInk, 3, 0.3f);
    // The bench support is split in two around the vice, which stands from W * 0.2 to W * 0.2 +
    // 140, with 10 pixels spare on both sides.
    p.Surface(80, W * 0.2f - 10, top + 2, 0.95f, "workbench");
    p.Surface(W * 0.2f + 150, W - 80, top + 2, 0.95f, "workbench");
    p.Ground(60, W - 60, floorY + 140, H - 40, 1.05f, "floor");
    // Sawhorse and planks on the floor, a plank leaning in front.
    const float sx = W * r.Range(0.25f, 0.45f);
    p.Box(sx, H - 380, sx + 520, H - 350, 4, Vertical(Shade(wood, 1.25f), wood, H - 380, H - 350), kInk, 3, 0.3f);
    p.Line(sx + 60, H - 360, sx + 10, H - 40, 10, Shade(wood, 0.8f));
    p.Line(sx + 460, H - 360, sx + 510, H - 40, 10, Shade(wood, 0.8f));
    // Slightly shorter than the beam, so nothing is placed at its very ends.
    p.Surface(sx + 10, sx + 510, H - 378, 1.05f, "sawhorse");
    Crate(p, wood, W - r.Range(460, 560), H - 340, 300, 300, 1.05f);
    p.ToFront();
    const float px = r.Range(60, W * 0.18f);
    // The leaning plank starts below the picture and narrows towards its top, near y = 540,
    // crossing the wall and bench in front of the items there.
    p.Poly({px, H + 10, px + 90, H + 10, px + 340, 560, px + 260, 540}, Vertical(Shade(wood, 1.3f), Shade(wood, 0.85f), 540, H), kInk, 4, 0.3f);
    p.ToBack();
    // Drawn in front, so it adds no support and the depth given here has no effect. Its lower part
    // falls below the picture.
    Crate(p, Hex(0x6B8F71), r.Range(W * 0.5f, W * 0.6f), H - 190, 260, 220, 1.1f, true);
}

void Bedroom(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1240, 1320, Hex(0xE8DFF5), Hex(0xCDBBE8), Hex(0xC2AEE0), 1, Hex(0xA47551), Hex(0x7A5538), false});
    const Rgba wood = Hex(0xC28E5C), quilt = Hex(r.Chance(0.5f) ? 0xB388EB : 0x7FB3D5);
    Skirting(p, wood, floorY);
    const float wx = r.Range(W * 0.55f, W * 0.65f);
    Window(p, Hex(0xFFFFFF), wx, 240, 460, 460, r.Chance(0.4f), 0.85f);
    Curtains(p, Hex(0xF4A6B7), wx, 240, 460, 460);
    // Wardrobe on the left with an open top, shelves above the bed.
    Cabinet(p, Hex(0xD4A373), wood, 60, 560, 380, floorY + 40, 2, 0.8f);
    // The rail hangs to the right of the wardrobe, which ends at 560, and gets three hooks.
    HookRail(p, wood, 620, 1100, 420, 150, 0.85f);
    Shelf(p, wood, 650, 1250, 700, 0.85f);
    // The shelves begin 100 pixels right of the window glass. The min moves them left if needed,
    // so that they are at least 620 pixels wide and always end 80 pixels before the border.
    Shelf(p, wood, std::min(W - 700, wx + 560), W - 80, 520, 0.82f);
    Shelf(p, wood, std::min(W - 700, wx + 560), W - 80, 820, 0.85f);
    // The bed: headboard, quilt, pillows; its top is a place where things lie.
    const float bx = r.Range(700, 900), bw = 1000;
    p.Box(bx, floorY - 380, bx + 60, floorY + 300, 10, Vertical(Shade(wood, 1.2f), wood, floorY - 380, floorY), kInk, 4, 0.3f);
    p.Box(bx + 40, floorY - 120, bx + bw, floorY + 260, 30, Vertical(Shade(quilt, 1.15f), Shade(quilt, 0.8f), floorY - 120, floorY + 260), kInk, 4, 0.35f);
    p.Box(bx + 80, floorY - 190, bx + 330, floorY - 80, 40, Solid(Hex(0xFFFFFF)), kInk, 3);
    for (float x = bx + 120; x < bx + bw; x += 110) p.Box(x, floorY - 110, x + 8, floorY + 250, 3, Solid({0, 0, 0, 0.08f}));
    // The bed is a Ground, not a Surface, so that things can lie at different heights on the
    // quilt. It begins past the pillow, which ends at bx + 330, and stops where the footboard
    // starts, at bx + bw - 40.
    p.Ground(bx + 360, bx + bw - 40, floorY - 110, floorY + 120, 0.95f, "bed");
    // The nightstand is a small cabinet with one door, 60 pixels beyond the bed.
    Cabinet(p, Hex(0xD4A373), wood, bx + bw + 60, bx + bw + 340, floorY - 150, floorY + 60, 1, 0.9f);
    p.Ground(60, W - 60, floorY + 300, H - 40, 1.05f, "floor");
    // The extra chest is added only if it leaves 40 pixels to the nightstand. With bx = 800 that
    // needs W above 2740.
    if (W - 560 > bx + bw + 380) Cabinet(p, Hex(0xD4A373), wood, W - 560, W - 80, floorY - 240, floorY + 60, 3, 0.9f);
    Rug(p, Hex(0xF49D37), Hex(0xFFE8B0), W * 0.62f, H - 200, 520);
    p.ToFront();
    // Footboard of the bed and a quilt fold hanging over it.
    p.Box(bx + bw - 40, floorY - 60, bx + bw + 20, floorY + 330, 10, Vertical(Shade(wood, 1.2f), wood, floorY, floorY + 330), kInk, 4, 0.3f);
    p.ToBack();
    Fronds(p, W - r.Range(100, 300), 320, Hex(0x7FB77E), Hex(0x3E7B52));
    Plant(p, r.Range(100, 300), H - 20, 300, true, Hex(0x6C9BD2));
}

void Bathroom(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1380, 1440, Hex(0xDDF1F4), Hex(0xBFE0E6), Hex(0xA8CFD6), 3, Hex(0xE6E2DA), Hex(0xB8B2A6), true});
    // Bathtub on the left, sink with a mirror, towel hooks.
    const float tx = 60, tw = r.Range(1000, 1150), rim = floorY - 300;
    // The tub goes 40 pixels below the floor line, so that it stands on the floor and not against
    // the wall's edge. Its rim is a separate, lighter strip on top.
    p.Box(tx, rim, tx + tw, floorY + 40, 60, Vertical(Hex(0xFFFFFF), Hex(0xD0D7DC), rim, floorY), kInk, 4, 0.35f);
    p.Box(tx + 30, rim - 10, tx + tw - 30, rim + 24, 12, Solid(Hex(0xF4F7F9)), kInk, 3);
    p.Surface(tx + 40, tx + tw - 40, rim - 8, 0.95f, "bathtub rim");
    p.Line(tx + 120, rim - 10, tx + 120, rim - 200, 8, Hex(0xB0B7BD));
    p.Line(tx + 120, rim - 200, tx + 220, rim - 200, 8, Hex(0xB0B7BD));
    Shelf(p, Hex(0xF0F0F0), tx + 200, tx + tw - 100, 560, 0.82f);
    Shelf(p, Hex(0xF0F0F0), tx + 200, tx + tw - 100, 860, 0.85f);
    // Everything around the sink hangs on sx, which follows the end of the tub: it lies between
    // 1200 and 1450. A wider tub pushes the mirror, sink and hooks to the right.
    const float sx = tx + tw + r.Range(140, 240);
    p.Box(sx, 240, sx + 420, 740, 30, Vertical(Hex(0xE6F4F7), Hex(0xB9D8DE), 240, 740), kInk, 5, 0.3f);
    p.Box(sx + 60, 300, sx + 110, 680, 20, Solid(Hex(0xFFFFFF, 0.45f)));
    p.Box(sx - 30, 800, sx + 450, 830, 8, Solid(Hex(0xF4F7F9)), kInk, 3, 0.3f);
    p.Surface(sx - 20, sx + 440, 802, 0.88f, "mirror shelf");
    p.Box(sx + 20, floorY - 330, sx + 400, floorY - 270, 20, Solid(Hex(0xFFFFFF)), kInk, 3, 0.3f);
    p.Box(sx + 170, floorY - 270, sx + 250, floorY + 30, 16, Vertical(Hex(0xFFFFFF), Hex(0xCBD2D8), floorY - 270, floorY), kInk, 3);
    p.Surface(sx + 30, sx + 390, floorY - 328, 0.95f, "sink");
    // The rail takes what is left of the wall; on a narrow picture its loop may place few hooks or
    // none.
    HookRail(p, Hex(0xC0C7CC), sx + 520, W - 80, 520, 170, 0.88f);
    // The check makes sure that the cabinet is more than 280 pixels wide. The min keeps it 80
    // pixels off the border, and it never gets wider than 440.
    if (sx + 520 < W - 400) Cabinet(p, Hex(0xA8DADC), Hex(0xF4F7F9), sx + 560, std::min(W - 80, sx + 1000), floorY - 420, floorY + 40, 2, 0.9f);
    p.Ground(60, W - 60, floorY + 140, H - 40, 1.05f, "floor");
    // A shower curtain in front of the tub's end and a laundry basket.
    p.ToFront();
    const Rgba cur = Hex(r.Chance(0.5f) ? 0x9AD1F5 : 0xF7C8D0);
    p.Line(0, 140, tx + 420, 140, 7, Hex(0xB0B7BD));
    // The curtain narrows from 460 pixels at the rail to 360 at the bottom, as if gathered. It
    // hides the left end of the tub and whatever is there.
    p.Poly({0, 150, tx + 400, 150, tx + 300, floorY - 80, 0, floorY - 40}, Vertical(Alpha(cur, 0.97f), Alpha(Shade(cur, 0.8f), 0.97f), 150, floorY), kInk, 3, 0.25f);
    // The fold lines lean inwards, to 0.75 of their upper x, to follow the narrowing shape.
    for (float x = 40; x < tx + 380; x += 60) p.Line(x, 160, x * 0.75f, floorY - 70, 3, Hex(0x000000, 0.1f));
    const float bx = W - r.Range(380, 480);
    // The basket's lower edge lies below the picture, so only its upper part is seen.
    p.Poly({bx, H - 360, bx + 300, H - 360, bx + 270, H + 10, bx + 30, H + 10}, Vertical(Hex(0xD9B98C), Hex(0x9C7B52), H - 360, H), kInk, 4, 0.3f);
    for (float y = H - 330; y < H; y += 40) p.Line(bx + 20, y, bx + 280, y, 3, Hex(0x7A5C3A, 0.4f));
    p.ToBack();
}

void Attic(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = Room(p, {1300, 1380, Hex(0xB98A5E), Hex(0x8E6440), Hex(0x7A5232), 2, Hex(0x9E7048), Hex(0x6B4528), false});
    const Rgba wood = Hex(0x9A6B43);
    // A round window high in the gable, light falling in.
    const float cx = W * r.Range(0.4f, 0.6f);
    p.Ellipse(cx, 300, 170, 170, Solid(Hex(0x5E3B26)), kInk, 4, 0.3f);
    p.Ellipse(cx, 300, 140, 140, Vertical(Hex(0x9BD0F5), Hex(0xE8F6FF), 160, 440));
    p.Line(cx - 140, 300, cx + 140, 300, 6, Hex(0x5E3B26));
    p.Line(cx, 160, cx, 440, 6, Hex(0x5E3B26));
    // A faint beam that widens downwards from the window. It comes before the cabinet, shelves and
    // crates, so they cover it.
    p.Poly({cx - 120, 380, cx + 120, 380, cx + 520, floorY + 300, cx - 520, floorY + 300}, Solid(Hex(0xFFF3C4, 0.14f)));
    // Stacks of trunks and crates, a wardrobe, shelves under the roof.
    Cabinet(p, Hex(0x7A5232), wood, 80, 520, 520, floorY + 40, 2, 0.8f);
    Shelf(p, wood, cx + 260, cx + 860, 720, 0.8f);
    Shelf(p, wood, cx - 860, cx - 260, 760, 0.8f);
    float x = 600;
    // A row of crates, each standing at floorY + 80, with random sizes and gaps. The loop stops
    // starting new ones 400 pixels before the right border.
    while (x < W - 400) {
        const float w = r.Range(280, 420), h = r.Range(180, 300);
        Crate(p, r.Chance(0.5f) ? wood : Hex(0x6B4A33), x, floorY + 80 - h, w, h, 0.9f);
        // The second crate's bottom is the first one's top. With floorY = 1340 and h = 200 the
        // lower lid is at 1220, and the upper crate runs from 1080 down to 1220. It is 30 pixels
        // narrower on both sides.
        if (r.Chance(0.6f)) Crate(p, Hex(0x8C6A4A), x + 30, floorY + 80 - h - h * 0.7f, w - 60, h * 0.7f, 0.88f);
        x += w + r.Range(60, 260);
    }
    p.Ground(60, W - 60, floorY + 160, H - 40, 1.0f, "floor");
    // Roof beams and a dust sheet in front.
    p.ToFront();
    // Two dark triangles fill the upper corners in front of the items and suggest a sloping roof.
    p.Poly({0, 0, W * 0.28f, 0, 0, 700}, Vertical(Hex(0x6B4528), Hex(0x4A2E1A), 0, 700), kInk, 4, 0.3f);
    p.Poly({W, 0, W * 0.72f, 0, W, 700}, Vertical(Hex(0x6B4528), Hex(0x4A2E1A), 0, 700), kInk, 4, 0.3f);
    const float dx = r.Range(W * 0.1f, W * 0.6f);
    p.Poly({dx, H - 330, dx + 200, H - 430, dx + 520, H - 400, dx + 600, H + 10, dx - 40, H + 10}, Vertical(Hex(0xEDE6D6), Hex(0xBDB3A0), H - 430, H), kInk, 3, 0.3f);
    for (float fx = dx + 60; fx < dx + 560; fx += 90) p.Line(fx, H - 380, fx - 20, H, 4, Hex(0x000000, 0.08f));
    p.ToBack();
    p.Ellipse(W * 0.9f, 160, 90, 90, Radial(Hex(0xFFFFFF, 0.0f), Hex(0xFFFFFF, 0.0f), W * 0.9f, 160, 90));
    // Six thin lines fan out from one point, half a radian apart, from 0 to 2.5 radians, which
    // here points right, down and then left.
    for (int k = 0; k < 6; ++k) p.Line(W * 0.86f, 120, W * 0.86f + std::cos(k * 0.5f) * 140, 120 + std::sin(k * 0.5f) * 140, 1.2f, Hex(0xFFFFFF, 0.5f));
}

void Market(Painter& p) {
    auto& r = p.R();
    // The ground line is fixed, not random, because the stall heights further down are fixed
    // numbers that must match it.
    const float W = p.W(), H = p.H(), ground = 1260;
    Sky(p, 700, r.Chance(0.3f));
    // Town houses behind the stalls.
    for (float x = -40; x < W; x += r.Range(260, 380)) {
        const float h = r.Range(380, 560), w = r.Range(240, 360);
        static const std::array<uint32_t, 5> cols = {0xE9C46A, 0xF4A261, 0xA8DADC, 0xE5989B, 0xB5C99A};
        p.Box(x, ground - h - 200, x + w, ground, 4, Solid(Hex(cols[size_t(r.Int(0, 4))])), kInk, 3);
        for (float wy = ground - h - 150; wy < ground - 120; wy += 130)
            for (float wx2 = x + 40; wx2 < x + w - 60; wx2 += 90) p.Box(wx2, wy, wx2 + 50, wy + 70, 4, Solid(Hex(0x5E7C8A)), kInk, 2);
    }
    p.Box(0, ground, W, H, 0, Vertical(Hex(0xC9B79C), Hex(0x9C8B72), ground, H));
    // Paving stones of 96 by 56 in cells of 100 by 60, with odd rows shifted by half a stone.
    for (float y = ground + 40; y < H; y += 60)
        for (float x = (int(y / 60) % 2) * 50.0f; x < W; x += 100) p.Box(x, y, x + 96, y + 56, 10, Solid({0, 0, 0, 0.06f}));
    // Stalls with striped awnings, tiered tables and goods hanging from the bar.
    Bays(p, 40, W - 40, 760, 980, [&](float x0, float x1, int i) {
        const Rgba stripe = Hex(i % 3 == 0 ? 0xD1495B : i % 3 == 1 ? 0x2A9D8F : 0xEDAE49);
        p.Line(x0 + 20, 360, x0 + 20, H - 80, 10, Hex(0x6B4A33));
        p.Line(x1 - 20, 360, x1 - 20, H - 80, 10, Hex(0x6B4A33));
        // The awning is cut into strips of 80 pixels with a pointed lower edge, stripe colour
        // first and then white. The min trims the last strip at the end of the stall.
        for (float x = x0; x < x1; x += 80)
            p.Poly({x, 300, std::min(x + 80, x1), 300, std::min(x + 80, x1), 420, x + 40, 450, x, 420}, Solid(int((x - x0) / 80) % 2 ? Hex(0xFFFFFF) : stripe), kInk, 3, 0.25f);
        p.Box(x0 + 20, 470, x1 - 20, 486, 4, Solid(Hex(0x6B4A33)), kInk, 2);
        // Hooks hang from the lower edge of the bar, 150 pixels apart, so goods can hang between
        // the awning and the table.
        for (float x = x0 + 90; x < x1 - 60; x += 150) p.Hook(x, 486, 0.85f, Hex(0x6B4A33));
        Table(p, Hex(0xB8875E), x0 + 40, x1 - 40, 1080, ground + 200, 0.92f, true, stripe);
        // Both crates end at y = 1080, the table line: 860 + 220 and 900 + 180. In a stall 800
        // wide they span 80 to 384 and 420 to 724, so they don't overlap.
        Crate(p, Hex(0xB8875E), x0 + 80, 860, (x1 - x0) * 0.38f, 220, 0.88f);
        Crate(p, Hex(0xA0714A), x0 + 100 + (x1 - x0) * 0.4f, 900, (x1 - x0) * 0.38f, 180, 0.88f);
    });
    p.Ground(40, W - 40, ground + 260, H - 40, 1.05f, "street");
    // Baskets and a sign board in front.
    p.ToFront();
    for (float x = r.Range(60, 300); x < W - 200; x += r.Range(700, 1100)) {
        p.Poly({x, H - 280, x + 320, H - 280, x + 280, H + 10, x + 40, H + 10}, Vertical(Hex(0xD9B98C), Hex(0x9C7B52), H - 280, H), kInk, 4, 0.3f);
        for (float y = H - 250; y < H; y += 36) p.Line(x + 30, y, x + 290, y, 3, Hex(0x7A5C3A, 0.4f));
    }
    p.ToBack();
}

void Garden(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), horizon = r.Range(760, 840);
    Sky(p, horizon, r.Chance(0.3f));
    // Two wide ellipses make the hills; the grass painted next hides their lower halves.
    p.Ellipse(W * 0.25f, horizon + 60, W * 0.45f, 240, Solid(Hex(0x8FC86A)));
    p.Ellipse(W * 0.75f, horizon + 80, W * 0.45f, 220, Solid(Hex(0x7CB85A)));
    p.Box(0, horizon + 80, W, H, 0, Vertical(Hex(0x86C466), Hex(0x4E8F3A), horizon, H));
    for (float x = r.Range(0, 300); x < W; x += r.Range(600, 900)) Tree(p, x, horizon + 140, r.Range(340, 440));
    // Fence, a shed with shelves, raised beds and a bench.
    const float fy = horizon + 300;
    for (float x = 10; x < W; x += 70) p.Poly({x, fy, x + 50, fy, x + 50, fy - 170, x + 25, fy - 200, x, fy - 170}, Vertical(Hex(0xFFFFFF), Hex(0xDCD6CC), fy - 200, fy), kInk, 3);
    p.Box(0, fy - 140, W, fy - 118, 4, Solid(Hex(0xEFE9DF)), kInk, 2);
    // The shed, 680 pixels wide, stands on either the left or the right, and the raised beds below
    // test sx to find out which.
    const float sx = r.Chance(0.5f) ? 80 : W - 760;
    p.Poly({sx - 30, fy - 380, sx + 340, fy - 560, sx + 710, fy - 380}, Vertical(Hex(0xA0522D), Hex(0x6B3A1E), fy - 560, fy - 380), kInk, 4, 0.3f);
    p.Box(sx, fy - 390, sx + 680, fy + 160, 4, Vertical(Hex(0x8FA98B), Hex(0x5E7A5A), fy - 390, fy + 160), kInk, 4, 0.35f);
    p.Box(sx + 60, fy - 320, sx + 620, fy + 150, 4, Solid(Hex(0x3A3026)), kInk, 3);
    Shelf(p, Hex(0xB8875E), sx + 60, sx + 620, fy - 120, 0.82f);
    HookRail(p, Hex(0xB8875E), sx + 80, sx + 600, fy - 260, 130, 0.8f);
    // The shed's floor is a support too, so things can stand inside it below the shelf.
    p.Surface(sx + 70, sx + 610, fy + 148, 0.85f, "shed floor");
    const float bedY = r.Range(fy + 360, fy + 420);
    // With the shed on the left, beds start at 900, past its right side at 760; with the shed on
    // the right, no bed starts within 900 pixels of the border.
    for (float x = sx < W / 2 ? 900 : 120; x < (sx < W / 2 ? W - 100 : W - 900); x += 620) {
        p.Box(x, bedY, x + 520, bedY + 130, 8, Vertical(Hex(0xA47148), Hex(0x6B4528), bedY, bedY + 130), kInk, 4, 0.35f);
        p.Box(x + 16, bedY - 20, x + 504, bedY + 18, 10, Solid(Hex(0x5A3E2B)), kInk, 2);
        Flowers(p, x + 30, x + 490, bedY - 40, 10);
        p.Surface(x + 20, x + 500, bedY - 16, 0.92f, "raised bed");
    }
    const float benchX = W * r.Range(0.4f, 0.55f);
    p.Box(benchX, H - 420, benchX + 560, H - 390, 6, Vertical(Hex(0xC08552), Hex(0x8F5B34), H - 420, H - 390), kInk, 3, 0.3f);
    p.Box(benchX + 30, H - 390, benchX + 60, H - 200, 4, Solid(Hex(0x5A4634)), kInk, 2);
    p.Box(benchX + 500, H - 390, benchX + 530, H - 200, 4, Solid(Hex(0x5A4634)), kInk, 2);
    p.Surface(benchX + 10, benchX + 550, H - 418, 1.0f, "bench");
    // Stepping stones follow a sine curve with some jitter. They start at fy + 200, below the
    // shed, whose foot is at fy + 160.
    for (float y = fy + 200; y < H; y += 90) {
        const float px = W * 0.3f + std::sin(y * 0.004f) * 260;
        p.Ellipse(px + r.Range(-40, 40), y, r.Range(60, 90), 32, Solid(Hex(0xD9D2C5)), kInk, 3);
    }
    // The lawn is split into a band above the raised beds and one below them, so nothing is laid
    // across the beds. The further band has the smaller depth value.
    p.Ground(40, W - 40, fy + 60, bedY - 60, 0.85f, "lawn");
    p.Ground(40, W - 40, bedY + 180, H - 40, 1.05f, "lawn");
    Bush(p, r.Range(100, 400), H + 20, 220, true);
    Bush(p, W - r.Range(100, 400), H + 20, 240, true);
    p.ToFront();
    // This second row of flowers goes on the front canvas and spans the whole width, so it hides
    // the lowest part of the lawn.
    Flowers(p, 0, W, H - 60, 30);
    p.ToBack();
}

void Beach(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), horizon = r.Range(700, 780);
    Sky(p, horizon, r.Chance(0.35f));
    // The sea is 300 pixels high because the edge of the sand dips to sandY + 20, which is horizon
    // + 300. A shorter sea would leave a bare strip there.
    p.Box(0, horizon, W, horizon + 300, 0, Vertical(Hex(0x2A8FD6), Hex(0x6FD3E8), horizon, horizon + 300));
    for (float y = horizon + 40; y < horizon + 290; y += 50)
        for (float x = r.Range(0, 200); x < W; x += r.Range(200, 400)) p.Box(x, y, x + r.Range(60, 160), y + 5, 3, Solid(Hex(0xFFFFFF, 0.5f)));
    const float sandY = horizon + 280;
    p.Poly({0, sandY, W * 0.3f, sandY - 30, W * 0.7f, sandY + 20, W, sandY - 10, W, H, 0, H}, Vertical(Hex(0xF5DDA0), Hex(0xDDB872), sandY, H));
    for (int i = 0; i < 80; ++i) p.Ellipse(r.Range(0, W), r.Range(sandY + 40, H), 3, 2, Solid(Hex(0xB8945A, 0.5f)));
    // A wooden pier on the left, rocks, a beach hut, umbrellas and towels.
    const float px = r.Chance(0.5f) ? 60 : W - 760;
    p.Box(px, sandY - 60, px + 700, sandY - 20, 4, Vertical(Hex(0xB08968), Hex(0x7F5539), sandY - 60, sandY - 20), kInk, 3, 0.3f);
    for (float x = px + 30; x < px + 690; x += 130) p.Box(x, sandY - 20, x + 24, sandY + 120, 4, Solid(Hex(0x6B4A33)), kInk, 2);
    p.Surface(px + 10, px + 690, sandY - 58, 0.8f, "pier");
    // The hut takes the side that the pier leaves free.
    const float hx = px < W / 2 ? W - 720 : 120;
    p.Poly({hx - 30, sandY - 280, hx + 260, sandY - 460, hx + 550, sandY - 280}, Solid(Hex(0xE76F51)), kInk, 4, 0.3f);
    p.Box(hx, sandY - 290, hx + 520, sandY + 160, 4, Vertical(Hex(0x90E0EF), Hex(0x48CAE4), sandY - 290, sandY + 160), kInk, 4, 0.35f);
    for (float x = hx + 20; x < hx + 510; x += 50) p.Box(x, sandY - 280, x + 6, sandY + 150, 2, Solid(Hex(0x000000, 0.08f)));
    p.Box(hx - 20, sandY + 20, hx + 540, sandY + 44, 4, Solid(Hex(0xF1E3C8)), kInk, 3, 0.3f);
    p.Surface(hx - 10, hx + 530, sandY + 22, 0.88f, "hut ledge");
    HookRail(p, Hex(0xF1E3C8), hx + 40, hx + 480, sandY - 200, 140, 0.85f);
    // Two umbrellas, near 0.3 and 0.65 of the width, each moved by up to 100 pixels.
    for (int i = 0; i < 2; ++i) {
        const float ux = W * (0.3f + 0.35f * i) + r.Range(-100, 100), uy = r.Range(sandY + 300, sandY + 420);
        p.Line(ux, uy - 360, ux + 20, uy + 60, 8, Hex(0xEEEEEE));
        p.Poly({ux - 280, uy - 320, ux, uy - 450, ux + 280, uy - 320}, Vertical(Hex(0xFF6B6B), Hex(0xE63946), uy - 450, uy - 320), kInk, 4, 0.25f);
        const Rgba towel = i % 2 ? Hex(0x4ECDC4) : Hex(0xFFD166);
        p.Poly({ux - 320, uy + 40, ux + 160, uy + 20, ux + 220, uy + 130, ux - 260, uy + 150}, Solid(towel), kInk, 3, 0.2f);
        // Three stripes, at t = 0.2, 0.5 and 0.8. The terms 480 * t and -20 * t follow the slope
        // of the towel's upper edge, so the stripes stay parallel to its sides.
        for (float t = 0.2f; t < 1; t += 0.3f) p.Line(ux - 320 + 480 * t, uy + 40 - 20 * t, ux - 260 + 480 * t, uy + 150 - 20 * t, 8, Alpha(Hex(0xFFFFFF), 0.6f));
    }
    const float rx = W * r.Range(0.45f, 0.55f);
    p.Ellipse(rx, H - 520, 230, 110, Vertical(Hex(0x9A9A9A), Hex(0x5F5F5F), H - 630, H - 410), kInk, 4, 0.35f);
    // Only the middle 300 of the rock's 460 pixels count as a place to stand, since its sides fall
    // away. The block below still covers the whole shape.
    p.Surface(rx - 150, rx + 150, H - 620, 1.0f, "rock");
    p.Block(rx - 230, H - 630, rx + 230, H - 410);
    p.Ground(40, W - 40, sandY + 200, H - 40, 1.05f, "sand");
    // Dune grass and a deck chair in front.
    p.ToFront();
    for (float x = r.Range(0, 200); x < W; x += r.Range(500, 800))
        for (int k = 0; k < 14; ++k) {
            const float a = -130 + k * 6 + r.Range(-4, 4), len = r.Range(160, 300);
            p.Line(x, H + 10, x + std::cos(a * kPi / 180) * len, H + 10 + std::sin(a * kPi / 180) * len, 4, Hex(k % 2 ? 0x8DB255 : 0x6A8F3A));
        }
    const float cx = r.Range(W * 0.15f, W * 0.3f);
    p.Poly({cx, H - 360, cx + 60, H - 380, cx + 260, H + 10, cx + 200, H + 10}, Solid(Hex(0x8D6E63)), kInk, 3);
    p.Poly({cx + 20, H - 340, cx + 250, H - 200, cx + 230, H - 120, cx + 10, H - 260}, Vertical(Hex(0x4ECDC4), Hex(0x2A9D8F), H - 340, H - 120), kInk, 3, 0.3f);
    p.ToBack();
}

void Greenhouse(Painter& p) {
    auto& r = p.R();
    const float W = p.W(), H = p.H(), floorY = r.Range(1320, 1400);
    // Glass walls with the garden seen through them.
    p.Box(0, 0, W, floorY, 0, Vertical(Hex(0xBFE3F2), Hex(0xDFF3E4), 0, floorY));
    for (float x = r.Range(-100, 200); x < W; x += r.Range(400, 600)) Tree(p, x, floorY - 300, r.Range(260, 360));
    p.Box(0, floorY - 320, W, floorY, 0, Solid(Hex(0x9CCB84, 0.8f)));
    for (float x = 0; x < W; x += 240) p.Box(x, 0, x + 12, floorY, 3, Solid(Hex(0xF5F5F0)), kInk, 2);
    for (float y = 120; y < floorY; y += 300) p.Box(0, y, W, y + 10, 3, Solid(Hex(0xF5F5F0)), kInk, 2);
    p.Box(0, 0, W, floorY, 0, Solid(Hex(0xFFFFFF, 0.12f)));
    Floor(p, Hex(0x9C8B78), Hex(0x6F6253), floorY, true);
    // Hanging baskets on a bar, two tiers of potting benches.
    p.Line(40, 200, W - 40, 200, 6, Hex(0x7A7A7A));
    for (float x = 160; x < W - 120; x += r.Range(260, 340)) {
        p.Line(x, 200, x, 260, 2, Hex(0x5A5A5A));
        // About four in ten hanging places get a bare hook as a support; the others get a planted
        // basket, which is only decoration. As this is random, the number of hooks varies.
        if (r.Chance(0.4f)) {
            p.Hook(x, 262, 0.78f, Hex(0x6A6A6A));
            continue;
        }
        // A hanging basket with trailing leaves.
        p.Line(x, 260, x - 50, 330, 2, Hex(0x5A5A5A));
        p.Line(x, 260, x + 50, 330, 2, Hex(0x5A5A5A));
        for (int k = 0; k < 7; ++k)
            p.Leaf(x + (k - 3) * 16, 350 + (k % 3) * 28, 12, 34, r.Range(-20, 20), Vertical(Hex(0x6FB35C), Hex(0x2E6B3C), 330, 440), Hex(0x1F4D2E, 0.8f));
        // The basket comes after the leaves, so it covers their upper part.
        p.Ellipse(x, 340, 62, 26, Vertical(Hex(0xB8875E), Hex(0x6B4A33), 314, 366), kInk, 3, 0.25f);
    }
    Bays(p, 50, W - 50, 700, 1000, [&](float x0, float x1, int) {
        // Height of the two bench tiers. The lower one is 20 pixels longer at both ends and is
        // nearer to the viewer, which its larger depth reflects.
        const float t1 = floorY - 560, t2 = floorY - 260;
        p.Box(x0, t1, x1, t1 + 24, 4, Vertical(Hex(0xC9A77C), Hex(0x8C6A4A), t1, t1 + 24), kInk, 3, 0.3f);
        p.Box(x0 - 20, t2, x1 + 20, t2 + 30, 4, Vertical(Hex(0xC9A77C), Hex(0x8C6A4A), t2, t2 + 30), kInk, 3, 0.3f);
        for (float lx : {x0 + 20, x1 - 44}) p.Box(lx, t1, lx + 24, floorY + 40, 3, Solid(Hex(0x8C6A4A)), kInk, 2);
        // Plants stand on the upper tier only, on the very line that is recorded as its support.
        // They record no block, so the support runs on behind them.
        for (float x = x0 + 40; x < x1 - 100; x += r.Range(240, 360)) Plant(p, x + 40, t1 + 2, r.Range(110, 150), false, Hex(0xC8674A));
        p.Surface(x0 + 10, x1 - 10, t1 + 2, 0.85f, "potting bench");
        p.Surface(x0 - 10, x1 + 10, t2 + 2, 0.92f, "potting bench");
    });
    p.Ground(40, W - 40, floorY + 140, H - 40, 1.05f, "floor");
    Fronds(p, r.Range(60, 400), 460, Hex(0x6FB35C), Hex(0x2E6B3C));
    Fronds(p, W - r.Range(60, 400), 420, Hex(0x6FB35C), Hex(0x2E6B3C));
    Plant(p, W * r.Range(0.4f, 0.6f), H + 30, 360, true, Hex(0x8C6A4A));
}

// Picks light, shadow and desaturation by scene; kinds not named share the warm default. width and
// height are left to the caller and must be set before the grade is applied.
Grade GradeFor(SceneKind k, Rng& rng) {
    Grade g;
    switch (k) {
    case SceneKind::Library: g.light = {1.0f, 0.9f, 0.74f, 1}; g.shadow = Hex(0x3B2418); g.desaturate = 0.18f; break;
    case SceneKind::Attic: g.light = {1.0f, 0.9f, 0.76f, 1}; g.shadow = Hex(0x3B2A1A); g.desaturate = 0.2f; break;
    case SceneKind::Workshop: g.light = {0.98f, 0.95f, 0.88f, 1}; g.shadow = Hex(0x2A3238); g.desaturate = 0.18f; break;
    case SceneKind::Bathroom: g.light = {0.95f, 0.99f, 1.0f, 1}; g.shadow = Hex(0x28404A); g.desaturate = 0.12f; break;
    case SceneKind::Beach: g.light = {1.0f, 0.98f, 0.92f, 1}; g.shadow = Hex(0x30506A); g.desaturate = 0.1f; break;
    case SceneKind::Garden:
    case SceneKind::Greenhouse: g.light = {0.98f, 1.0f, 0.92f, 1}; g.shadow = Hex(0x24402A); g.desaturate = 0.12f; break;
    default: g.light = {1.0f, 0.95f, 0.86f, 1}; g.shadow = Hex(0x3A2A30); g.desaturate = 0.14f; break;
    }
    // A share of the picture's width, kept away from the borders. It is drawn for every kind, so
    // the number of draws here doesn't depend on the scene.
    g.lightX = rng.Range(0.2f, 0.8f);
    return g;
}

}  // namespace

// Must be kept in step with the scene functions: the three kinds listed never call Hook or
// HookRail. A true result means that the scene has code for hooks, not that one is there, since
// the greenhouse leaves them to chance.
bool OffersHooks(SceneKind kind) {
    return kind != SceneKind::LivingRoom && kind != SceneKind::Library && kind != SceneKind::Attic;
}

// Paints one scene and returns it with its supports and blocks. The canvases come back ungraded:
// the grade is only stored, and the caller applies it with Grade::ApplyTo. The state of rng moves
// on, so a second call with the same rng paints something else.
Scene PaintScene(SceneKind kind, int width, int height, Rng& rng) {
    Scene s;
    // The back canvas starts opaque white, while the front one gets no fill colour, since the back
    // must show through wherever nothing is painted in front.
    s.back = Canvas(width, height, {1, 1, 1, 1});
    s.front = Canvas(width, height);
    Painter p(s, rng);
    switch (kind) {
    case SceneKind::LivingRoom: LivingRoom(p); break;
    case SceneKind::Kitchen: Kitchen(p); break;
    case SceneKind::Library: Library(p); break;
    case SceneKind::Workshop: Workshop(p); break;
    case SceneKind::Bedroom: Bedroom(p); break;
    case SceneKind::Bathroom: Bathroom(p); break;
    case SceneKind::Attic: Attic(p); break;
    case SceneKind::Market: Market(p); break;
    case SceneKind::Garden: Garden(p); break;
    case SceneKind::Beach: Beach(p); break;
    case SceneKind::Greenhouse: Greenhouse(p); break;
    // Count is no real scene. It is listed to complete the switch and leaves the back canvas
    // white, without supports.
    case SceneKind::Count: break;
    }
    // Chosen after painting, so its random draw can't change the layout. Width and height are
    // those of the whole picture, which lets items graded later share the same light.
    s.grade = GradeFor(kind, rng);
    s.grade.width = width;
    s.grade.height = height;
    return s;
}

}  // namespace levelgen

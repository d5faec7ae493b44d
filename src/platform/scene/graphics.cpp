/*
 * Turns UI components into a flat draw list and holds the text, button and input field behaviour
 * around it. Image and Text compute shapes in their node's local units, map them to the screen
 * with the world transform and hand them to DrawBuilder, which appends vertices, texts and items
 * in drawing order under the clip on top of its stack. Text measuring, wrapping and direction go
 * through one installed metrics object and one current language, both shared by the whole program.
 * Button and InputField keep their state between pointer events, frames and typed input, and at
 * most one field is recorded as focused.
 */
#include "platform/scene/graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/pointer_event.h"
#include "platform/scene/text_metrics.h"

namespace sk {

// --- draw builder --------------------------------------------------------------------

void DrawBuilder::PushClip(Rect r) {
    // The top of the stack is already the intersection of the clips below it, so comparing with it
    // alone is enough. A nested clip can shrink the area but not widen it. Disjoint rects give an
    // empty clip, not a negative one: x 0..100 with x 150..200 gives x0 = 150, x1 = 100 and width
    // 0.
    if (!clips_.empty()) {
        const Rect& c = clips_.back();
        float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
        float x1 = std::min(r.xMax(), c.xMax()), y1 = std::min(r.yMax(), c.yMax());
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
}

void DrawBuilder::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Finds or opens the mesh item that the next vertices belong to. Call it before appending them,
// because a new item takes the current vertex count as its firstVertex. The returned reference
// points into out_.items and lasts until another item is pushed.
DrawItem& DrawBuilder::Item(uint32_t texture) {
    bool clipped = !clips_.empty();
    Rect clip = clipped ? clips_.back() : Rect{};
    // Looking at the last item alone keeps the drawing order: a text or another node's mesh in
    // between starts a new item. It also keeps an item's vertices contiguous, which firstVertex
    // and vertexCount rely on.
    if (!out_.items.empty()) {
        DrawItem& last = out_.items.back();
        // Consecutive geometry of one node and texture shares an item.
        if (last.kind == DrawItem::Kind::Mesh && last.texture == texture && last.node == node_ &&
            last.clipped == clipped && (!clipped || last.clip == clip))
            return last;
    }
    DrawItem it;
    it.kind = DrawItem::Kind::Mesh;
    it.texture = texture;
    it.firstVertex = static_cast<uint32_t>(out_.vertices.size());
    it.node = node_;
    it.clipped = clipped;
    it.clip = clip;
    out_.items.push_back(it);
    return out_.items.back();
}

void DrawBuilder::Quad(uint32_t texture, const Vec2 c[4], const Vec2 uv[4], Color color) {
    DrawItem& it = Item(texture);
    // Splits the quad along the diagonal from corner 0 to corner 2, giving two triangles with the
    // same winding.
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) out_.vertices.push_back({c[i], uv[i], color});
    it.vertexCount += 6;
}

void DrawBuilder::Triangles(uint32_t texture, const Vertex* v, size_t count) {
    DrawItem& it = Item(texture);
    out_.vertices.insert(out_.vertices.end(), v, v + count);
    it.vertexCount += static_cast<uint32_t>(count);
}

void DrawBuilder::Text(TextDraw t) {
    DrawItem it;
    it.kind = DrawItem::Kind::Text;
    // The index is read before the push below, so it names the slot this text is about to take.
    it.textIndex = static_cast<uint32_t>(out_.texts.size());
    it.node = node_;
    it.clipped = !clips_.empty();
    if (it.clipped) it.clip = clips_.back();
    out_.texts.push_back(std::move(t));
    out_.items.push_back(it);
}

// Padding is left, bottom, right, top, so the width loses entries 0 and 2 and the height 1 and 3.
// A rect 100 wide with 10 left and 20 right moves 10 right and becomes 70 wide. Padding larger
// than the rect gives size 0.
Rect RectMask::ClipRect() const {
    Rect r = node() ? node()->rect() : Rect{};
    r.x += padding[0];
    r.y += padding[1];
    r.width = std::max(0.0f, r.width - padding[0] - padding[2]);
    r.height = std::max(0.0f, r.height - padding[1] - padding[3]);
    return r;
}

// --- text metrics --------------------------------------------------------------------

namespace {
// Held as a plain pointer and not deleted here, so the object must outlive its use. While it is
// null, measuring falls back to an estimate and direction to the language code.
ITextMetrics* g_metrics = nullptr;
std::string& LanguageSlot() {
    // A function-local static is built on first use, so the language can be read or set even
    // during the start-up of other globals.
    static std::string language = "en";
    return language;
}
}  // namespace
void SetTextMetrics(ITextMetrics* m) { g_metrics = m; }

void SetTextLanguage(std::string language) { LanguageSlot() = std::move(language); }
const std::string& TextLanguage() { return LanguageSlot(); }
bool IsRightToLeftLanguage(std::string_view language) {
    // Drops region and script suffixes: "ar-EG" and "ar_EG" both become "ar". Without a separator
    // find_first_of returns npos and the whole code is kept. The comparison is case-sensitive.
    std::string_view primary = language.substr(0, language.find_first_of("-_"));
    return primary == "ar" || primary == "he" || primary == "fa" || primary == "ur";
}

bool ITextMetrics::RightToLeft(std::string_view language, TextDirection direction, std::string_view text) {
    (void)direction;
    (void)text;
    // The base answer ignores the text, so FromText behaves like Language unless a metrics class
    // overrides this.
    return IsRightToLeftLanguage(language);
}

bool TextRightToLeft(std::string_view language, TextDirection direction, std::string_view text) {
    if (language.empty()) language = TextLanguage();
    return g_metrics ? g_metrics->RightToLeft(language, direction, text) : IsRightToLeftLanguage(language);
}

// Passes an empty language, which the longer overload replaces with the current text language.
Vec2 MeasureText(std::string_view font, int size, std::string_view text) { return MeasureText({}, font, size, text); }

Vec2 MeasureText(std::string_view language, std::string_view font, int size, std::string_view text,
                 TextDirection direction) {
    if (g_metrics)
        return g_metrics->MeasureIn(language.empty() ? std::string_view(TextLanguage()) : language, direction, font,
                                    size, text);
    // Estimate: count code points per line.
    float widest = 0, cur = 0;
    // Starts at 1, so empty text still has the height of one line. At size 40, "ab\nc" measures 2
    // * 22 = 44 wide and 2 * 48 = 96 high.
    int lines = 1;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            widest = std::max(widest, cur);
            cur = 0;
            ++lines;
        } else if ((ch & 0xC0) != 0x80) {
            cur += 0.55f * static_cast<float>(size);
        }
    }
    return {std::max(widest, cur), static_cast<float>(lines) * static_cast<float>(size) * 1.2f};
}

// --- graphic -------------------------------------------------------------------------

bool Graphic::Raycast(Vec2 screenPoint) const {
    if (!raycastTarget || !node()) return false;
    // Testing in local space lets the plain rect check hold for a rotated or scaled node too.
    Vec2 local = node()->InverseTransformPoint(screenPoint);
    return node()->rect().Contains(local);
}

// --- image ---------------------------------------------------------------------------

void Image::SetNativeSize() {
    if (sprite && node()) node()->SetSize(sprite->size());
}

namespace {

struct UvMap {
    // Maps a local point of rect r to the sprite's uv box.
    Rect r;
    float u0, v0, u1, v1;  // u0,v0 at the lower-left of r (v grows downward in the texture)
    [[nodiscard]] Vec2 At(Vec2 p) const {
        // A rect without width or height would divide by zero; its points take the u0 or v0 side
        // instead.
        float tx = r.width != 0 ? (p.x - r.x) / r.width : 0;
        float ty = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return {u0 + (u1 - u0) * tx, v0 + (v1 - v0) * ty};
    }
};

// Turns the sprite's pixel region into texture fractions. Region y counts down from the top, so
// the lower edge has the larger v: y 64 and height 32 in a texture 256 high give v1 = 0.25 and v0
// = 0.375. Without a usable texture size the box is the whole 0..1 range, which avoids dividing by
// zero.
void SpriteUv(const Sprite* s, float& u0, float& v0, float& u1, float& v1) {
    if (!s || !s->texture || s->texture->width == 0 || s->texture->height == 0) {
        u0 = 0, v0 = 1, u1 = 1, v1 = 0;
        return;
    }
    float tw = static_cast<float>(s->texture->width), th = static_cast<float>(s->texture->height);
    u0 = s->region.x / tw;
    u1 = (s->region.x + s->region.width) / tw;
    v1 = s->region.y / th;                        // top
    v0 = (s->region.y + s->region.height) / th;   // bottom
}

void EmitRectQuad(DrawBuilder& b, uint32_t tex, const Affine& w, Rect q, const UvMap& m, Color c) {
    // The corner order must match what Quad expects: lower-left, lower-right, upper-right,
    // upper-left.
    Vec2 local[4] = {{q.x, q.y}, {q.xMax(), q.y}, {q.xMax(), q.yMax()}, {q.x, q.yMax()}};
    Vec2 corners[4], uvs[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = w.Apply(local[i]);
        uvs[i] = m.At(local[i]);
    }
    b.Quad(tex, corners, uvs, c);
}

// Point where the ray from the rect's centre at `deg` (0 = right, counter-clockwise) leaves it.
Vec2 RectBoundary(Rect r, float deg) {
    float rad = deg * 3.14159265358979f / 180.0f;
    float dx = std::cos(rad), dy = std::sin(rad);
    Vec2 c = r.center();
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    // Distance along the ray to the vertical edges, then to the horizontal ones; the nearer is the
    // exit. The huge value stands for a ray parallel to an edge pair. In a 200 x 100 rect at 45
    // degrees, tx is about 141 and ty about 70.7, so the ray leaves through the top, 50 right of
    // the centre.
    float tx = std::fabs(dx) > 1e-6f ? hx / std::fabs(dx) : 1e30f;
    float ty = std::fabs(dy) > 1e-6f ? hy / std::fabs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

void Image::Emit(DrawBuilder& b, const Affine& world, float alpha) const {
    if (!node()) return;
    Color c = color;
    c.a *= alpha;
    if (c.a <= 0) return;
    Rect r = node()->rect();
    uint32_t tex = sprite && sprite->texture ? sprite->texture->id : 0;
    UvMap m{r, 0, 1, 1, 0};
    SpriteUv(sprite.get(), m.u0, m.v0, m.u1, m.v1);

    // Shrinks the rect to the sprite's proportions and uses the pivot to place it in the spare
    // room. A 100 x 50 sprite (sa = 2) in a 300 x 100 rect (ra = 3) is drawn 200 wide, and a pivot
    // x of 0.5 moves it 50 right.
    if (preserveAspect && sprite && sprite->region.width > 0 && sprite->region.height > 0) {
        float sa = sprite->region.width / sprite->region.height;
        float ra = r.height > 0 ? r.width / r.height : sa;
        Rect fit = r;
        if (ra > sa) {
            fit.width = r.height * sa;
            fit.x = r.x + (r.width - fit.width) * node()->pivot.x;
        } else if (sa > 0) {
            fit.height = r.width / sa;
            fit.y = r.y + (r.height - fit.height) * node()->pivot.y;
        }
        r = fit;
        // The uv map must span the fitted rect, or the sprite would be cropped instead of scaled.
        m.r = r;
    }

    if (type == Type::Sliced && sprite) {
        // Nine patches; borders are sprite pixels drawn at one canvas unit per pixel,
        // shrunk when the rect is smaller than the two borders together.
        float l = sprite->border[0], bo = sprite->border[1], rt = sprite->border[2], tp = sprite->border[3];
        // The two axes shrink independently. Borders of 30 + 30 in a rect 40 wide give sx = 2/3,
        // so each border takes 20 and the middle column has no width left.
        float sx = (l + rt) > r.width && (l + rt) > 0 ? r.width / (l + rt) : 1;
        float sy = (bo + tp) > r.height && (bo + tp) > 0 ? r.height / (bo + tp) : 1;
        float xs[4] = {r.x, r.x + l * sx, r.xMax() - rt * sx, r.xMax()};
        float ys[4] = {r.y, r.y + bo * sy, r.yMax() - tp * sy, r.yMax()};
        float tw = sprite->texture ? static_cast<float>(sprite->texture->width) : 1;
        float th = sprite->texture ? static_cast<float>(sprite->texture->height) : 1;
        const Rect& g = sprite->region;
        float us[4] = {g.x / tw, (g.x + l) / tw, (g.xMax() - rt) / tw, g.xMax() / tw};
        // Rows run from bottom to top while v grows downward, so the list starts at the region's
        // yMax.
        float vs[4] = {g.yMax() / th, (g.yMax() - bo) / th, (g.y + tp) / th, g.y / th};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                Rect q{xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]};
                // Skips patches without area, such as the outer ones of a sprite with no border on
                // that side.
                if (q.width <= 0 || q.height <= 0) continue;
                UvMap pm{q, us[xi], vs[yi], us[xi + 1], vs[yi + 1]};
                EmitRectQuad(b, tex, world, q, pm, c);
            }
        return;
    }

    // Also takes a sliced image that has no sprite, and a full fill, which needs no cutting.
    if (type != Type::Filled || fillAmount >= 1) {
        EmitRectQuad(b, tex, world, r, m, c);
        return;
    }
    float f = Clamp01(fillAmount);
    // Nothing to draw at zero; this also keeps sweep, a divisor below, from being 0.
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
        Rect q = r;
        q.width = r.width * f;
        // Origin 1 keeps the right edge fixed. The uv map still covers the full rect, so a partial
        // fill reveals part of the sprite instead of squeezing it: f = 0.25 from the right shows
        // its last quarter.
        if (fillOrigin == 1) q.x = r.xMax() - q.width;
        EmitRectQuad(b, tex, world, q, m, c);
        return;
    }
    if (fillMethod == FillMethod::Vertical) {
        Rect q = r;
        q.height = r.height * f;
        if (fillOrigin == 1) q.y = r.yMax() - q.height;
        EmitRectQuad(b, tex, world, q, m, c);
        return;
    }
    // Radial: a fan from the centre, from the origin's direction through f of a full turn.
    static constexpr float kOriginDeg[4] = {270, 0, 90, 180};
    float start = kOriginDeg[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counter-clockwise, so a clockwise fill has a negative sweep.
    float sweep = 360.0f * f * (fillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles{start};
    // Corner directions, so that the fan follows the rect's edges exactly.
    float cornerDeg[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 corner{i == 0 || i == 3 ? r.xMax() : r.x, i < 2 ? r.yMax() : r.y};
        Vec2 d = corner - r.center();
        cornerDeg[i] = std::atan2(d.y, d.x) * 180.0f / 3.14159265358979f;
    }
    std::vector<float> inner;
    for (float cd : cornerDeg) {
        for (int k = -1; k <= 1; ++k) {
            float a = cd + 360.0f * static_cast<float>(k);
            // Position of the corner within the sweep, 0 at the start and 1 at the end, whichever
            // way it turns. For a square filled a quarter clockwise from the bottom, start is 270
            // and sweep -90; the lower-left corner at 225 gets 0.5 and splits the fan into two
            // triangles.
            float rel = (a - start) / sweep;
            if (rel > 0 && rel < 1) inner.push_back(a);
        }
    }
    // Sorting by position in the sweep, not by angle, puts clockwise corners in the right order
    // too.
    std::sort(inner.begin(), inner.end(), [&](float x, float y) { return (x - start) / sweep < (y - start) / sweep; });
    angles.insert(angles.end(), inner.begin(), inner.end());
    angles.push_back(start + sweep);
    Vec2 centre = r.center();
    std::vector<Vertex> tri;
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        Vec2 p[3] = {centre, RectBoundary(r, angles[i]), RectBoundary(r, angles[i + 1])};
        for (Vec2 lp : p) tri.push_back({world.Apply(lp), m.At(lp), c});
    }
    b.Triangles(tex, tri.data(), tri.size());
}

// --- text ----------------------------------------------------------------------------

namespace {

// Code points of scripts written without spaces between words: a line may break before any.
bool BreaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

// Decodes the UTF-8 code point at i and sets len to its byte count, cut short at the end of the
// string so that no read passes it. The mask keeps the lead byte's payload: E4 B8 AD has len 3,
// starts from 4 and ends as 0x4E2D. Requires i < s.size().
uint32_t LeadCodePoint(std::string_view s, size_t i, size_t& len) {
    const auto c = static_cast<unsigned char>(s[i]);
    len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

}  // namespace

// Wraps paragraph by paragraph, keeping the existing line breaks. Words, single spaces and single
// characters of unspaced scripts are added to the line until the measured width passes the limit.
// The whole candidate line is measured each time, not the sum of its pieces. A width of 0 or less
// returns the text as it is.
std::string WrapText(std::string_view language, std::string_view font, int size, std::string_view text, float width,
                     TextDirection direction) {
    if (width <= 0) return std::string(text);
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        // Greedy: take break chances while the line still fits.
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t len = 0;
            const uint32_t cp = LeadCodePoint(para, i, len);
            // The next piece: one character of a script without spaces, else up to the next space.
            size_t j = i + len;
            if (!BreaksAnywhere(cp) && cp != ' ')
                while (j < para.size()) {
                    size_t l2 = 0;
                    const uint32_t c2 = LeadCodePoint(para, j, l2);
                    if (c2 == ' ' || BreaksAnywhere(c2)) break;
                    j += l2;
                }
            std::string_view piece = para.substr(i, j - i);
            std::string candidate = line + std::string(piece);
            // An empty line accepts any piece, so a word wider than the limit still gets placed
            // and the loop moves on. Spaces are added unmeasured, and those left at the end of a
            // line are removed when it breaks.
            if (!line.empty() && piece != " " && MeasureText(language, font, size, candidate, direction).x > width) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                out += line;
                out += '\n';
                line.clear();
                if (piece == " ") {
                    i = j;
                    continue;
                }
                candidate = std::string(piece);
            }
            line = std::move(candidate);
            i = j;
        }
        out += line;
        // Leaves after the last paragraph, before a newline is added; text ending in '\n' gets one
        // more, empty paragraph first and so keeps its ending.
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

float Text::preferredWidth() const {
    // Measures the text as Emit would lay it out, wrapped if wrap is set. Without a node the width
    // is 0, which WrapText takes as no wrapping.
    const std::string shown =
        wrap ? WrapText(language, font, fontSize, text, node() ? node()->rect().width : 0, direction) : text;
    return MeasureText(language, font, fontSize, shown, direction).x;
}

void Text::Emit(DrawBuilder& b, const Affine& world, float alpha) const {
    if (!node() || text.empty()) return;
    TextDraw t;
    t.language = language.empty() ? TextLanguage() : language;
    t.direction = direction;
    t.text = wrap ? WrapText(t.language, font, fontSize, text, node()->rect().width, direction) : text;
    t.font = font;
    t.size = fontSize;
    t.color = color;
    t.color.a *= alpha;
    if (t.color.a <= 0) return;
    t.outline = outlineColor;
    t.outline.a *= alpha;
    t.outlineSize = outlineSize;
    t.align = alignment;
    // Direction is judged on the unwrapped text.
    if (TextRightToLeft(t.language, direction, text)) {
        // A right-to-left paragraph starts at the right: left and right alignment swap.
        const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
        // TextAlign lists three columns per row, so column c becomes 2 - c in the same row:
        // UpperLeft (0) turns into UpperRight (2), LowerRight (8) into LowerLeft (6). The centre
        // column stays.
        if (column != 1) t.align = static_cast<TextAlign>(row * 3 + (2 - column));
    }
    t.world = world;
    t.rect = node()->rect();
    b.Text(std::move(t));
}

// --- button --------------------------------------------------------------------------

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the button's own node, so a CanvasGroup beside the button counts as well
    // as those above.
    for (const Node* n = node(); n; n = n->parent())
        if (auto* g = n->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

// Does not check IsInteractable; OnPointerClick does that before calling it.
void Button::Click() {
    // Listeners may add or clear listeners; run the ones present at the click.
    std::vector<Listener> now = listeners_;
    for (auto& l : now)
        if (l) l();
}

void Button::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}
// Clears the press without asking IsInteractable, so a button that becomes non-interactable while
// held is still released.
void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) Click();
}

void Button::Update(float dt) {
    if (!scaleOnPress) return;
    float target = pressed_ ? 0.92f : 1.0f;
    // At rest the node's scale is left alone, and the next press captures a new rest scale. Exact
    // comparison works because the min and max below land on the target itself.
    if (pressScale_ == target && !pressed_) {
        hasRest_ = false;
        return;
    }
    Node* n = node();
    if (!hasRest_) {
        restScale_ = n->localScale;
        hasRest_ = true;
    } else {
        // Something else (a tween) may have scaled the node meanwhile: take that as the rest.
        Vec3 expect = restScale_ * pressScale_;
        // Divides the current feedback out again: with pressScale_ at 0.95 and a node set to
        // 0.475, the rest becomes 0.5. pressScale_ stays within 0.92..1, so the division is well
        // defined.
        if (std::fabs(expect.x - n->localScale.x) > 1e-4f || std::fabs(expect.y - n->localScale.y) > 1e-4f)
            restScale_ = n->localScale * (1.0f / pressScale_);
    }
    // The step equals dt, and the way from 1 to 0.92 is 0.08, hence 0.08 s.
    float step = dt / 0.08f * 0.08f;  // reaches the target in 0.08 s
    if (pressScale_ < target)
        pressScale_ = std::min(target, pressScale_ + step);
    else
        pressScale_ = std::max(target, pressScale_ - step);
    n->localScale = restScale_ * pressScale_;
}

void Button::OnDisable() {
    // Puts the unpressed scale back, since a button disabled while shrunk would otherwise keep the
    // smaller size as its own.
    if (hasRest_ && node()) node()->localScale = restScale_;
    pressed_ = false;
    pressScale_ = 1;
    hasRest_ = false;
}

// --- input field ---------------------------------------------------------------------

namespace {
Ref<InputField> g_focused;
}

void InputField::Awake() {
    // A label assigned beforehand is kept; the search by name is the fallback.
    if (!textComponent)
        if (Node* t = node()->FindDeep("Text")) textComponent = t->GetComponent<Text>();
    Refresh();
}

void InputField::Focus() {
    // The previous field ends first, so its onEndEdit runs before this one is marked focused.
    // Focusing the same field again ends nothing.
    if (InputField* old = g_focused.get(); old && old != this) old->EndEdit();
    focused_ = true;
    g_focused = this;
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Focus is dropped before the callback, so a listener may focus another field, and a nested
    // EndEdit returns at once.
    focused_ = false;
    if (g_focused.get() == this) g_focused.Reset();
    if (onEndEdit) onEndEdit(text);
}

// Gives up focus without calling onEndEdit, unlike EndEdit.
void InputField::OnDisable() {
    if (focused_) {
        focused_ = false;
        if (g_focused.get() == this) g_focused.Reset();
    }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
static size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Appends whole code points one at a time, so the limit cannot cut a character in half. The label
// is refreshed before onValueChanged, which runs at most once per call and not at all if nothing
// was accepted.
void InputField::Type(std::string_view utf8) {
    std::string before = text;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        std::string_view cp = utf8.substr(i, len);
        i += len;
        if (contentType == ContentType::Integer) {
            bool digit = len == 1 && c >= '0' && c <= '9';
            // A minus is accepted while the field is empty: typing "-5-3" into an empty field
            // leaves "-53".
            bool sign = len == 1 && c == '-' && text.empty();
            if (!digit && !sign) continue;
        }
        // Checked after the filter, so rejected characters do not use up the limit. With a limit
        // of 3 and "ab" present, typing "cde" adds just "c".
        if (characterLimit > 0 && CodePoints(text) >= static_cast<size_t>(characterLimit)) break;
        text.append(cp);
    }
    if (text != before) {
        Refresh();
        if (onValueChanged) onValueChanged(text);
    }
}

void InputField::Backspace() {
    if (text.empty()) return;
    // Steps back over continuation bytes to the lead byte, so the erase removes one whole code
    // point.
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
    Refresh();
    if (onValueChanged) onValueChanged(text);
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) {
        t->text = text;
        // Set on each refresh, so the label's direction follows what is typed even if the label
        // was set up otherwise.
        t->direction = TextDirection::FromText;
    }
}

InputField* FocusedInputField() { return g_focused.get(); }

}  // namespace sk

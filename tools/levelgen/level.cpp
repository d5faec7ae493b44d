/*
 * Generates one level from a seed and a level number: picks the scene kind and the targets, paints
 * the scene, places targets and then clutter, and writes the picture, item atlas, scene
 * description and prefab. The written level is then measured, and one with faults is made again
 * with another random stream. The curve, scene kind, group sizes and targets are recomputed from
 * their arguments, so separate calls agree. Targets hold the first places in the list of placed
 * objects and the sprite list runs parallel to it; the later steps rely on both.
 */
#include "level.h"

#include "levelcheck.h"
#include "objects.h"
#include "rng.h"
#include "scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

namespace levelgen {

namespace fs = std::filesystem;
using nlohmann::json;

// The paths are relative to the content root; the prefab lies beside the level's folder, not
// inside it.
std::string LevelDir(int psb) { return "Assets/Prefabs/Levels/CleanUp/level_cleanup_" + std::to_string(psb); }
std::string LevelPrefab(int psb) { return LevelDir(psb) + ".prefab"; }

// Difficulty rises linearly from level 1 (t = 0) to level 21 (t = 1) and stays flat after that.
// Level 11 has t = 0.5, which gives scale 1.04, a shortest side of 79 px and 70 decoys.
Curve CurveAt(int psb) {
    Curve c;
    c.t = std::clamp((psb - 1) / 20.0f, 0.0f, 1.0f);
    c.scale = 1.22f - 0.36f * c.t;
    c.minShortSide = 96 - 34 * c.t;
    // Level 1 asks for no covered targets. Level 21 aims at 0.55, with accepted limits of 0.41 and
    // 0.80.
    c.coveredShare = psb == 1 ? 0.0f : 0.12f + 0.43f * c.t;
    c.coveredShareMin = std::max(0.0f, c.coveredShare - 0.14f);
    c.coveredShareMax = psb == 1 ? 0.2f : std::min(0.85f, c.coveredShare + 0.25f);
    c.maxCover = 0.2f + 0.25f * c.t;
    c.decoys = int(std::lround(30 + 80 * c.t));
    c.tone = 0.12f + 0.16f * c.t;
    c.minClutterPerMpx = 3 + 10 * c.t;
    c.maxClutterPerMpx = 12 + 22 * c.t;
    return c;
}

// psb must be at least 1, since a smaller number would make the index below negative.
SceneKind KindOf(uint64_t seed, int psb) {
    // One order of the kinds, repeated: each kind comes back only after all the
    // others, and the first level is always the living room.
    constexpr int n = int(SceneKind::Count);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    // Seeded without the level number, so all levels of one seed see the same order.
    Rng r(seed * 7919ull + 17);
    r.Shuffle(order);
    // A swap keeps the order a permutation: the kind that was first takes the living room's old
    // place.
    std::swap(order[0], *std::find(order.begin(), order.end(), int(SceneKind::LivingRoom)));
    return SceneKind(order[size_t((psb - 1) % n)]);
}

namespace {

constexpr int kPictureH = 1920;
constexpr float kMinHit = 150;  // the game widens every hit box side to at least this, local units
constexpr int kIconBox = 128;   // strip icons are drawn to fit this square, px
constexpr int kRecentLevels = 5;  // no target shows up again within this many consecutive levels

// The object must share a family bit with the scene and exist in the font. One that can neither
// stand nor lie also needs a scene that offers hooks.
bool Usable(const ObjectInfo& o, SceneKind kind, EmojiFont& font) {
    if (!(o.family & FamiliesOf(kind)) || !font.Has(o.emoji)) return false;
    return (o.poses & (kStand | kLie)) || OffersHooks(kind);
}

// Has its own generator, so TargetsOf and GenerateLevel get the same counts without passing them
// around. Level 1 is fixed at three groups of four.
std::vector<int> GroupCounts(uint64_t seed, int psb) {
    Rng r(seed * 2654435761ull + uint64_t(psb) * 97 + 5);
    const Curve c = CurveAt(psb);
    const int groups = psb == 1 ? 3 : (r.Chance(0.25f + 0.5f * c.t) ? 4 : 3);
    std::vector<int> counts;
    // The upper limit grows by rounding: levels 2 to 5 stay at 4 per group, level 6 (t = 0.25)
    // allows 5, and levels from t = 0.75 on allow 6.
    for (int g = 0; g < groups; ++g) counts.push_back(psb == 1 ? 4 : r.Int(4, 4 + int(std::lround(2 * c.t))));
    return counts;
}

}  // namespace

std::vector<char32_t> TargetsOf(uint64_t seed, int psb, EmojiFont& font) {
    // Each level's choice depends on the levels before it, so walk from level 1;
    // this is cheap next to painting and keeps every level computable on its own.
    std::vector<std::vector<char32_t>> chosen;
    for (int l = 1; l <= psb; ++l) {
        std::set<char32_t> recent;
        // Looks back at four levels, which together with the current one makes the five. For level
        // 7 these are levels 6 down to 3, stored at indices 5 down to 2.
        for (int back = 1; back < kRecentLevels && l - back >= 1; ++back)
            for (char32_t e : chosen[size_t(l - back - 1)]) recent.insert(e);
        const SceneKind kind = KindOf(seed, l);
        std::vector<char32_t> pool;
        for (const ObjectInfo& o : Objects())
            if (Usable(o, kind, font) && !recent.count(o.emoji)) pool.push_back(o.emoji);
        // The shuffle starts from the order of Objects(), so reordering or extending that table
        // can change the targets of existing seeds, and through the recent set those of later
        // levels too.
        Rng r(seed * 6364136223846793005ull + uint64_t(l) * 1442695040888963407ull);
        r.Shuffle(pool);
        int total = 0;
        for (int n : GroupCounts(seed, l)) total += n;
        std::vector<char32_t> pick;
        std::set<int> kin;
        for (char32_t e : pool) {
            if (int(pick.size()) == total) break;
            // Set 0 means the object belongs to no look-alike set, so it neither blocks others nor
            // is blocked.
            const int k = LookAlikeSet(e);
            if (k && kin.count(k)) continue;  // two look-alikes would both be targets of one level
            if (k) kin.insert(k);
            pick.push_back(e);
        }
        // A shortage at an earlier level also stops the request, because later choices depend on
        // it.
        if (int(pick.size()) < total)
            throw std::runtime_error("level " + std::to_string(l) + ": only " + std::to_string(pick.size()) + " objects fit a " +
                                     SceneName(kind) + ", " + std::to_string(total) + " are needed");
        chosen.push_back(std::move(pick));
    }
    return chosen.back();
}

namespace {

const ObjectInfo& Info(char32_t e) {
    for (const ObjectInfo& o : Objects())
        if (o.emoji == e) return o;
    throw std::runtime_error("unknown object U+" + std::to_string(uint32_t(e)));
}

// An object's place in the picture. The size is the one before rotation; HalfX and HalfY give the
// half extents of the upright box around the rotated one. A 100 x 60 object turned by 30 degrees
// has HalfX 58.3 and HalfY 51.
struct Placed {
    char32_t emoji = 0;
    bool target = false;
    // Both count from 1 for targets and stay 0 for clutter.
    int group = 0, index = 0;
    float x = 0, y = 0;  // centre in picture pixels, y down
    int w = 0, h = 0;    // drawn size, px
    float rot = 0;       // degrees, counter-clockwise
    // Index into the scene's supports; -1 until the object has a place.
    int support = -1;
    Pose pose = kStand;
    bool front = false;  // drawn in front of the targets
    float bottom() const { return y + HalfY(); }
    float HalfX() const {
        const float a = rot * 3.14159265f / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        return c * w / 2 + s * h / 2;
    }
    float HalfY() const {
        const float a = rot * 3.14159265f / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        return s * w / 2 + c * h / 2;
    }
};

// Half extents of the axis-aligned bound of the widened, rotated hit box.
void HitBound(const Placed& p, float& hx, float& hy) {
    // The size is widened before the rotation: an unrotated 90 x 200 item gets half extents of 75
    // and 100.
    const float bw = std::max(float(p.w), kMinHit) / 2, bh = std::max(float(p.h), kMinHit) / 2;
    const float a = p.rot * 3.14159265f / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    hx = c * bw + s * bh;
    hy = s * bw + c * bh;
}

bool HitsOverlap(const Placed& a, const Placed& b, float gap) {
    float ax, ay, bx, by;
    HitBound(a, ax, ay);
    HitBound(b, bx, by);
    // Compares upright bounds, so two tilted boxes may count as overlapping although their corners
    // miss each other.
    return std::fabs(a.x - b.x) < ax + bx + gap && std::fabs(a.y - b.y) < ay + by + gap;
}

// Share of the smaller of two drawn bounds that the other one overlaps.
float BoundsOverlap(const Placed& a, const Placed& b) {
    // Unrotated squares of 100 and 50 px, with centres 60 px apart in x and level in y, overlap by
    // 15 x 50 px, which is 0.3 of the smaller one. Bounds that merely touch give 0.
    const float ox = std::min(a.x + a.HalfX(), b.x + b.HalfX()) - std::max(a.x - a.HalfX(), b.x - b.HalfX());
    const float oy = std::min(a.y + a.HalfY(), b.y + b.HalfY()) - std::max(a.y - a.HalfY(), b.y - b.HalfY());
    if (ox <= 0 || oy <= 0) return 0;
    const float area = std::min(4 * a.HalfX() * a.HalfY(), 4 * b.HalfX() * b.HalfY());
    return ox * oy / std::max(area, 1.0f);
}

// Emoji drawn at the item's size, toned toward the scene's colour and given
// the same ink outline as everything the scene painter draws.
Canvas RenderObject(const Canvas& glyph, int w, int h, Rgba sceneTint, float tone) {
    constexpr int kLine = 2;  // outline width, px
    Canvas c(w, h);
    // Leaves room for the outline on both sides. The scale comes from the width alone, which works
    // because callers derive w and h from the glyph's own proportions. A 136 px wide glyph drawn
    // at w = 68 is scaled by 64 / 136.
    c.DrawImage(glyph, w / 2.0f, h / 2.0f, float(w - 2 * kLine) / glyph.Width(), 0);
    for (size_t i = 0; i < c.Data().size(); i += 4) {
        float* q = &c.Data()[i];
        // The channels are premultiplied, so the brightness carries the alpha as well and the
        // blended colour stays premultiplied. Alpha itself is not touched; tone 0 would leave the
        // glyph as it is.
        const float lum = 0.3f * q[0] + 0.59f * q[1] + 0.11f * q[2];
        for (int ch = 0; ch < 3; ++ch) {
            const float tint = ch == 0 ? sceneTint.r : ch == 1 ? sceneTint.g : sceneTint.b;
            q[ch] += (lum * tint * 1.1f - q[ch]) * tone;
        }
    }
    Canvas out(w, h);
    const Rgba ink = Hex(0x3B2A20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = 0;
            // Spreads the glyph's alpha outwards by taking the highest value nearby. The limit of
            // 5 on the squared distance lets in offsets such as (2, 1) but not the corners (2, 2),
            // which rounds the outline.
            for (int dy = -kLine; dy <= kLine; ++dy)
                for (int dx = -kLine; dx <= kLine; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy > kLine * kLine + 1 || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    a = std::max(a, c.Data()[(size_t(sy) * w + sx) * 4 + 3]);
                }
            float* q = &out.Data()[(size_t(y) * w + x) * 4];
            // The outline is at most 80 % opaque, and its colour is multiplied by the reduced
            // alpha to stay premultiplied. The glyph is composited on top afterwards, so the ink
            // shows around it.
            a *= 0.8f;
            q[0] = ink.r * a;
            q[1] = ink.g * a;
            q[2] = ink.b * a;
            q[3] = a;
        }
    out.Composite(c, 0, 0);
    return out;
}

// Soft contact shadow under something resting on a surface, or a cast shadow
// on the wall behind something hanging.
Canvas ContactShadow(int w, int h, bool hanging) {
    // A resting shadow is a flat ellipse with a half height of at least 7 px. For a 100 x 120
    // object rx is 48 and ry 9.6, so the canvas with its padding is 120 x 43.
    const float rx = w * (hanging ? 0.42f : 0.48f), ry = hanging ? h * 0.45f : std::max(7.0f, h * 0.08f);
    const int pad = 12, cw = int(rx * 2) + pad * 2, ch = int(ry * 2) + pad * 2;
    Canvas c(cw, ch);
    Style st;
    st.fill = Radial({0, 0, 0, hanging ? 0.22f : 0.5f}, {0, 0, 0, 0}, cw / 2.0f, ch / 2.0f, std::max(rx, ry) + pad * 0.5f);
    const float cx = cw / 2.0f, cy = ch / 2.0f;
    c.DrawShape(0, 0, float(cw), float(ch), [=](float x, float y) { return SdEllipse(x, y, cx, cy, rx + pad * 0.7f, ry + pad * 0.5f); }, st);
    return c;
}

// Where a shadow sits relative to the object's centre.
void ShadowOffset(const Placed& p, float& dx, float& dy) {
    if (p.pose == kHang) {
        dx = 8;
        dy = 10;
    } else {
        dx = 0;
        // Layout::Place sinks resting objects 3 px below their line; taking 3 off here puts the
        // shadow's centre back on that line.
        dy = p.HalfY() - 3;
    }
}

// Share of the object's opaque pixels that the layer, and the objects drawn in
// front of it, cover.
struct Sprite {
    // Borrowed pointers: the vectors they point into must not grow while a Sprite is in use.
    const Canvas* image;
    const Placed* at;
};
float Coverage(const Canvas& sprite, const Placed& p, const Canvas& layer, const std::vector<Sprite>& before = {}) {
    // The diagonal makes the square large enough for any rotation: a 90 x 120 object gives 150 + 4
    // = 154 px. ox and oy are the square's corner in the picture.
    const int ext = int(std::ceil(std::hypot(float(p.w), float(p.h)))) + 4;
    const int ox = int(std::floor(p.x - ext / 2.0f)), oy = int(std::floor(p.y - ext / 2.0f));
    Canvas t(ext, ext), cover(ext, ext);
    t.DrawImage(sprite, p.x - ox, p.y - oy, 1, p.rot);
    for (int y = 0; y < ext; ++y)
        for (int x = 0; x < ext; ++x) {
            const int lx = ox + x, ly = oy + y;
            // Parts of the square outside the layer are skipped and add no cover.
            if (lx >= 0 && ly >= 0 && lx < layer.Width() && ly < layer.Height())
                cover.Data()[(size_t(y) * ext + x) * 4 + 3] = layer.Data()[(size_t(ly) * layer.Width() + lx) * 4 + 3];
        }
    // Objects whose bounds cannot reach the square are left out to save drawing them.
    for (const Sprite& s : before)
        if (std::fabs(s.at->x - p.x) < ext / 2.0f + s.at->HalfX() && std::fabs(s.at->y - p.y) < ext / 2.0f + s.at->HalfY())
            cover.DrawImage(*s.image, s.at->x - ox, s.at->y - oy, 1, s.at->rot);
    double total = 0, hidden = 0;
    for (size_t i = 3; i < t.Data().size(); i += 4) {
        const float a = t.Data()[i];
        total += a;
        // Each pixel counts by its alpha, so soft edges weigh less than solid parts.
        hidden += a * cover.Data()[i];
    }
    // A sprite without opaque pixels counts as uncovered and avoids a division by zero.
    return total > 0 ? float(hidden / total) : 0;
}

void Over(Canvas& dst, const Canvas& src, float cx, float cy, float rot = 0, Rgba tint = {1, 1, 1, 1}) { dst.DrawImage(src, cx, cy, 1, rot, tint); }

Canvas Crop(const Canvas& src, int x0, int y0, int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            // Pixels beyond the source are skipped while the canvas keeps the requested size, so a
            // crop at the picture's edge stays centred on its item.
            if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
            for (int ch = 0; ch < 4; ++ch) c.Data()[(size_t(y) * w + x) * 4 + ch] = src.Data()[(size_t(sy) * src.Width() + sx) * 4 + ch];
        }
    return c;
}

// Returns a tint rather than a plain average: the mean is divided by its own brightness, so grey
// gives 1, 1, 1. A mean of 0.6, 0.5, 0.4 has brightness 0.519 and gives about 1.16, 0.96, 0.77.
Rgba MeanColour(const Canvas& c) {
    double r = 0, g = 0, b = 0, a = 0;
    // Sampling one pixel in 37 is enough for an average; the step is a multiple of 4 to stay on
    // the red channel.
    for (size_t i = 0; i < c.Data().size(); i += 4 * 37) {
        r += c.Data()[i];
        g += c.Data()[i + 1];
        b += c.Data()[i + 2];
        a += c.Data()[i + 3];
    }
    a = std::max(a, 1e-6);
    // The lower limit of 0.05 used in the divisions below keeps a nearly black scene from
    // producing huge factors.
    const float lum = float(0.3 * r / a + 0.59 * g / a + 0.11 * b / a);
    return {float(r / a) / std::max(lum, 0.05f), float(g / a) / std::max(lum, 0.05f), float(b / a) / std::max(lum, 0.05f), 1};
}

// Shelf packer for the item atlas.
class Atlas {
public:
    explicit Atlas(int width) : width_(width) {}
    struct Slot {
        int x, y, w, h;
    };
    // Fills a row from left to right and starts a new one below the tallest image when the next
    // does not fit, with 2 px between neighbours. At width 2048 and x_ = 1900, a 150 px image
    // needs 2052 and moves down. Images must be at most width_ - 2 wide to fit a row.
    Slot Add(Canvas img) {
        if (x_ + img.Width() + 2 > width_) {
            x_ = 0;
            y_ += rowH_ + 2;
            rowH_ = 0;
        }
        Slot s{x_, y_, img.Width(), img.Height()};
        x_ += img.Width() + 2;
        rowH_ = std::max(rowH_, img.Height());
        // The slot has to be filled in before this move, which gives the image's pixels away.
        images_.push_back({s, std::move(img)});
        return s;
    }
    Canvas Build() const {
        int h = y_ + rowH_;
        // Rounds the height up to a multiple of 4: 301 becomes 304. An atlas without images still
        // gets 4 rows.
        h = (h + 3) / 4 * 4;
        Canvas out(width_, std::max(h, 4));
        for (const auto& [s, img] : images_) out.Paste(img, s.x, s.y);
        return out;
    }

private:
    int width_, x_ = 0, y_ = 0, rowH_ = 0;
    // Held until Build, because the height is known only after the last Add.
    std::vector<std::pair<Slot, Canvas>> images_;
};

json Rect(float x, float y, float w, float h, float rot = 0) {
    json r = {{"pos", {x, y}}, {"size", {w, h}}};
    if (rot != 0) r["rot"] = rot;
    return r;
}

// A null colour and the default raycast are left out of the node, so the prefab holds just what
// differs.
json ImageNode(const std::string& name, json rect, const std::string& sprite, json color = nullptr, bool raycast = true) {
    json img = {{"type", "Image"}, {"sprite", sprite}};
    if (!color.is_null()) img["color"] = color;
    if (!raycast) img["raycast"] = false;
    return {{"name", name}, {"rect", std::move(rect)}, {"components", json::array({img})}};
}

// Appends the slot as x, y, width and height, for example "items.png#0,0,120,43".
std::string Region(const std::string& tex, const Atlas::Slot& s) {
    return tex + "#" + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.w) + "," + std::to_string(s.h);
}

// Does not create folders; GenerateLevel makes the level's folder before calling it.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// Lays objects out on the scene's supports.
class Layout {
public:
    Layout(const Scene& s, const Curve& c, Rng& r, EmojiFont& f) : scene_(s), curve_(c), rng_(r), font_(f), hookUsed_(s.supports.size(), false) {}

    std::vector<Placed> placed;

    // Tries to put the object somewhere it can rest; `accept` has the last word.
    template <class Accept>
    bool Place(Placed p, bool tutorial, const Accept& accept, int tries = 1500) {
        // Works by trial: each try draws a support, a size, a pose and a position, and drops the
        // draw when a check fails. A false result means that no support suits the object or that
        // the tries ran out; nothing is recorded then.
        const ObjectInfo& o = Info(p.emoji);
        const Canvas& g = font_.Glyph(p.emoji);
        const float aspect = float(std::min(g.Width(), g.Height())) / float(std::max(g.Width(), g.Height()));
        std::vector<int> cands;
        std::vector<float> weight;
        float total = 0;
        for (size_t i = 0; i < scene_.supports.size(); ++i) {
            const Support& s = scene_.supports[i];
            // A hook takes one object that can hang; the other supports take whatever can stand or
            // lie.
            const bool ok = s.kind == Support::Kind::Hook ? (o.poses & kHang) && !hookUsed_[i] : (o.poses & (kStand | kLie)) != 0;
            if (!ok) continue;
            // Targets spread by how many hit boxes fit; clutter favours furniture over the floor.
            const float len = s.x1 - s.x0, rows = std::max(1.0f, (s.y1 - s.y0) / 170);
            // A ground strip 2400 px long and 340 px deep holds two rows, so it weighs 4800 for a
            // target but 720 for clutter.
            const float w = s.kind == Support::Kind::Hook ? 160.0f : s.kind == Support::Kind::Ground ? (p.target ? len * rows : len * 0.3f) : len;
            cands.push_back(int(i));
            weight.push_back(w);
            total += w;
        }
        if (cands.empty()) return false;
        for (int attempt = 0; attempt < tries; ++attempt) {
            float pick = rng_.Range(0, total);
            // Walks the weights until the draw is used up. With weights 160, 800 and 720, a pick
            // of 1000 leaves 840, then 40, and ends on the third. The bound on k keeps rounding
            // from running past the last one.
            size_t k = 0;
            while (k + 1 < cands.size() && pick > weight[k]) pick -= weight[k++];
            const int si = cands[k];
            const Support& s = scene_.supports[size_t(si)];
            float depth = s.depth, groundY = 0;
            if (s.kind == Support::Kind::Ground) {
                groundY = rng_.Range(s.y0, s.y1);
                // Objects shrink with distance: at the far edge y0 the depth is 82 % of the
                // support's, at the near edge y1 all of it.
                depth = s.depth * (0.82f + 0.18f * (groundY - s.y0) / std::max(1.0f, s.y1 - s.y0));
            }
            float longSide = tutorial ? 150.0f : o.size * depth * curve_.scale * rng_.Range(0.92f, 1.08f);
            // Dividing by the aspect turns the limit on the short side into one on the long side:
            // 79 px at aspect 0.5 needs 158. The cap of 210 comes last and wins, so a very slim
            // object can stay below the short-side limit. The tutorial item passes through here
            // too and may grow beyond 150.
            longSide = std::clamp(std::max(longSide, curve_.minShortSide / aspect), 40.0f, 210.0f);
            const float k2 = longSide / float(std::max(g.Width(), g.Height()));
            p.w = std::max(24, int(std::lround(g.Width() * k2)));
            p.h = std::max(24, int(std::lround(g.Height() * k2)));
            p.support = si;
            if (s.kind == Support::Kind::Hook) {
                p.pose = kHang;
                p.rot = tutorial ? 0 : rng_.Range(-4, 4);
                p.x = s.x0;
                // Puts the top of the rotated bounds 4 px above the hook point, so the object
                // seems to hang from it.
                p.y = s.y0 - 4 + p.HalfY();
            } else {
                // Objects that cannot stand lie everywhere; those that can do both lie only on the
                // ground, about half the time.
                const bool lie = !(o.poses & kStand) || ((o.poses & kLie) && s.kind == Support::Kind::Ground && rng_.Chance(0.5f));
                p.pose = lie ? kLie : kStand;
                p.rot = tutorial ? 0 : lie ? rng_.Range(-18, 18) : rng_.Range(-5, 5);
                const float hx = p.HalfX();
                // Too wide for this support; the try is used up and the next may draw another
                // support or size.
                if (s.x1 - s.x0 < 2 * hx + 4) continue;
                p.x = rng_.Range(s.x0 + hx, s.x1 - hx);
                const float base = s.kind == Support::Kind::Ground ? groundY : s.y0;
                // The bottom edge goes 3 px below the resting line, so that a tilted object does
                // not seem to float.
                p.y = base + 3 - p.HalfY();
                // Tests the point where the object rests, not its whole width, against the blocked
                // areas.
                if (s.kind == Support::Kind::Ground &&
                    std::any_of(scene_.blocks.begin(), scene_.blocks.end(),
                                [&](const Block& b) { return p.x > b.x0 && p.x < b.x1 && base > b.y0 && base < b.y1; }))
                    continue;
            }
            if (p.x - p.HalfX() < 8 || p.x + p.HalfX() > scene_.back.Width() - 8 || p.y - p.HalfY() < 8 || p.y + p.HalfY() > kPictureH - 4) continue;
            // Runs after the cheap checks, since the callback for targets renders a sprite.
            if (!accept(p)) continue;
            // Marked after acceptance, so a rejected try leaves the hook free.
            if (s.kind == Support::Kind::Hook) hookUsed_[size_t(si)] = true;
            // p is a copy; callers read the final position and size from the end of placed.
            placed.push_back(p);
            return true;
        }
        return false;
    }

private:
    // References: the scene, curve, generator and font must outlive the layout.
    const Scene& scene_;
    const Curve& curve_;
    Rng& rng_;
    EmojiFont& font_;
    std::vector<bool> hookUsed_;
};

}  // namespace

// Throws when the targets cannot be chosen, the clutter pool is too small, a file cannot be
// written or no attempt stays within its bounds. Each attempt that gets as far as writing
// overwrites the files of the one before.
void GenerateLevel(const LevelOptions& opt, EmojiFont& font) {
    const Curve curve = CurveAt(opt.psb);
    const SceneKind kind = KindOf(opt.seed, opt.psb);
    const std::vector<char32_t> targets = TargetsOf(opt.seed, opt.psb, font);
    // TargetsOf summed these same counts, so walking the groups uses up the targets exactly.
    const std::vector<int> counts = GroupCounts(opt.seed, opt.psb);
    // Holds nonzero sets only, so clutter without a look-alike set passes the filter below.
    std::set<int> targetKin;
    for (char32_t e : targets)
        if (int k = LookAlikeSet(e)) targetKin.insert(k);
    std::vector<char32_t> clutterPool;
    for (const ObjectInfo& o : Objects())
        if (Usable(o, kind, font) && std::find(targets.begin(), targets.end(), o.emoji) == targets.end() && !targetKin.count(LookAlikeSet(o.emoji)))
            clutterPool.push_back(o.emoji);
    if (clutterPool.size() < 8) throw std::runtime_error("too few clutter objects for a " + std::string(SceneName(kind)));

    std::vector<std::string> lastFaults;
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The attempt number is part of the seed: a retry gets a different scene, yet the same
        // options repeat the same sequence of attempts.
        Rng rng(opt.seed * 1000003ull + uint64_t(opt.psb) * 7777ull + uint64_t(attempt) * 131ull);
        const int width = 2400 + 80 * rng.Int(0, 10);
        Scene scene = PaintScene(kind, width, kPictureH, rng);
        // Taken before anything is drawn onto the scene, so all objects share one tint.
        const Rgba tint = MeanColour(scene.back);
        Layout lay(scene, curve, rng, font);

        // Targets first, apart from each other and clear of the foreground pieces
        // beyond what the curve allows.
        bool ok = true;
        int e = 0;
        for (size_t g = 0; g < counts.size() && ok; ++g)
            for (int i = 1; i <= counts[g] && ok; ++i) {
                Placed p;
                p.emoji = targets[size_t(e++)];
                p.target = true;
                p.group = int(g) + 1;
                p.index = i;
                // The first item of level 1 stands upright and unrotated at middle height, with
                // its centre between about y = 826 and 1094, and nothing may be put in front of
                // it.
                const bool tutorial = opt.psb == 1 && g == 0 && i == 1;
                ok = lay.Place(p, tutorial, [&](const Placed& q) {
                    if (tutorial && (q.y < kPictureH * 0.43f || q.y > kPictureH * 0.57f || q.pose != kStand)) return false;
                    for (const Placed& o : lay.placed)
                        if (HitsOverlap(q, o, 12)) return false;
                    // Rendered at the size of this try, because coverage depends on the drawn
                    // pixels. The overlap test above has already removed most of the hopeless
                    // tries cheaply.
                    const Canvas sprite = RenderObject(font.Glyph(q.emoji), q.w, q.h, tint, curve.tone);
                    const float cov = Coverage(sprite, q, scene.front);
                    return tutorial || opt.psb == 1 ? cov < 0.01f : cov <= curve.maxCover;
                });
            }
        // Starts over with a new scene, since earlier targets may have taken the room that this
        // one needed.
        if (!ok) {
            lastFaults = {"no free place for every target"};
            continue;
        }
        // sprites[i] is the image of lay.placed[i]; code that adds to one list has to keep the
        // other in step.
        std::vector<Canvas> sprites;
        for (const Placed& p : lay.placed) sprites.push_back(RenderObject(font.Glyph(p.emoji), p.w, p.h, tint, curve.tone));
        // Only targets have been placed so far, so indices below this are targets and those from
        // here on are clutter.
        const size_t nTargets = lay.placed.size();
        auto coverOf = [&](size_t i, const Canvas& layer) { return Coverage(sprites[i], lay.placed[i], layer); };

        // Clutter in front of some targets: another object standing before it.
        std::vector<size_t> frontIdx;
        // The list is rebuilt on each call because it points into vectors that grow between calls.
        auto frontSprites = [&](const Placed* extra, const Canvas* extraImage) {
            std::vector<Sprite> v;
            for (size_t k : frontIdx) v.push_back({&sprites[k], &lay.placed[k]});
            if (extra) v.push_back({extraImage, extra});
            return v;
        };
        // Whether one more object in front keeps every target it overlaps fairly visible;
        // `mine` gets how much it hides of target `of`.
        auto fairWith = [&](const Placed& d, const Canvas& ds, size_t of, float& mine) {
            // Counts the new object together with the scene's foreground and the front objects
            // accepted earlier, so small covers cannot add up past the limit. Passing nTargets as
            // `of` matches no target and leaves `mine` at 0.
            const auto before = frontSprites(&d, &ds);
            mine = 0;
            for (size_t j = 0; j < nTargets; ++j) {
                if (BoundsOverlap(lay.placed[j], d) <= 0) continue;
                const float c = Coverage(sprites[j], lay.placed[j], scene.front, before);
                if (j == of) mine = c;
                if (c > curve.maxCover || (opt.psb == 1 && lay.placed[j].group == 1 && lay.placed[j].index == 1 && c > 0)) return false;
            }
            return true;
        };
        // With a share of 0.335 and 15 targets, 5 should be covered; those already hidden by the
        // scenery count towards it.
        const int wantCovered = int(std::lround(curve.coveredShare * float(nTargets)));
        int covered = 0;
        for (size_t i = 0; i < nTargets; ++i)
            if (coverOf(i, scene.front) > 0.06f) ++covered;
        std::vector<size_t> order(nTargets);
        for (size_t i = 0; i < nTargets; ++i) order[i] = i;
        rng.Shuffle(order);
        for (size_t i : order) {
            if (covered >= wantCovered) break;
            // A copy, so it does not depend on lay.placed staying where it is when an object is
            // added below.
            const Placed t = lay.placed[i];
            // Skips hanging targets, which have no floor for a second object to stand on, the
            // tutorial item and targets already counted as covered.
            if (t.pose == kHang || (opt.psb == 1 && t.group == 1 && t.index == 1) || coverOf(i, scene.front) > 0.06f) continue;
            for (int tryN = 0; tryN < 14; ++tryN) {
                Placed d;
                d.emoji = clutterPool[size_t(rng.Int(0, int(clutterPool.size()) - 1))];
                const Canvas& g = font.Glyph(d.emoji);
                const float longSide = std::max(float(std::max(t.w, t.h)) * rng.Range(0.85f, 1.2f), 60.0f);
                const float k = longSide / float(std::max(g.Width(), g.Height()));
                d.w = int(std::lround(g.Width() * k));
                d.h = int(std::lround(g.Height() * k));
                d.pose = kStand;
                d.support = t.support;
                d.rot = rng.Range(-6, 6);
                d.front = true;
                const float side = rng.Chance(0.5f) ? -1.0f : 1.0f;
                // The centres lie 45 to 75 % of the summed half widths apart. With 50 px each,
                // that is 45 to 75 px, so the bounds share 55 to 25 px.
                d.x = t.x + side * rng.Range(0.45f, 0.75f) * (t.HalfX() + d.HalfX());
                // The bottom is set lower than the target's, so the object reads as standing
                // nearer to the viewer.
                d.y = t.bottom() + (scene.supports[size_t(t.support)].kind == Support::Kind::Ground ? rng.Range(10, 30) : 2) - d.HalfY();
                const Support& s = scene.supports[size_t(t.support)];
                // Lets the object reach at most 10 px past either end of a shelf.
                if (s.kind == Support::Kind::Surface && (d.x - d.HalfX() < s.x0 - 10 || d.x + d.HalfX() > s.x1 + 10)) continue;
                if (d.x - d.HalfX() < 0 || d.x + d.HalfX() > width || d.y + d.HalfY() > kPictureH) continue;
                Canvas ds = RenderObject(g, d.w, d.h, tint, curve.tone);
                float mine = 0;
                // Less than a tenth hidden would not count as covering, and too much hidden breaks
                // the limit; either way another object is tried.
                if (!fairWith(d, ds, i, mine) || mine < 0.1f) continue;
                lay.placed.push_back(d);
                sprites.push_back(std::move(ds));
                frontIdx.push_back(lay.placed.size() - 1);
                ++covered;
                break;
            }
        }

        // Dense clutter on every support; on the ground a nearer object stands in front.
        const int clutterTarget = curve.decoys * width / 2800;
        std::vector<char32_t> deck = clutterPool;  // dealt in turn, so that repeats spread out
        rng.Shuffle(deck);
        int onGround = 0;
        // The count follows the picture's width: 70 decoys at 2400 px make 60. Objects that find
        // no place are skipped, so the result may be lower.
        for (int n = 0; n < clutterTarget; ++n) {
            Placed d;
            d.emoji = deck[size_t(n) % deck.size()];
            const bool placedIt = lay.Place(d, false, [&](const Placed& q) {
                const bool ground = scene.supports[size_t(q.support)].kind == Support::Kind::Ground;
                // Refusing the floor here does not end the search; a later try can still draw a
                // shelf or a hook.
                if (ground && onGround * 2 >= clutterTarget) return false;  // at most half of it on the floor
                for (size_t j = 0; j < nTargets; ++j) {
                    const Placed& t = lay.placed[j];
                    // On shelves and hooks any overlap with a target is refused. On the ground the
                    // object must also reach at least 8 px lower than the target.
                    if (BoundsOverlap(q, t) <= 0) continue;
                    if (!ground || q.bottom() < t.bottom() + 8) return false;  // would be hidden behind a target
                }
                // Clutter may stand partly behind other clutter, as on a crowded shelf.
                for (const Placed& o : lay.placed)
                    if (!o.target && BoundsOverlap(q, o) > (ground ? 0.15f : 0.12f)) return false;
                return true;
            }, 60);
            if (placedIt && scene.supports[size_t(lay.placed.back().support)].kind == Support::Kind::Ground) ++onGround;
        }
        // Clutter that landed in front of a target is drawn in front; keep the cover fair.
        for (size_t i = nTargets; i < lay.placed.size(); ++i) {
            // Catches up on images for the objects added through lay.Place. Running in index order
            // keeps both lists parallel.
            if (i >= sprites.size()) sprites.push_back(RenderObject(font.Glyph(lay.placed[i].emoji), lay.placed[i].w, lay.placed[i].h, tint, curve.tone));
            Placed& d = lay.placed[i];
            // These were checked when they were put before their target.
            if (d.front) continue;
            bool before = false;
            for (size_t j = 0; j < nTargets; ++j)
                if (BoundsOverlap(d, lay.placed[j]) > 0) before = true;
            if (!before) continue;
            float mine = 0;
            if (fairWith(d, sprites[i], nTargets, mine)) {
                d.front = true;
                frontIdx.push_back(i);
            } else {
                // The entry stays in the list, as removing it would shift the indices held in
                // frontIdx and the matching sprites.
                d.emoji = 0;  // dropped
            }
        }

        // Compose: the scene, clutter far to near with its shadows, then the front layer.
        std::vector<size_t> back;
        for (size_t i = nTargets; i < lay.placed.size(); ++i)
            if (lay.placed[i].emoji) back.push_back(i);
        // A lower bottom edge means nearer, so nearer objects are drawn later and over the farther
        // ones.
        std::sort(back.begin(), back.end(), [&](size_t a, size_t b) { return lay.placed[a].bottom() < lay.placed[b].bottom(); });
        int clutter = 0;
        Canvas frontObjects(width, kPictureH);
        for (size_t i : back) {
            const Placed& d = lay.placed[i];
            float sx, sy;
            ShadowOffset(d, sx, sy);
            // Shadows go to the back layer even for front objects, so they fall behind the targets
            // and do not count as cover.
            Over(scene.back, ContactShadow(d.w, d.h, d.pose == kHang), d.x + sx, d.y + sy);
            Over(d.front ? frontObjects : scene.back, sprites[i], d.x, d.y, d.rot);
            ++clutter;
        }
        // Front clutter goes under the scene's own foreground pieces.
        frontObjects.Composite(scene.front, 0, 0);
        // From here on scene.front includes the front clutter, so later coverage tests and crops
        // take it in.
        scene.front = std::move(frontObjects);
        // Both layers are graded after all clutter is drawn in; the targets are separate sprites
        // and get the same grade one by one below.
        scene.grade.ApplyTo(scene.back, 0, 0);
        scene.grade.ApplyTo(scene.front, 0, 0);

        // Write the level.
        const std::string dir = LevelDir(opt.psb);
        const std::string texItems = dir + "/items.png", texPicture = dir + "/picture.jpg";
        const fs::path root(opt.contentRoot);
        fs::create_directories(root / dir);
        Atlas atlas(2048);
        const std::string base = "level_cleanup_" + std::to_string(opt.psb);
        json bg = ImageNode(base + "_bg", Rect(0, 0, float(width), float(kPictureH)), texPicture);
        json children = json::array();
        const bool wantPreview = !opt.previewPath.empty();
        // Copied while the back layer is still free of the foreground; targets and foreground are
        // added to the copy in that order.
        Canvas preview = wantPreview ? scene.back : Canvas();
        for (size_t i = 0; i < nTargets; ++i) {
            const Placed& p = lay.placed[i];
            const std::string name = "cleanup_" + std::to_string(opt.psb) + "_" + std::to_string(p.group) + "_" + std::to_string(p.index);
            // A copy, because it is graded and moved into the atlas while coverOf still needs the
            // original sprite.
            Canvas prop = sprites[i];
            // Passes the item's top-left corner in the picture, where the full layers pass 0, 0.
            scene.grade.ApplyTo(prop, p.x - p.w / 2.0f, p.y - p.h / 2.0f);
            Canvas sd = ContactShadow(p.w, p.h, p.pose == kHang);
            float sx, sy;
            ShadowOffset(p, sx, sy);
            const Canvas& glyph = font.Glyph(p.emoji);
            // Fits the longer side to the icon box: a 136 x 128 glyph becomes 128 x 120. The icon
            // comes from the plain glyph, without tint, outline or grade.
            const float iconK = float(kIconBox) / float(std::max(glyph.Width(), glyph.Height()));
            Canvas icon(int(std::lround(glyph.Width() * iconK)), int(std::lround(glyph.Height() * iconK)));
            icon.DrawImage(glyph, icon.Width() / 2.0f, icon.Height() / 2.0f, iconK, 0);
            // Prefab positions start at the picture's centre with y upwards, so in a 2400 px wide
            // picture the point (300, 1500) becomes (-900, -540). This is why the shadow's y
            // offset is subtracted below.
            const float lx = p.x - width / 2.0f, ly = kPictureH / 2.0f - p.y;
            if (wantPreview) {
                Over(preview, sd, p.x + sx, p.y + sy);
                Over(preview, prop, p.x, p.y, p.rot);
            }
            const Atlas::Slot sdSlot = atlas.Add(sd);
            const Atlas::Slot propSlot = atlas.Add(std::move(prop));
            const Atlas::Slot iconSlot = atlas.Add(std::move(icon));
            // Shadow first, the item, then what covers it: children draw in order.
            children.push_back(ImageNode(name + "_prop_sd", Rect(lx + sx, ly - sy, float(sdSlot.w), float(sdSlot.h)), Region(texItems, sdSlot), nullptr, false));
            children.push_back(ImageNode(name + "_prop", Rect(lx, ly, float(p.w), float(p.h), p.rot), Region(texItems, propSlot)));
            // Below 0.3 % the cover is too slight to deserve a mask of its own.
            if (coverOf(i, scene.front) > 0.003f) {
                // The part of the foreground over the item, so that it stays in front.
                const int hw = int(std::ceil(p.HalfX())) + 3, hh = int(std::ceil(p.HalfY())) + 3;
                // The crop measures twice hw by twice hh, so its centre falls on the whole pixel
                // x0 + hw, y0 + hh, from which the node's position is derived.
                const int x0 = int(std::floor(p.x)) - hw, y0 = int(std::floor(p.y)) - hh;
                Canvas mask = Crop(scene.front, x0, y0, hw * 2, hh * 2);
                const Atlas::Slot mSlot = atlas.Add(std::move(mask));
                children.push_back(ImageNode(name + "_prop_mask",
                                             Rect(x0 + hw - width / 2.0f, kPictureH / 2.0f - (y0 + hh), float(mSlot.w), float(mSlot.h)),
                                             Region(texItems, mSlot), nullptr, false));
            }
            json ui = ImageNode(name + "_ui", Rect(0, 0, float(iconSlot.w), float(iconSlot.h)), Region(texItems, iconSlot));
            // The icon node is written switched off.
            ui["active"] = false;
            children.push_back(std::move(ui));
        }
        if (wantPreview) preview.Composite(scene.front, 0, 0);
        Canvas& picture = scene.back;
        // Works in place on scene.back, so it has to follow the preview copy; the targets are not
        // part of this picture.
        picture.Composite(scene.front, 0, 0);
        bg["children"] = std::move(children);
        // The root says what the picture shows: the game plays that scene kind's music loop.
        json sceneTag = {{"type", "LevelScene"}, {"kind", SceneName(kind)}};
        json prefab = {{"format", 1},
                       {"root", {{"name", base}, {"components", json::array({std::move(sceneTag)})}, {"children", json::array({std::move(bg)})}}}};

        // The scene description beside the picture: what the validator's report
        // measures the level against. The game does not read it (its kind is also on the
        // prefab's root).
        json supports = json::array();
        // Written in the scene's own order, because the numbers in rests are indices into this
        // list.
        for (const Support& s : scene.supports)
            supports.push_back({{"kind", SupportKindName(s.kind)}, {"name", s.name}, {"x0", s.x0}, {"x1", s.x1}, {"y0", s.y0}, {"y1", s.y1}, {"depth", s.depth}});
        json rests = json::object();
        for (size_t i = 0; i < nTargets; ++i) {
            const Placed& p = lay.placed[i];
            // The key must equal the name of the item's node in the prefab, including "_prop".
            rests["cleanup_" + std::to_string(opt.psb) + "_" + std::to_string(p.group) + "_" + std::to_string(p.index) + "_prop"] = p.support;
        }
        // The clutter count leaves out dropped objects, and the bounds carry this level's limits
        // from the curve.
        json desc = {{"kind", SceneName(kind)}, {"place", opt.psb}, {"clutter", clutter}, {"supports", supports}, {"rests", rests},
                     {"bounds", {{"minScreenPx", levelcheck::kMinTargetScreenPx}, {"coveredShareMin", curve.coveredShareMin},
                                 {"coveredShareMax", curve.coveredShareMax}, {"minClutterPerMpx", curve.minClutterPerMpx},
                                 {"maxClutterPerMpx", curve.maxClutterPerMpx}}}};

        // All four files must be on disk before the report below reads the level back.
        if (!picture.WriteJpeg((root / texPicture).string(), 88)) throw std::runtime_error("cannot write " + texPicture);
        if (!atlas.Build().WritePng((root / texItems).string())) throw std::runtime_error("cannot write " + texItems);
        WriteText(root / dir / "scene.json", desc.dump(1) + "\n");
        WriteText(root / LevelPrefab(opt.psb), prefab.dump(1) + "\n");

        // Measure what was written; a level off its place on the curve is made again.
        const levelcheck::LevelReport report = levelcheck::ReportLevelFile((root / LevelPrefab(opt.psb)).string());
        lastFaults = report.faults;
        if (!lastFaults.empty()) continue;
        if (wantPreview) {
            // Reached only by an accepted level, so a failed attempt leaves no preview behind.
            fs::create_directories(fs::path(opt.previewPath).parent_path());
            if (!preview.WriteJpeg(opt.previewPath, 80)) throw std::runtime_error("cannot write " + opt.previewPath);
        }
        return;
    }
    // Lists the faults of the last attempt, which may differ from those of earlier ones.
    std::string why;
    for (const auto& f : lastFaults) why += "\n  " + f;
    throw std::runtime_error("level " + std::to_string(opt.psb) + " (" + SceneName(kind) + ") stays outside its bounds after " +
                             std::to_string(kAttempts) + " attempts:" + why);
}

}  // namespace levelgen

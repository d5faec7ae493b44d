#include "level.h"

#include "rng.h"
#include "scene.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace levelgen {

namespace fs = std::filesystem;
using nlohmann::json;

std::string LevelDir(int psb) { return "Assets/Prefabs/Levels/CleanUp/level_cleanup_" + std::to_string(psb); }
std::string LevelPrefab(int psb) { return LevelDir(psb) + ".prefab"; }

namespace {

constexpr int kPictureH = 1920;
constexpr float kMinHit = 150;  // the game widens every hit box side to at least this, local units
constexpr int kIconBox = 128;   // strip icons are drawn to fit this square, px

struct Placed {
    char32_t emoji = 0;
    int group = 0, index = 0;
    float x = 0, y = 0;          // centre in picture pixels, y down
    int w = 0, h = 0;            // drawn size, px
    float rot = 0;               // degrees, counter-clockwise
    Rgba tint{1, 1, 1, 1};
    bool masked = false;
    float maskDx = 0, maskDy = 0, maskScale = 0.6f, maskRot = 0;
    int maskKind = 0;
};

// Half extents of the axis-aligned bound of the widened, rotated hit box.
void HitBound(const Placed& p, float& hx, float& hy) {
    const float bw = std::max(float(p.w), kMinHit) / 2, bh = std::max(float(p.h), kMinHit) / 2;
    const float a = p.rot * 3.14159265f / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    hx = c * bw + s * bh;
    hy = s * bw + c * bh;
}

bool Overlaps(const Placed& a, const Placed& b, float gap) {
    float ax, ay, bx, by;
    HitBound(a, ax, ay);
    HitBound(b, bx, by);
    return std::fabs(a.x - b.x) < ax + bx + gap && std::fabs(a.y - b.y) < ay + by + gap;
}

// A partial cover: a leafy sprig or a draped cloth, drawn over one side of an item.
Canvas DrawMask(int kind, int size, Rng& rng) {
    Canvas c(size, size);
    const float s = float(size);
    const Rgba ink = Hex(0x2B2B2B, 0.7f);
    if (kind == 0) {
        for (int i = 0; i < 6; ++i) {
            const float a = rng.Range(0, 6.28f), cx = s / 2 + std::cos(a) * s * 0.18f, cy = s / 2 + std::sin(a) * s * 0.18f;
            const float rot = rng.Range(0, 180), ca = std::cos(rot * 0.01745f), sa = std::sin(rot * 0.01745f);
            Style st;
            st.fill = Vertical(Hex(0x7BD35A), Hex(0x2F8A3E), cy - s * 0.2f, cy + s * 0.2f);
            st.outline = Hex(0x1D5A2A, 0.8f);
            st.outlineWidth = 2;
            c.DrawShape(0, 0, s, s, [=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                return SdEllipse(ca * dx + sa * dy, -sa * dx + ca * dy, 0, 0, s * 0.3f, s * 0.1f);
            }, st);
        }
    } else {
        static const uint32_t cloths[] = {0xF4A6B7, 0x9AD1F5, 0xFFE08A, 0xC9B6F2, 0xF7F3E8};
        const Rgba base = Hex(cloths[rng.Int(0, 4)]);
        Style st;
        st.fill = Vertical(Shade(base, 1.15f), Shade(base, 0.8f), 0, s);
        st.outline = ink;
        st.outlineWidth = 2.5f;
        const std::vector<float> pts = {s * 0.08f, s * 0.2f, s * 0.6f, s * 0.1f, s * 0.92f, s * 0.35f, s * 0.8f, s * 0.9f, s * 0.45f, s * 0.8f, s * 0.15f, s * 0.92f};
        c.DrawShape(0, 0, s, s, [&](float x, float y) { return SdPolygon(x, y, pts) - 6; }, st);
        for (int i = 0; i < 3; ++i) {
            const float x0 = s * (0.3f + 0.18f * i);
            Style fold;
            fold.fill = Solid({0, 0, 0, 0.12f});
            c.DrawShape(0, 0, s, s, [=](float x, float y) { return SdCapsule(x, y, x0, s * 0.25f, x0 - s * 0.05f, s * 0.8f, 3); }, fold);
        }
    }
    return c;
}

// Emoji drawn at the item's size with its colour tint baked in.
Canvas RenderSized(const Canvas& glyph, int w, int h, Rgba tint) {
    Canvas c(w, h);
    c.DrawImage(glyph, w / 2.0f, h / 2.0f, float(w) / glyph.Width(), 0, tint);
    return c;
}

Canvas Silhouette(const Canvas& src, int pad) {
    Canvas c(src.Width() + pad * 2, src.Height() + pad * 2);
    auto& d = c.Data();
    const auto& s = src.Data();
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const float a = s[(size_t(y) * src.Width() + x) * 4 + 3];
            float* q = &d[(size_t(y + pad) * c.Width() + x + pad) * 4];
            q[3] = a;  // black, premultiplied
        }
    c.Blur(pad / 3);
    return c;
}

// Shelf packer for the item atlas.
class Atlas {
public:
    explicit Atlas(int width) : width_(width) {}
    struct Slot {
        int x, y, w, h;
    };
    Slot Add(Canvas img) {
        if (x_ + img.Width() + 2 > width_) {
            x_ = 0;
            y_ += rowH_ + 2;
            rowH_ = 0;
        }
        Slot s{x_, y_, img.Width(), img.Height()};
        x_ += img.Width() + 2;
        rowH_ = std::max(rowH_, img.Height());
        images_.push_back({s, std::move(img)});
        return s;
    }
    Canvas Build() const {
        int h = y_ + rowH_;
        h = (h + 3) / 4 * 4;
        Canvas out(width_, std::max(h, 4));
        for (const auto& [s, img] : images_) out.Paste(img, s.x, s.y);
        return out;
    }

private:
    int width_, x_ = 0, y_ = 0, rowH_ = 0;
    std::vector<std::pair<Slot, Canvas>> images_;
};

json Rect(float x, float y, float w, float h, float rot = 0) {
    json r = {{"pos", {x, y}}, {"size", {w, h}}};
    if (rot != 0) r["rot"] = rot;
    return r;
}

json ImageNode(const std::string& name, json rect, const std::string& sprite, json color = nullptr, bool raycast = true) {
    json img = {{"type", "Image"}, {"sprite", sprite}};
    if (!color.is_null()) img["color"] = color;
    if (!raycast) img["raycast"] = false;
    return {{"name", name}, {"rect", std::move(rect)}, {"components", json::array({img})}};
}

std::string Region(const std::string& tex, const Atlas::Slot& s) {
    return tex + "#" + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.w) + "," + std::to_string(s.h);
}

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

void GenerateLevel(const LevelOptions& opt, EmojiFont& font) {
    Rng rng(opt.seed * 1000003ull + uint64_t(opt.psb));
    const int width = 2400 + 80 * rng.Int(0, 10);
    const auto kind = opt.psb == 1 ? SceneKind::LivingRoom : SceneKind(rng.Int(0, int(SceneKind::Count) - 1));

    std::vector<char32_t> pool;
    for (char32_t cp : EmojiPool())
        if (font.Has(cp) && std::find(pool.begin(), pool.end(), cp) == pool.end()) pool.push_back(cp);
    rng.Shuffle(pool);

    const int groups = opt.psb == 1 ? 3 : rng.Int(3, 4);
    std::vector<int> counts;
    int total = 0;
    for (int g = 0; g < groups; ++g) {
        counts.push_back(opt.psb == 1 ? 4 : rng.Int(4, 6));
        total += counts.back();
    }
    if (int(pool.size()) < total + 20) throw std::runtime_error("emoji font offers too few usable glyphs");
    std::vector<char32_t> itemEmoji(pool.begin(), pool.begin() + total);
    SceneInput scene;
    scene.kind = kind;
    scene.width = width;
    scene.decoys.assign(pool.begin() + total, pool.end());
    rng.Shuffle(scene.decoys);
    Canvas picture = PaintScene(scene, rng, font);

    // Place the items; every hit box keeps clear of every other one, which is
    // stricter than the game needs (it only asks this within a group).
    std::vector<Placed> items;
    int e = 0;
    for (int g = 1; g <= groups; ++g)
        for (int i = 1; i <= counts[size_t(g - 1)]; ++i) {
            Placed p;
            p.emoji = itemEmoji[size_t(e++)];
            p.group = g;
            p.index = i;
            const bool tutorial = opt.psb == 1 && g == 1 && i == 1;
            const Canvas& glyph = font.Glyph(p.emoji);
            const float longSide = tutorial ? 150.0f : rng.Range(78, 150);
            const float k = longSide / float(std::max(glyph.Width(), glyph.Height()));
            p.w = std::max(24, int(std::lround(glyph.Width() * k)));
            p.h = std::max(24, int(std::lround(glyph.Height() * k)));
            p.rot = tutorial ? 0 : (rng.Chance(0.7f) ? rng.Range(-40, 40) : 0);
            if (!tutorial && rng.Chance(0.5f)) {
                const float warm = rng.Range(-1, 1);
                p.tint = {0.85f + 0.1f * warm, 0.88f, 0.85f - 0.1f * warm, 1};
            }
            p.masked = !tutorial && rng.Chance(0.3f);
            if (p.masked) {
                p.maskKind = rng.Int(0, 1);
                p.maskScale = rng.Range(0.55f, 0.75f);
                const float a = rng.Range(0, 6.28f);
                p.maskDx = std::cos(a) * p.w * 0.45f;
                p.maskDy = std::sin(a) * p.h * 0.45f;
                p.maskRot = rng.Range(-40, 40);
            }
            bool ok = false;
            for (int attempt = 0; attempt < 4000 && !ok; ++attempt) {
                if (tutorial) {
                    p.x = rng.Range(width * 0.3f, width * 0.7f);
                    p.y = rng.Range(kPictureH * 0.42f, kPictureH * 0.58f);
                } else {
                    p.x = rng.Range(120, width - 120.0f);
                    p.y = rng.Range(230, kPictureH - 230.0f);
                }
                ok = std::none_of(items.begin(), items.end(), [&](const Placed& q) { return Overlaps(p, q, 12); });
            }
            if (!ok) throw std::runtime_error("no free place for item " + std::to_string(g) + "_" + std::to_string(i));
            items.push_back(p);
        }

    const std::string dir = LevelDir(opt.psb);
    const std::string texItems = dir + "/items.png", texPicture = dir + "/picture.jpg";
    const fs::path root(opt.contentRoot);
    fs::create_directories(root / dir);

    Atlas atlas(2048);
    const std::string base = "level_cleanup_" + std::to_string(opt.psb);
    json bg = ImageNode(base + "_bg", Rect(0, 0, float(width), float(kPictureH)), texPicture);
    json children = json::array();
    Canvas preview = picture;
    for (const Placed& p : items) {
        const std::string name = "cleanup_" + std::to_string(opt.psb) + "_" + std::to_string(p.group) + "_" + std::to_string(p.index);
        const Canvas& glyph = font.Glyph(p.emoji);
        Canvas prop = RenderSized(glyph, p.w, p.h, p.tint);
        const int pad = 10;
        Canvas sd = Silhouette(prop, pad);
        const float iconK = float(kIconBox) / float(std::max(glyph.Width(), glyph.Height()));
        Canvas icon = RenderSized(glyph, int(std::lround(glyph.Width() * iconK)), int(std::lround(glyph.Height() * iconK)), {1, 1, 1, 1});
        const float lx = p.x - width / 2.0f, ly = kPictureH / 2.0f - p.y;

        preview.DrawImage(sd, p.x + 6, p.y + 8, 1, p.rot, {1, 1, 1, 0.35f});
        preview.DrawImage(prop, p.x, p.y, 1, p.rot);
        const Atlas::Slot sdSlot = atlas.Add(std::move(sd));
        const Atlas::Slot propSlot = atlas.Add(std::move(prop));
        const Atlas::Slot iconSlot = atlas.Add(std::move(icon));
        // Shadow first, the item, then its cover: children draw in order.
        children.push_back(ImageNode(name + "_prop_sd", Rect(lx + 6, ly - 8, float(sdSlot.w), float(sdSlot.h), p.rot),
                                     Region(texItems, sdSlot), json::array({1, 1, 1, 0.35}), false));
        children.push_back(ImageNode(name + "_prop", Rect(lx, ly, float(p.w), float(p.h), p.rot), Region(texItems, propSlot)));
        if (p.masked) {
            const int ms = int(std::lround(std::max(p.w, p.h) * p.maskScale));
            Canvas mask = DrawMask(p.maskKind, ms, rng);
            preview.DrawImage(mask, p.x + p.maskDx, p.y + p.maskDy, 1, p.maskRot);
            const Atlas::Slot mSlot = atlas.Add(std::move(mask));
            children.push_back(ImageNode(name + "_prop_mask", Rect(lx + p.maskDx, ly - p.maskDy, float(ms), float(ms), p.maskRot),
                                         Region(texItems, mSlot), nullptr, false));
        }
        json ui = ImageNode(name + "_ui", Rect(0, 0, float(iconSlot.w), float(iconSlot.h)), Region(texItems, iconSlot));
        ui["active"] = false;
        children.push_back(std::move(ui));
    }
    bg["children"] = std::move(children);
    json prefab = {{"format", 1}, {"root", {{"name", base}, {"children", json::array({std::move(bg)})}}}};

    if (!picture.WriteJpeg((root / texPicture).string(), 88)) throw std::runtime_error("cannot write " + texPicture);
    if (!atlas.Build().WritePng((root / texItems).string())) throw std::runtime_error("cannot write " + texItems);
    WriteText(root / LevelPrefab(opt.psb), prefab.dump(1) + "\n");
    if (!opt.previewPath.empty()) {
        fs::create_directories(fs::path(opt.previewPath).parent_path());
        if (!preview.WriteJpeg(opt.previewPath, 80)) throw std::runtime_error("cannot write " + opt.previewPath);
    }
}

}  // namespace levelgen

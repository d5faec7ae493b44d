#include "levelcheck.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "platform/assets/image_checks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace levelcheck {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr float kMinHit = 150;  // the game widens each hit box side to at least this, local units
const char* kTutorialItem = "cleanup_1_1_1_prop";

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '_') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool IsDecimal(const std::string& s) {
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const json* FindImage(const json& node) {
    auto it = node.find("components");
    if (it == node.end() || !it->is_array()) return nullptr;
    for (const json& c : *it)
        if (c.is_object())
            if (auto t = c.find("type"); t != c.end() && t->is_string() && t->get<std::string>() == "Image") return &c;
    return nullptr;
}

std::string NameOf(const json& node) { return node.is_object() && node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : ""; }

constexpr int kMaxSide = 8192;                    // the asset store refuses larger images
constexpr uintmax_t kMaxImageBytes = 256u << 20;  // and larger bundled files

std::string Reason() { return stbi_failure_reason() ? stbi_failure_reason() : "unknown"; }

bool ReadImageFile(const fs::path& p, std::string& out, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        why = "not a file";
        return false;
    }
    const uintmax_t size = fs::file_size(p, ec);
    if (ec || size > kMaxImageBytes) {
        why = ec ? ec.message() : "file larger than 256 MiB";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    out.resize(static_cast<size_t>(size));
    if (!in || !in.read(out.data(), static_cast<std::streamsize>(size))) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// The game's asset store loads only relative paths of plain segments; anything else would
// also make the validator read outside the content root.
bool PlainAddress(const std::string& a, std::string& why) {
    auto fail = [&](const char* reason) {
        why = reason;
        return false;
    };
    if (a.empty()) return fail("empty");
    if (a.front() == '/') return fail("absolute");
    size_t start = 0;
    while (true) {
        const size_t end = a.find('/', start);
        const std::string seg = a.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (seg.empty() || seg == "." || seg == "..") return fail("empty, \".\" or \"..\" segment");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (unsigned char c : a)
        if (c < 0x20 || c == 0x7f || c == '\\') return fail("backslash or control character");
    return true;
}

// Corners of an element's widened hit box in its parent's space.
struct Box {
    std::array<float, 8> pts{};
};

float Num(const json& rect, const char* key, size_t i, float def) {
    auto it = rect.find(key);
    if (it == rect.end() || !it->is_array() || it->size() <= i || !(*it)[i].is_number()) return def;
    return (*it)[i].get<float>();
}

Box HitBox(const json& node) {
    const json rect = node.is_object() && node.contains("rect") && node["rect"].is_object() ? node["rect"] : json::object();
    const float px = Num(rect, "pos", 0, 0), py = Num(rect, "pos", 1, 0);
    const float w = Num(rect, "size", 0, 0), h = Num(rect, "size", 1, 0);
    const float sx = Num(rect, "scale", 0, 1), sy = Num(rect, "scale", 1, 1);
    const float pvx = Num(rect, "pivot", 0, 0.5f), pvy = Num(rect, "pivot", 1, 0.5f);
    const float rot = (rect.contains("rot") && rect["rot"].is_number() ? rect["rot"].get<float>() : 0.0f) * 3.14159265f / 180;
    const float bw = w > kMinHit ? w : kMinHit, bh = h > kMinHit ? h : kMinHit;
    // The box is centred on the rect's centre, which sits off the pivot when the pivot is not central.
    const float cx = (0.5f - pvx) * w, cy = (0.5f - pvy) * h;
    Box b;
    const float c = std::cos(rot), s = std::sin(rot);
    const float corners[4][2] = {{-bw / 2, -bh / 2}, {bw / 2, -bh / 2}, {bw / 2, bh / 2}, {-bw / 2, bh / 2}};
    for (int i = 0; i < 4; ++i) {
        const float lx = (corners[i][0] + cx) * sx, ly = (corners[i][1] + cy) * sy;
        b.pts[size_t(i * 2)] = px + c * lx - s * ly;
        b.pts[size_t(i * 2 + 1)] = py + s * lx + c * ly;
    }
    return b;
}

// Separating-axis test for two convex quadrilaterals; touching is not overlapping.
bool Overlap(const Box& a, const Box& b) {
    for (const Box* q : {&a, &b})
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const float ax = -(q->pts[size_t(j * 2 + 1)] - q->pts[size_t(i * 2 + 1)]), ay = q->pts[size_t(j * 2)] - q->pts[size_t(i * 2)];
            float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
            for (int k = 0; k < 4; ++k) {
                const float pa = a.pts[size_t(k * 2)] * ax + a.pts[size_t(k * 2 + 1)] * ay;
                const float pb = b.pts[size_t(k * 2)] * ax + b.pts[size_t(k * 2 + 1)] * ay;
                amin = std::min(amin, pa);
                amax = std::max(amax, pa);
                bmin = std::min(bmin, pb);
                bmax = std::max(bmax, pb);
            }
            const float eps = 1e-3f * std::max(1.0f, std::hypot(ax, ay));
            if (amax <= bmin + eps || bmax <= amin + eps) return false;
        }
    return true;
}

class Checker {
public:
    Checker(const Options& opt) : opt_(opt) {}

    void Fault(const std::string& msg) { faults_.push_back(msg); }

    void CheckSprite(const std::string& element, const json* image) {
        if (!image || !image->contains("sprite") || !(*image)["sprite"].is_string()) {
            Fault("element \"" + element + "\" has no image sprite");
            return;
        }
        std::string addr = (*image)["sprite"].get<std::string>();
        std::string region;
        if (auto hash = addr.find('#'); hash != std::string::npos) {
            region = addr.substr(hash + 1);
            addr = addr.substr(0, hash);
        }
        if (std::string why; !PlainAddress(addr, why)) {
            if (reported_.insert(addr).second) Fault("image address \"" + addr + "\" is not a plain relative path: " + why);
            return;
        }
        auto it = images_.find(addr);
        if (it == images_.end()) {
            Img img;
            const fs::path p = fs::path(opt_.contentRoot) / addr;
            std::string bytes, why;
            const std::string bad = "image \"" + addr + "\" " + (opt_.decodeImages ? "does not decode: " : "is not a readable image: ");
            if (!fs::exists(p)) {
                img.error = "image \"" + addr + "\" does not exist";
            } else if (!ReadImageFile(p, bytes, why) || !sk::JpegHuffmanTablesFit(bytes, why) ||
                       !sk::PngChunksFit(bytes, why)) {
                img.error = bad + why;
            } else {
                const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
                const int len = static_cast<int>(bytes.size());
                int n = 0;
                if (!stbi_info_from_memory(data, len, &img.w, &img.h, &n)) {
                    img.error = bad + Reason();
                } else if (img.w > kMaxSide || img.h > kMaxSide) {
                    img.error = "image \"" + addr + "\" is " + std::to_string(img.w) + "x" + std::to_string(img.h) +
                                " pixels, more than the game loads (" + std::to_string(kMaxSide) + " a side)";
                } else if (opt_.decodeImages) {
                    stbi_uc* px = stbi_load_from_memory(data, len, &img.w, &img.h, &n, 0);
                    if (!px) img.error = bad + Reason();
                    stbi_image_free(px);
                }
            }
            it = images_.emplace(addr, img).first;
        }
        if (!it->second.error.empty()) {
            if (reported_.insert(addr).second) Fault(it->second.error);
            return;
        }
        if (!region.empty()) {
            int x = 0, y = 0, w = 0, h = 0;
            char c1 = 0, c2 = 0, c3 = 0;
            std::istringstream in(region);
            in >> x >> c1 >> y >> c2 >> w >> c3 >> h;
            if (!in || c1 != ',' || c2 != ',' || c3 != ',' || !in.eof() || w <= 0 || h <= 0 || x < 0 || y < 0 ||
                static_cast<long long>(x) + w > it->second.w || static_cast<long long>(y) + h > it->second.h)
                Fault("element \"" + element + "\" names region \"" + region + "\" outside image \"" + addr + "\" (" +
                      std::to_string(it->second.w) + "x" + std::to_string(it->second.h) + ")");
        }
    }

    std::vector<std::string> Run(const json& doc, int psb) {
        if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
            Fault("not a prefab: no \"root\" node");
            return faults_;
        }
        const json& root = doc["root"];
        const json children = root.contains("children") ? root["children"] : json::array();
        if (!children.is_array() || children.empty() || !children[0].is_object()) {
            Fault("level root has no first child (the picture element)");
            return faults_;
        }
        const json& pic = children[0];
        const std::string picName = NameOf(pic);
        if (picName.find("_bg") == std::string::npos) Fault("first child \"" + picName + "\" is not the picture: its name lacks \"_bg\"");
        const json* picImage = FindImage(pic);
        if (!picImage) Fault("picture element \"" + picName + "\" has no Image");
        else CheckSprite(picName, picImage);
        const json picRect = pic.contains("rect") && pic["rect"].is_object() ? pic["rect"] : json::object();
        if (Num(picRect, "size", 0, 0) <= 0 || Num(picRect, "size", 1, 0) <= 0) Fault("picture element \"" + picName + "\" has no size");

        // The game's element map: root children with an Image, then picture children with an Image.
        struct Entry {
            const json* node;
            const json* image;
            int parent;  // 0 = root, 1 = picture
        };
        std::vector<std::pair<std::string, Entry>> order;
        std::map<std::string, Entry> byName;
        auto add = [&](const json& list, int parent) {
            if (!list.is_array()) return;
            for (const json& n : list) {
                const json* img = FindImage(n);
                if (!img) continue;
                const std::string name = NameOf(n);
                if (byName.count(name)) {
                    Fault("name \"" + name + "\" is used twice");
                    continue;
                }
                byName[name] = {&n, img, parent};
                order.emplace_back(name, byName[name]);
            }
        };
        add(children, 0);
        const json picChildren = pic.contains("children") ? pic["children"] : json::array();
        add(picChildren, 1);

        std::map<int, std::vector<std::pair<std::string, Entry>>> groups;
        for (const auto& [name, e] : order) {
            const auto pieces = Split(name);
            if (pieces.back() != "prop") continue;
            if (pieces.size() < 4 || !IsDecimal(pieces[2]) || !IsDecimal(pieces[3])) {
                Fault("item \"" + name + "\" lacks a numeric group and index (third and fourth pieces)");
                continue;
            }
            CheckSprite(name, e.image);
            std::string icon = name;
            for (size_t at = icon.find("_prop"); at != std::string::npos; at = icon.find("_prop", at + 3)) icon.replace(at, 5, "_ui");
            if (!byName.count(icon)) Fault("item \"" + name + "\" has no icon \"" + icon + "\"");
            else CheckSprite(icon, byName[icon].image);
            for (const char* suffix : {"_sd", "_mask"})
                if (auto it = byName.find(name + suffix); it != byName.end()) CheckSprite(it->first, it->second.image);
            groups[std::stoi(pieces[2])].emplace_back(name, e);
        }
        if (groups.empty()) {
            Fault("level has no items (elements whose name ends in \"_prop\")");
            return faults_;
        }
        for (int g = 1; g <= 3; ++g)
            if (!groups.count(g)) Fault("group " + std::to_string(g) + " is missing (groups 1 to 3 must exist)");
        if (groups.count(0) || groups.begin()->first < 0) Fault("group numbers count from 1; found group " + std::to_string(groups.begin()->first));
        // One line per gap, not per missing number: group numbers may run to eight digits.
        const int last = groups.rbegin()->first;
        for (auto g = groups.begin(); g != groups.end(); ++g) {
            const int from = std::max(g->first + 1, 4);
            const auto next = std::next(g);
            const int to = next == groups.end() ? from : next->first;  // first group present after the gap
            if (from >= to) continue;
            const std::string tail = " missing: groups must run 1, 2, 3, ... without gaps up to " + std::to_string(last);
            if (to - from == 1) Fault("group " + std::to_string(from) + " is" + tail);
            else Fault("groups " + std::to_string(from) + " to " + std::to_string(to - 1) + " are" + tail);
        }
        for (const auto& [g, list] : groups) {
            if (list.size() < 3) Fault("group " + std::to_string(g) + " has " + std::to_string(list.size()) + " items; at least 3 are needed");
            for (size_t i = 0; i < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j) {
                    if (list[i].second.parent != list[j].second.parent) continue;
                    if (Overlap(HitBox(*list[i].second.node), HitBox(*list[j].second.node)))
                        Fault("items \"" + list[i].first + "\" and \"" + list[j].first + "\" of group " + std::to_string(g) +
                              " have overlapping hit boxes");
                }
        }
        if (psb == 1 && !byName.count(kTutorialItem)) Fault(std::string("level 1 lacks the tutorial item \"") + kTutorialItem + "\"");
        return faults_;
    }

private:
    struct Img {
        int w = 0, h = 0;
        std::string error;
    };
    Options opt_;
    std::vector<std::string> faults_;
    std::map<std::string, Img> images_;
    std::set<std::string> reported_;
};

}  // namespace

namespace {

struct Decoded {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGBA
    bool ok() const { return w > 0; }
    const unsigned char* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

Decoded Decode(const fs::path& p) {
    Decoded d;
    int n = 0;
    std::string bytes, why;
    if (!ReadImageFile(p, bytes, why)) return d;
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &d.w, &d.h, &n, 4);
    if (!px) {
        d.w = 0;
        return d;
    }
    d.px.assign(px, px + size_t(d.w) * d.h * 4);
    stbi_image_free(px);
    return d;
}

// A sprite reference: the image and the region of it the element shows.
struct Sprite {
    const Decoded* img = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
};

// An element drawn in the picture: its sprite stretched over its rect, turned by rot.
struct Placed {
    Sprite sprite;
    float cx = 0, cy = 0, w = 0, h = 0, rot = 0;  // picture pixels, y down; rot counter-clockwise on screen
    // Alpha and colour of the element at a picture point (0 alpha outside).
    float Sample(float px, float py, float rgb[3]) const {
        const float a = rot * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
        const float lx = px - cx, ly = py - cy;
        const float u = c * lx - s * ly + w / 2, v = s * lx + c * ly + h / 2;
        if (u < 0 || v < 0 || u >= w || v >= h || !sprite.img) return 0;
        const int sx = sprite.x + std::min(sprite.w - 1, int(u * sprite.w / w)), sy = sprite.y + std::min(sprite.h - 1, int(v * sprite.h / h));
        const unsigned char* q = sprite.img->At(sx, sy);
        if (rgb) {
            for (int ch = 0; ch < 3; ++ch) rgb[ch] = q[ch] / 255.0f;
        }
        return q[3] / 255.0f;
    }
    float HalfX() const {
        const float a = rot * 3.14159265f / 180;
        return std::fabs(std::cos(a)) * w / 2 + std::fabs(std::sin(a)) * h / 2;
    }
    float HalfY() const {
        const float a = rot * 3.14159265f / 180;
        return std::fabs(std::sin(a)) * w / 2 + std::fabs(std::cos(a)) * h / 2;
    }
};

void Lab(const float rgb[3], float out[3]) {
    float lin[3];
    for (int i = 0; i < 3; ++i) lin[i] = rgb[i] <= 0.04045f ? rgb[i] / 12.92f : std::pow((rgb[i] + 0.055f) / 1.055f, 2.4f);
    const float x = (0.4124f * lin[0] + 0.3576f * lin[1] + 0.1805f * lin[2]) / 0.95047f;
    const float y = 0.2126f * lin[0] + 0.7152f * lin[1] + 0.0722f * lin[2];
    const float z = (0.0193f * lin[0] + 0.1192f * lin[1] + 0.9505f * lin[2]) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116; };
    out[0] = 116 * f(y) - 16;
    out[1] = 500 * (f(x) - f(y));
    out[2] = 200 * (f(y) - f(z));
}

float DeltaE(const float a[3], const float b[3]) {
    float la[3], lb[3];
    Lab(a, la);
    Lab(b, lb);
    return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) + (la[2] - lb[2]) * (la[2] - lb[2]));
}

std::string Fixed(float v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, double(v));
    return buf;
}

}  // namespace

LevelReport ReportLevelFile(const std::string& path, const Options& optIn) {
    LevelReport r;
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const json doc = json::parse(ss.str(), nullptr, false);
    if (!f || doc.is_discarded() || !doc.contains("root") || !doc["root"].contains("children") || !doc["root"]["children"].is_array() ||
        doc["root"]["children"].empty()) {
        r.faults.push_back("not a level prefab");
        return r;
    }
    const std::string abs = fs::absolute(path).lexically_normal().string();
    std::string root = optIn.contentRoot;
    if (root.empty()) {
        const auto at = abs.rfind("/Assets/");
        root = at == std::string::npos ? fs::path(abs).parent_path().string() : abs.substr(0, at);
    }
    std::map<std::string, Decoded> images;
    auto sprite = [&](const json& node) {
        Sprite s;
        const json* img = FindImage(node);
        if (!img || !img->contains("sprite") || !(*img)["sprite"].is_string()) return s;
        std::string addr = (*img)["sprite"].get<std::string>(), region;
        if (auto hash = addr.find('#'); hash != std::string::npos) {
            region = addr.substr(hash + 1);
            addr = addr.substr(0, hash);
        }
        if (std::string why; !PlainAddress(addr, why)) return s;
        auto it = images.find(addr);
        if (it == images.end()) it = images.emplace(addr, Decode(fs::path(root) / addr)).first;
        if (!it->second.ok()) return s;
        s.img = &it->second;
        s.w = it->second.w;
        s.h = it->second.h;
        if (!region.empty()) {
            char c1 = 0, c2 = 0, c3 = 0;
            std::istringstream in(region);
            in >> s.x >> c1 >> s.y >> c2 >> s.w >> c3 >> s.h;
            if (!in || s.x < 0 || s.y < 0 || s.w <= 0 || s.h <= 0 || s.x + s.w > it->second.w || s.y + s.h > it->second.h) s.img = nullptr;
        }
        return s;
    };
    const json& pic = doc["root"]["children"][0];
    const json picRect = pic.contains("rect") && pic["rect"].is_object() ? pic["rect"] : json::object();
    const float W = Num(picRect, "size", 0, 0), H = Num(picRect, "size", 1, 0);
    const Sprite picture = sprite(pic);
    if (W <= 0 || H <= 0 || !picture.img) {
        r.faults.push_back("picture has no size or does not decode");
        return r;
    }
    const float fit = kScreenViewHeight / H;
    auto placed = [&](const json& node) {
        Placed p;
        p.sprite = sprite(node);
        const json rect = node.contains("rect") && node["rect"].is_object() ? node["rect"] : json::object();
        p.w = Num(rect, "size", 0, 0);
        p.h = Num(rect, "size", 1, 0);
        p.cx = W / 2 + Num(rect, "pos", 0, 0);
        p.cy = H / 2 - Num(rect, "pos", 1, 0);
        p.rot = rect.contains("rot") && rect["rot"].is_number() ? rect["rot"].get<float>() : 0.0f;
        return p;
    };

    // The scene description the generator leaves beside the picture.
    json desc;
    const fs::path descPath = fs::path(path).parent_path() / fs::path(path).stem() / "scene.json";
    if (std::ifstream df(descPath, std::ios::binary); df) {
        std::stringstream ds;
        ds << df.rdbuf();
        desc = json::parse(ds.str(), nullptr, false);
        if (desc.is_discarded() || !desc.is_object()) desc = json();
    }
    if (desc.is_object()) {
        r.kind = desc.value("kind", "");
        r.place = desc.value("place", 0);
        r.clutter = desc.value("clutter", 0);
        if (desc.contains("bounds") && desc["bounds"].is_object()) {
            const json& b = desc["bounds"];
            r.minScreenPx = b.value("minScreenPx", 0.0f);
            r.coveredShareMin = b.value("coveredShareMin", 0.0f);
            r.coveredShareMax = b.value("coveredShareMax", 0.0f);
            r.minClutterPerMpx = b.value("minClutterPerMpx", 0.0f);
            r.maxClutterPerMpx = b.value("maxClutterPerMpx", 0.0f);
        }
    }
    r.clutterPerMpx = float(r.clutter) / (W * H / 1e6f);

    std::map<std::string, const json*> byName;
    if (pic.contains("children") && pic["children"].is_array())
        for (const json& n : pic["children"]) byName[NameOf(n)] = &n;
    int coveredCount = 0;
    for (const auto& [name, node] : byName) {
        if (Split(name).back() != "prop") continue;
        TargetReport t;
        t.name = name;
        const Placed item = placed(*node);
        t.screenPx = std::min(item.w, item.h) * fit;
        Placed mask;
        const bool hasMask = byName.count(name + "_mask") > 0;
        if (hasMask) mask = placed(*byName[name + "_mask"]);
        // Walk the item's own pixels: covered share, and the colour that stays visible.
        double total = 0, hidden = 0, vis[3] = {0, 0, 0}, visW = 0;
        const int steps = 48;
        for (int j = 0; j < steps; ++j)
            for (int i = 0; i < steps; ++i) {
                const float u = (i + 0.5f) / steps * item.w - item.w / 2, v = (j + 0.5f) / steps * item.h - item.h / 2;
                const float a = item.rot * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
                const float px = item.cx + c * u + s * v, py = item.cy - s * u + c * v;
                float rgb[3];
                const float ia = item.Sample(px, py, rgb);
                if (ia <= 0) continue;
                const float ma = hasMask ? mask.Sample(px, py, nullptr) : 0;
                total += ia;
                hidden += ia * ma;
                const double wv = ia * (1 - ma);
                for (int ch = 0; ch < 3; ++ch) vis[ch] += rgb[ch] * wv;
                visW += wv;
            }
        t.covered = total > 0 ? float(hidden / total) : 0;
        if (t.covered > 0.05f) ++coveredCount;
        // The picture around the item: a band outside its bound, as wide as a third of it.
        const float hx = item.HalfX(), hy = item.HalfY(), band = std::max(hx, hy) * 0.66f;
        double ring[3] = {0, 0, 0};
        int ringN = 0;
        for (int y = int(item.cy - hy - band); y < int(item.cy + hy + band); y += 2)
            for (int x = int(item.cx - hx - band); x < int(item.cx + hx + band); x += 2) {
                if (x < 0 || y < 0 || x >= picture.img->w || y >= picture.img->h) continue;
                if (std::fabs(x - item.cx) < hx && std::fabs(y - item.cy) < hy) continue;
                const unsigned char* q = picture.img->At(x, y);
                for (int ch = 0; ch < 3; ++ch) ring[ch] += q[ch] / 255.0;
                ++ringN;
            }
        if (visW > 0 && ringN > 0) {
            const float a[3] = {float(vis[0] / visW), float(vis[1] / visW), float(vis[2] / visW)};
            const float b[3] = {float(ring[0] / ringN), float(ring[1] / ringN), float(ring[2] / ringN)};
            t.contrast = DeltaE(a, b);
        }
        // What it rests on: the support the description names, checked against where the item is.
        t.support = "nothing: no scene description";
        if (desc.is_object() && desc.contains("rests") && desc["rests"].contains(name) && desc["rests"][name].is_number_integer() &&
            desc.contains("supports") && desc["supports"].is_array()) {
            const int si = desc["rests"][name].get<int>();
            if (si >= 0 && si < int(desc["supports"].size())) {
                const json& s = desc["supports"][size_t(si)];
                const std::string kind = s.value("kind", "");
                const float x0 = s.value("x0", 0.0f), x1 = s.value("x1", 0.0f), y0 = s.value("y0", 0.0f), y1 = s.value("y1", 0.0f);
                const float top = item.cy - hy, bottom = item.cy + hy;
                constexpr float tol = 12;
                bool ok = false;
                if (kind == "surface") ok = bottom >= y0 - tol && bottom <= y0 + tol && item.cx >= x0 && item.cx <= x1;
                else if (kind == "ground") ok = bottom >= y0 - tol && bottom <= y1 + tol && item.cx >= x0 && item.cx <= x1;
                else if (kind == "hook") ok = top >= y0 - 2 * tol && top <= y0 + tol && std::fabs(item.cx - x0) < hx;
                t.supported = ok;
                const std::string what = s.value("name", kind) + " (" + kind + ")";
                t.support = ok ? what : "nothing: away from the " + what + " it is said to rest on";
            } else {
                t.support = "nothing: names a support that does not exist";
            }
        } else if (desc.is_object()) {
            t.support = "nothing: the description names no support for it";
        }
        if (t.screenPx < kMinTargetScreenPx)
            r.faults.push_back(name + " is " + Fixed(t.screenPx, 1) + " px on screen, less than " + Fixed(kMinTargetScreenPx, 0));
        if (t.covered > kMaxCovered) r.faults.push_back(name + " is " + Fixed(t.covered * 100, 0) + "% covered, more than " + Fixed(kMaxCovered * 100, 0) + "%");
        if (!t.supported) r.faults.push_back(name + " floats: rests on " + t.support);
        r.targets.push_back(std::move(t));
    }
    if (r.targets.empty()) r.faults.push_back("level has no targets");
    r.coveredShare = r.targets.empty() ? 0 : float(coveredCount) / float(r.targets.size());

    // Edge density: neighbouring pixels that differ clearly in brightness.
    long edges = 0, samples = 0;
    for (int y = 1; y < picture.img->h - 1; y += 2)
        for (int x = 1; x < picture.img->w - 1; x += 2) {
            auto lum = [&](int xx, int yy) {
                const unsigned char* q = picture.img->At(xx, yy);
                return (0.3f * q[0] + 0.59f * q[1] + 0.11f * q[2]) / 255.0f;
            };
            const float g = std::fabs(lum(x + 1, y) - lum(x - 1, y)) + std::fabs(lum(x, y + 1) - lum(x, y - 1));
            if (g > 0.12f) ++edges;
            ++samples;
        }
    r.edgeDensity = samples ? float(edges) / float(samples) : 0;

    if (r.minScreenPx > 0)
        for (const auto& t : r.targets)
            if (t.screenPx < r.minScreenPx) r.faults.push_back(t.name + " is smaller than this place on the curve allows");
    if (r.coveredShareMax > 0 && (r.coveredShare < r.coveredShareMin - 1e-4f || r.coveredShare > r.coveredShareMax + 1e-4f))
        r.faults.push_back("covered share " + Fixed(r.coveredShare, 2) + " is outside this place's " + Fixed(r.coveredShareMin, 2) + " to " +
                           Fixed(r.coveredShareMax, 2));
    if (r.maxClutterPerMpx > 0 && (r.clutterPerMpx < r.minClutterPerMpx || r.clutterPerMpx > r.maxClutterPerMpx))
        r.faults.push_back("clutter " + Fixed(r.clutterPerMpx, 1) + " per Mpx is outside this place's " + Fixed(r.minClutterPerMpx, 1) + " to " +
                           Fixed(r.maxClutterPerMpx, 1));
    return r;
}

std::string FormatReport(const std::string& path, const LevelReport& r) {
    std::string out = path + ": " + (r.kind.empty() ? std::string("no scene description") : r.kind + ", place " + std::to_string(r.place)) +
                      "; clutter " + std::to_string(r.clutter) + " objects (" + Fixed(r.clutterPerMpx, 1) + " per Mpx), edges " +
                      Fixed(r.edgeDensity * 100, 1) + "% of pixels; " + std::to_string(r.targets.size()) + " targets, " +
                      Fixed(r.coveredShare * 100, 0) + "% partly covered\n";
    for (const auto& t : r.targets) {
        char line[512];
        std::snprintf(line, sizeof line, "  %-24s %6.1f px  covered %3.0f%%  contrast %5.1f  rests on %s\n", t.name.c_str(), double(t.screenPx),
                      double(t.covered * 100), double(t.contrast), t.support.c_str());
        out += line;
    }
    for (const auto& f : r.faults) out += "  FAULT " + f + "\n";
    return out;
}

std::vector<std::string> CheckLevelText(const std::string& text, int psb, const Options& opt) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return {"not valid JSON"};
    Checker c(opt);
    return c.Run(doc, psb);
}

std::vector<std::string> CheckLevelFile(const std::string& path, const Options& optIn) {
    Options opt = optIn;
    std::ifstream f(path, std::ios::binary);
    if (!f) return {"cannot read the file"};
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string abs = fs::absolute(path).lexically_normal().string();
    if (opt.contentRoot.empty()) {
        const auto at = abs.rfind("/Assets/");
        opt.contentRoot = at == std::string::npos ? fs::path(abs).parent_path().string() : abs.substr(0, at);
    }
    int psb = -1;
    const std::string stem = fs::path(path).stem().string();
    const std::string prefix = "level_cleanup_";
    if (stem.rfind(prefix, 0) == 0 && IsDecimal(stem.substr(prefix.size()))) psb = std::stoi(stem.substr(prefix.size()));
    return CheckLevelText(ss.str(), psb, opt);
}

}  // namespace levelcheck

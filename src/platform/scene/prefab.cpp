/*
 * Turns JSON prefab documents into node trees and writes trees back as JSON. Reading checks the
 * format number, then walks the nodes recursively, looks up a reader for each component by type
 * name and takes sprites and nested prefabs from the caller's PrefabContext. Faults travel as
 * exceptions up to ReadPrefab, which returns null and one error line. Writing uses the same
 * registry the other way, from a component's C++ type to its name and writer. The engine's own
 * types enter that registry once, on first use. Two collectors list the sprites and prefabs a
 * document names.
 */
#include "platform/scene/prefab.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/scene/graphics.h"
#include "platform/core/json_limits.h"
#include "platform/scene/mirror.h"

namespace sk {
using nlohmann::json;

namespace {

struct Entry {
    ComponentReader reader;
    ComponentWriter writer;
};

// Two maps, because reading starts from a name and writing from a C++ type. A type registered
// under two names can be read under both, but the later name is the one written.
struct Registry {
    std::unordered_map<std::string, Entry> byName;
    std::unordered_map<std::type_index, std::string> names;
};

// A local static is built on the first call, so a component registered from another file's static
// initializer finds the maps ready.
Registry& Reg() {
    static Registry r;
    return r;
}

// Carries the fault alone; ReadPrefab adds the address and the node path. The type is local to
// this file, so outside code that calls ReadColor or ReadVec2 directly has to catch it as
// std::runtime_error.
struct PrefabError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A JSON number beyond the float range would turn into an infinity that the tree then
// carries (and that no prefab can write back): refused like any other bad value.
float ToFloat(const json& v) {
    if (!v.is_number()) throw PrefabError(std::string("expected a number, not ") + v.type_name());
    const double d = v.get<double>();
    // The test is made on the double: 1e39 is finite there but above the float maximum of about
    // 3.4e38, so it is refused before the cast.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw PrefabError("number " + v.dump() + " is outside the float range");
    return static_cast<float>(d);
}
// The default stands in for an absent key alone. A key that is present with null or a string goes
// to ToFloat and throws.
float FloatOr(const json& j, const char* key, float def) {
    auto it = j.find(key);
    return it == j.end() ? def : ToFloat(*it);
}
// Whole or not, a number must fit an int: converting one that does not is undefined.
int IntOr(const json& j, const char* key, int def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_number()) throw PrefabError(std::string("\"") + key + "\" must be a number, not " + it->type_name());
    const double d = it->get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        throw PrefabError(std::string("\"") + key + "\" is outside the int range");
    // A fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return it->is_number_float() ? static_cast<int>(d) : it->get<int>();
}

void RegisterEngineComponents();
// The registration runs once even when several threads arrive together. RegisterComponentType must
// not call this function: the registration itself goes through it and would enter the same
// once_flag again.
void EnsureEngineComponents() {
    static std::once_flag once;
    std::call_once(once, RegisterEngineComponents);
}

// Indexed by the numeric value of TextAlign in both directions: the Text reader casts the position
// it finds, the writer looks the name up. "middleCenter" stands at index 4 and so becomes
// TextAlign value 4. The order here and in the enum must change together.
const char* const kAlignNames[] = {"upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter",
                                   "middleRight", "lowerLeft", "lowerCenter", "lowerRight"};

json WriteColor(Color c) { return json::array({c.r, c.g, c.b, c.a}); }

// An absent or null member means no sprite, which matches the null the Image writer puts out. A
// name that does not resolve is an error, and without a ctx.sprite callback no name resolves.
SpritePtr ReadSprite(const json& j, const char* key, PrefabContext& ctx) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    std::string name = it->get<std::string>();
    SpritePtr s = ctx.sprite ? ctx.sprite(name) : nullptr;
    if (!s) throw PrefabError("sprite \"" + name + "\" is not loaded");
    return s;
}

// Each call pairs a reader with its writer. Some writers leave out members that the reader fills
// in by default, so a changed default in a reader also changes what already written prefabs mean.
void RegisterEngineComponents() {
    RegisterComponentType<Canvas>(
        "Canvas",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<Canvas>();
            c->sortingOrder = IntOr(j, "sortingOrder", 0);
            return c;
        },
        [](const Component& c, json& j) { j["sortingOrder"] = static_cast<const Canvas&>(c).sortingOrder; });
    RegisterComponentType<CanvasGroup>(
        "CanvasGroup",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<CanvasGroup>();
            c->alpha = FloatOr(j, "alpha", 1.0f);
            c->interactable = j.value("interactable", true);
            c->blocksRaycasts = j.value("blocksRaycasts", true);
            return c;
        },
        [](const Component& c, json& j) {
            auto& g = static_cast<const CanvasGroup&>(c);
            j["alpha"] = g.alpha;
            j["interactable"] = g.interactable;
            j["blocksRaycasts"] = g.blocksRaycasts;
        });
    RegisterComponentType<MirrorInRightToLeft>(
        "MirrorInRightToLeft", [](const json&, PrefabContext&) { return std::make_unique<MirrorInRightToLeft>(); },
        [](const Component&, json&) {});
    RegisterComponentType<RectMask>(
        "RectMask",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<RectMask>();
            // The key is tested first because operator[] on a const json object must not be given
            // a missing key. The other optional members read with operator[] follow the same
            // pattern.
            if (j.contains("padding")) {
                const json& p = j["padding"];
                if (!p.is_array() || p.size() != 4) throw PrefabError("padding must be 4 numbers [left, bottom, right, top]");
                for (size_t i = 0; i < 4; ++i) {
                    if (!p[i].is_number()) throw PrefabError("padding must be 4 numbers [left, bottom, right, top]");
                    c->padding[i] = p[i].get<float>();
                }
            }
            return c;
        },
        [](const Component& c, json& j) {
            const auto& m = static_cast<const RectMask&>(c);
            if (m.padding[0] != 0 || m.padding[1] != 0 || m.padding[2] != 0 || m.padding[3] != 0)
                j["padding"] = {m.padding[0], m.padding[1], m.padding[2], m.padding[3]};
        });
    RegisterComponentType<Image>(
        "Image",
        [](const json& j, PrefabContext& ctx) {
            auto c = std::make_unique<Image>();
            c->sprite = ReadSprite(j, "sprite", ctx);
            if (j.contains("color")) c->color = ReadColor(j["color"]);
            std::string t = j.value("imageType", "simple");
            if (t == "simple") c->type = Image::Type::Simple;
            else if (t == "sliced") c->type = Image::Type::Sliced;
            else if (t == "filled") c->type = Image::Type::Filled;
            else throw PrefabError("unknown imageType \"" + t + "\"");
            std::string fm = j.value("fillMethod", "horizontal");
            if (fm == "horizontal") c->fillMethod = Image::FillMethod::Horizontal;
            else if (fm == "vertical") c->fillMethod = Image::FillMethod::Vertical;
            else if (fm == "radial360") c->fillMethod = Image::FillMethod::Radial360;
            else throw PrefabError("unknown fillMethod \"" + fm + "\"");
            c->fillOrigin = IntOr(j, "fillOrigin", 0);
            c->fillAmount = FloatOr(j, "fillAmount", 1.0f);
            c->fillClockwise = j.value("fillClockwise", true);
            c->raycastTarget = j.value("raycast", true);
            c->preserveAspect = j.value("preserveAspect", false);
            // A border needs a sprite to sit on; without one the member is ignored.
            if (j.contains("border") && c->sprite) {
                auto b = j["border"];
                if (!b.is_array() || b.size() != 4) throw PrefabError("border needs four numbers");
                // The context may hand the same sprite to many images, so the border goes on a
                // private copy and the others keep theirs.
                auto s = std::make_shared<Sprite>(*c->sprite);
                for (int i = 0; i < 4; ++i) s->border[i] = ToFloat(b[static_cast<size_t>(i)]);
                // A bordered copy keeps the name, so it still counts as the same picture.
                c->sprite = s;
            }
            return c;
        },
        [](const Component& c, json& j) {
            auto& im = static_cast<const Image&>(c);
            j["sprite"] = im.sprite ? json(im.sprite->name) : json(nullptr);
            j["color"] = WriteColor(im.color);
            // Both arrays are indexed by the enum value. A new Type or FillMethod needs its name
            // at the matching position here and a branch in the reader above.
            static const char* types[] = {"simple", "sliced", "filled"};
            static const char* methods[] = {"horizontal", "vertical", "radial360"};
            j["imageType"] = types[static_cast<int>(im.type)];
            j["fillMethod"] = methods[static_cast<int>(im.fillMethod)];
            j["fillOrigin"] = im.fillOrigin;
            j["fillAmount"] = im.fillAmount;
            j["fillClockwise"] = im.fillClockwise;
            j["raycast"] = im.raycastTarget;
            j["preserveAspect"] = im.preserveAspect;
            // The border is taken from the sprite itself, so one that came with the loaded sprite
            // is written too, and reading the result gives this image its own copy.
            if (im.sprite && (im.sprite->border[0] || im.sprite->border[1] || im.sprite->border[2] || im.sprite->border[3]))
                j["border"] = {im.sprite->border[0], im.sprite->border[1], im.sprite->border[2], im.sprite->border[3]};
        });
    RegisterComponentType<Text>(
        "Text",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<Text>();
            c->text = j.value("text", "");
            c->font = j.value("font", "ui");
            c->language = j.value("language", "");
            c->wrap = j.value("wrap", false);
            c->fontSize = IntOr(j, "size", 40);
            if (j.contains("color")) c->color = ReadColor(j["color"]);
            std::string a = j.value("align", "middleCenter");
            bool found = false;
            for (int i = 0; i < 9; ++i)
                if (a == kAlignNames[i]) {
                    c->alignment = static_cast<TextAlign>(i);
                    found = true;
                }
            if (!found) throw PrefabError("unknown align \"" + a + "\"");
            // "fromText": the paragraph reads in the direction of its first strong letter.
            const std::string direction = j.value("direction", "language");
            // "language" needs no branch of its own: it leaves the direction a new Text starts
            // with. Any third word is an error.
            if (direction == "fromText") c->direction = TextDirection::FromText;
            else if (direction != "language") throw PrefabError("unknown direction \"" + direction + "\"");
            c->raycastTarget = j.value("raycast", false);
            if (j.contains("outline")) c->outlineColor = ReadColor(j["outline"]);
            c->outlineSize = FloatOr(j, "outlineSize", 0.0f);
            return c;
        },
        [](const Component& c, json& j) {
            auto& t = static_cast<const Text&>(c);
            j["text"] = t.text;
            j["font"] = t.font;
            if (!t.language.empty()) j["language"] = t.language;
            if (t.wrap) j["wrap"] = true;
            j["size"] = t.fontSize;
            j["color"] = WriteColor(t.color);
            j["align"] = kAlignNames[static_cast<int>(t.alignment)];
            if (t.direction == TextDirection::FromText) j["direction"] = "fromText";
            j["raycast"] = t.raycastTarget;
            // Colour and size are written as a pair. With no outline both are left out, and the
            // reader then sets the size to 0.
            if (t.outlineSize > 0) {
                j["outline"] = WriteColor(t.outlineColor);
                j["outlineSize"] = t.outlineSize;
            }
        });
    RegisterComponentType<Button>(
        "Button",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<Button>();
            c->interactable = j.value("interactable", true);
            std::string tr = j.value("transition", "scale");
            if (tr != "scale" && tr != "none") throw PrefabError("unknown transition \"" + tr + "\"");
            // The two transition names are stored as one flag, so a third transition would need a
            // wider field as well as a new name.
            c->scaleOnPress = tr == "scale";
            return c;
        },
        [](const Component& c, json& j) {
            auto& b = static_cast<const Button&>(c);
            j["interactable"] = b.interactable;
            j["transition"] = b.scaleOnPress ? "scale" : "none";
        });
    RegisterComponentType<InputField>(
        "InputField",
        [](const json& j, PrefabContext&) {
            auto c = std::make_unique<InputField>();
            c->text = j.value("text", "");
            c->characterLimit = IntOr(j, "characterLimit", 0);
            std::string ct = j.value("contentType", "standard");
            if (ct == "integer") c->contentType = InputField::ContentType::Integer;
            else if (ct != "standard") throw PrefabError("unknown contentType \"" + ct + "\"");
            return c;
        },
        [](const Component& c, json& j) {
            auto& f = static_cast<const InputField&>(c);
            j["text"] = f.text;
            j["characterLimit"] = f.characterLimit;
            j["contentType"] = f.contentType == InputField::ContentType::Integer ? "integer" : "standard";
        });
}

// Overwrites just the members present. On a node taken from a nested prefab, {"pos":[10,0]} moves
// the root and leaves its anchors, pivot and size as the prefab set them.
void ReadRect(const json& r, Node& n) {
    if (!r.is_object()) throw PrefabError("rect must be an object");
    if (r.contains("anchorMin")) n.anchorMin = ReadVec2(r["anchorMin"]);
    if (r.contains("anchorMax")) n.anchorMax = ReadVec2(r["anchorMax"]);
    if (r.contains("pivot")) n.pivot = ReadVec2(r["pivot"]);
    if (r.contains("pos")) n.anchoredPosition = ReadVec2(r["pos"]);
    if (r.contains("size")) n.sizeDelta = ReadVec2(r["size"]);
    if (r.contains("scale")) {
        const json& s = r["scale"];
        if (!s.is_array() || s.size() < 2 || s.size() > 3) throw PrefabError("scale needs 2 or 3 numbers");
        // With two numbers z becomes 1, even if the nested prefab's root had another z.
        n.localScale = {ToFloat(s[0]), ToFloat(s[1]), s.size() == 3 ? ToFloat(s[2]) : 1.0f};
    }
    n.localRotation = FloatOr(r, "rot", n.localRotation);
}

// Builds the node first, either fresh or from a nested prefab, then applies this object's own
// members over it, then its components and children. The partly built tree is owned by
// unique_ptrs, so a throw at any step frees it.
std::unique_ptr<Node> ReadNodeRec(const json& j, PrefabContext& ctx, std::string& path, int depth) {
    // The root is depth 0. A prefab reference costs a level as well, so a prefab that places
    // itself among its children ends here with an error instead of recursing without end.
    if (depth > 64) throw PrefabError("nodes nested too deep");
    if (!j.is_object()) throw PrefabError("a node must be an object");
    std::unique_ptr<Node> n;
    bool active = true;
    if (auto ref = j.find("prefab"); ref != j.end()) {
        std::string addr = ref->get<std::string>();
        const json* doc = ctx.prefab ? ctx.prefab(addr) : nullptr;
        if (!doc) throw PrefabError("prefab \"" + addr + "\" is not loaded");
        if (!doc->is_object() || !doc->contains("root")) throw PrefabError("prefab \"" + addr + "\" has no root");
        // The prefab's root is read in place of this node and under the same parent path. Errors
        // inside it therefore show the prefab root's own name, with the outer document's address
        // in front.
        n = ReadNodeRec(doc->at("root"), ctx, path, depth + 1);
        // Starts from the prefab root's state, so a reference without an "active" member keeps it.
        active = n->activeSelf();
        if (j.contains("name")) n->name = j["name"].get<std::string>();
    } else {
        n = std::make_unique<Node>(j.value("name", "Node"));
    }
    std::string here = path.empty() ? n->name : path + "/" + n->name;
    // After the swap path names this node and here holds the parent's path. With path "Root/Panel"
    // and name "Icon", path becomes "Root/Panel/Icon". The swap at the end restores it for the
    // next sibling; a throw skips that swap, which leaves path at the failing node for
    // ReadPrefab's message.
    std::swap(path, here);
    if (j.contains("tag")) n->tag = j["tag"].get<std::string>();
    if (j.contains("active")) active = j["active"].get<bool>();
    if (auto it = j.find("rect"); it != j.end()) ReadRect(*it, *n);
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw PrefabError("components must be an array");
        for (const json& cj : *it) {
            // at() throws when the entry is not an object or has no "type", so a reader can count
            // on getting an object.
            std::string type = cj.at("type").get<std::string>();
            auto e = Reg().byName.find(type);
            if (e == Reg().byName.end()) throw PrefabError("unknown component type \"" + type + "\"");
            std::unique_ptr<Component> c = e->second.reader(cj, ctx);
            if (!c) throw PrefabError("component \"" + type + "\" could not be read");
            n->AddComponent(std::move(c));
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw PrefabError("children must be an array");
        for (const json& cj : *it) n->AddChild(ReadNodeRec(cj, ctx, path, depth + 1));
    }
    // Left until the components and children are in place, so the final state is set on a complete
    // node.
    n->SetActive(active);
    std::swap(path, here);
    return n;
}

// Writes the tree as it stands: nodes that came from a nested prefab are written out in full, not
// as a "prefab" reference.
json WriteNodeRec(const Node& n) {
    json j;
    j["name"] = n.name;
    if (!n.activeSelf()) j["active"] = false;
    if (!n.tag.empty()) j["tag"] = n.tag;
    // A braced list of pairs that start with a string becomes a JSON object, while {x, y} becomes
    // an array.
    j["rect"] = {{"anchorMin", {n.anchorMin.x, n.anchorMin.y}},
                 {"anchorMax", {n.anchorMax.x, n.anchorMax.y}},
                 {"pivot", {n.pivot.x, n.pivot.y}},
                 {"pos", {n.anchoredPosition.x, n.anchoredPosition.y}},
                 {"size", {n.sizeDelta.x, n.sizeDelta.y}},
                 {"scale", {n.localScale.x, n.localScale.y, n.localScale.z}},
                 {"rot", n.localRotation}};
    json comps = json::array();
    for (auto& c : n.components()) {
        // typeid(*c) gives the object's actual class, so a subclass that is not registered itself
        // is skipped even when its base class is.
        auto nameIt = Reg().names.find(std::type_index(typeid(*c)));
        if (nameIt == Reg().names.end()) continue;
        const Entry& e = Reg().byName[nameIt->second];
        if (!e.writer) continue;
        json cj;
        cj["type"] = nameIt->second;
        e.writer(*c, cj);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    json kids = json::array();
    for (auto& ch : n.children())
        if (!ch->IsDestroying()) kids.push_back(WriteNodeRec(*ch));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test must come first: with a shorter s the subtraction would wrap round and substr
    // would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Goes by member names and knows nothing of component types, so a game component's "iconSprite" is
// found without registration. The match is case-sensitive: "iconsprite" is not taken. A "sprite"
// member that holds an object is searched like any other member. Nested prefabs are not opened.
void CollectRec(const json& j, std::vector<std::string>& out, int depth) {
    if (depth > 128) return;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if ((k == "sprite" || EndsWith(k, "Sprite")) && it->is_string()) {
                out.push_back(it->get<std::string>());
            } else if ((k == "sprites" || EndsWith(k, "Sprites")) && it->is_array()) {
                for (auto& s : *it)
                    if (s.is_string()) out.push_back(s.get<std::string>());
            } else {
                CollectRec(*it, out, depth + 1);
            }
        }
    } else if (j.is_array()) {
        for (auto& e : j) CollectRec(e, out, depth + 1);
    }
}

}  // namespace

// Registering a name again replaces its reader and writer. Since the engine's types are added on
// first use, an outside registration under an engine name lasts only if it is made after that.
void RegisterComponentType(const std::string& type, std::type_index ti, ComponentReader reader, ComponentWriter writer) {
    Reg().byName[type] = Entry{std::move(reader), std::move(writer)};
    Reg().names[ti] = type;
}

bool IsComponentTypeRegistered(const std::string& type) {
    // Without this the answer for an engine type would depend on whether a prefab had been read
    // before.
    EnsureEngineComponents();
    return Reg().byName.count(type) > 0;
}

// Accepts "#RRGGBB", "#RRGGBBAA" or an array of 3 or 4 numbers, with alpha 1 when it is absent.
// Array values are not clamped to 0..1. "#FF8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
Color ReadColor(const json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) throw PrefabError("colour \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
        if (s[0] != '#') throw PrefabError("colour \"" + s + "\" must start with #");
        // Reads two digits from position i, high digit first: for "80", v is 8, then 8 << 4 = 128,
        // then 128 | 0.
        auto hex = [&](size_t i) {
            unsigned v = 0;
            for (size_t k = i; k < i + 2; ++k) {
                char ch = s[k];
                v <<= 4;
                if (ch >= '0' && ch <= '9') v |= static_cast<unsigned>(ch - '0');
                else if (ch >= 'a' && ch <= 'f') v |= static_cast<unsigned>(ch - 'a' + 10);
                else if (ch >= 'A' && ch <= 'F') v |= static_cast<unsigned>(ch - 'A' + 10);
                else throw PrefabError("colour \"" + s + "\" has a non-hex digit");
            }
            return static_cast<float>(v) / 255.0f;
        };
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw PrefabError("colour needs 3 or 4 numbers");
    return {ToFloat(j[0]), ToFloat(j[1]), ToFloat(j[2]), j.size() == 4 ? ToFloat(j[3]) : 1.0f};
}

Vec2 ReadVec2(const json& j) {
    if (!j.is_array() || j.size() != 2) throw PrefabError("expected two numbers");
    return {ToFloat(j[0]), ToFloat(j[1])};
}

std::unique_ptr<Node> ReadPrefab(const json& doc, PrefabContext& ctx, std::string& error) {
    EnsureEngineComponents();
    // Declared outside the try so that the handler can still read how far the walk got.
    std::string path;
    try {
        if (!doc.is_object()) throw PrefabError("document must be an object");
        // A document without "format" reads as 0 and is refused.
        const int format = IntOr(doc, "format", 0);
        if (format != 1) throw PrefabError("unsupported format " + std::to_string(format));
        return ReadNodeRec(doc.at("root"), ctx, path, 0);
    } catch (const std::exception& e) {
        error = ctx.address + (path.empty() ? "" : ": " + path) + ": " + e.what();
        return nullptr;
    }
}

std::unique_ptr<Node> ParsePrefab(std::string_view text, PrefabContext& ctx, std::string& error) {
    json doc;
    if (std::string why; !ParseJsonLimited(text, doc, why)) {
        error = ctx.address + ": not valid JSON: " + why;
        return nullptr;
    }
    return ReadPrefab(doc, ctx, error);
}

// Follows only "root" and "children", so a "prefab" member inside a component's data is not taken
// for a placed prefab. The document and its nodes go through the same function. References inside
// the named prefabs are not followed; a caller that needs those runs this on each loaded document.
static void CollectPrefabRefsRec(const json& j, std::vector<std::string>& out, int depth) {
    if (depth > 128) return;
    if (j.is_object()) {
        if (auto it = j.find("prefab"); it != j.end() && it->is_string()) {
            std::string a = it->get<std::string>();
            // Compares with whatever the caller already has in out, so one list can gather several
            // documents without repeats, in the order first seen.
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
        if (auto it = j.find("root"); it != j.end()) CollectPrefabRefsRec(*it, out, depth + 1);
        if (auto it = j.find("children"); it != j.end() && it->is_array())
            for (auto& c : *it) CollectPrefabRefsRec(c, out, depth + 1);
    }
}

void CollectPrefabRefs(const json& doc, std::vector<std::string>& out) { CollectPrefabRefsRec(doc, out, 0); }

void CollectSpriteNames(const json& doc, std::vector<std::string>& out) {
    std::vector<std::string> all;
    CollectRec(doc, all, 0);
    for (auto& s : all)
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
}

std::string WritePrefab(const Node& root) {
    EnsureEngineComponents();
    json doc;
    doc["format"] = 1;
    doc["root"] = WriteNodeRec(root);
    // Indents by one space. The library's default object type keeps its keys sorted, so members
    // come out in alphabetical order and not in the order they were set.
    return doc.dump(1);
}

}  // namespace sk

// The mascot (a puppy) drawn in parts, its skeletal animations, and the
// target-circle resource shown by the magnifier hint.
#include "ui_parts.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace levelgen {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Paints the puppy as separate pictures, one per movable part, and writes the prefabs that refer
// to them by sprite path. PaintMascot fixes each part's parent, position and pivot, and
// WriteMascotPrefab nests that flat list into a node tree and attaches the clips from Animations.
// The part names tie it together: the same string is the node name, the sprite file name and the
// bone name in the tracks, so a rename has to be made in both places. Drawing coordinates run
// downward from the top of each canvas, while positions in the prefab run upward.
const Rgba kFur = Hex(0xF2B872), kFurDark = Hex(0xD98E4A), kCream = Hex(0xFFF1DC), kInk = Hex(0x4A2E1E);

// y0 and y1 are rows of the part's own canvas, so each caller passes a span close to its shape's
// height to get the full gradient, such as 10 to 215 for the body.
Style Fur(float y0, float y1, float shadow = 0) { return Filled(Vertical(Shade(kFur, 1.15f), kFurDark, y0, y1), kInk, 5, shadow); }

// Shapes are laid down back to front. The belly ends at y 135 + 70 = 205 and the fur at 115 + 100
// = 215, which leaves a 10 px rim of fur below the belly.
Canvas Body() {
    Canvas c(230, 220);
    c.DrawShape(0, 0, 230, 220, [](float x, float y) { return SdEllipse(x, y, 115, 115, 100, 100); }, Fur(10, 215));
    c.DrawShape(0, 0, 230, 220, [](float x, float y) { return SdEllipse(x, y, 115, 135, 60, 70); }, Filled(Solid(kCream), {0, 0, 0, 0}, 0, 0));
    // Collar with a tag.
    RoundBox(c, 50, 14, 180, 38, 12, Filled(Vertical(Hex(0xFF6B6B), Hex(0xD63A3A), 14, 38), kInk, 4, 0));
    Star(c, 115, 50, 18, Solid(Hex(0xFFD43B)), Hex(0x8A5A00), 3, 0);
    return c;
}

// Everything painted here moves rigidly with the head, while ears and eyes are separate parts
// because the clips move them on their own.
Canvas Head() {
    Canvas c(270, 240);
    c.DrawShape(0, 0, 270, 240, [](float x, float y) { return SdRoundRect(x, y, 135, 118, 118, 104, 90); }, Fur(10, 230, 0.2f));
    c.DrawShape(0, 0, 270, 240, [](float x, float y) { return SdEllipse(x, y, 135, 168, 70, 52); }, Filled(Solid(kCream), {0, 0, 0, 0}, 0, 0));
    // Nose, mouth and cheeks live on the head so that they turn with it.
    c.DrawShape(0, 0, 270, 240, [](float x, float y) { return SdEllipse(x, y, 135, 146, 20, 14); },
                Filled(Radial(Hex(0x6B4A3A), Hex(0x2B1A12), 130, 140, 22), kInk, 2, 0));
    Style mouth = Filled(Solid(kInk), {0, 0, 0, 0}, 0, 0);
    c.DrawShape(0, 0, 270, 240, [](float x, float y) {
        // Taking the absolute distance minus 3 turns each circle into a ring 6 px thick. The
        // centres are 34 px apart with radius 18, so the two rings meet at x 135, under the middle
        // of the nose.
        const float a = std::fabs(SdCircle(x, y, 118, 166, 18)) - 3, b = std::fabs(SdCircle(x, y, 152, 166, 18)) - 3;
        // min joins the rings and max with 166 - y keeps only what lies below row 166, leaving two
        // smile arcs. At (118, 184) the result is max(-3, -18) = -3, inside; at (118, 148) it is
        // max(-3, 18) = 18, outside.
        return std::max(std::min(a, b), 166 - y);
    }, mouth);
    // The cheeks sit 73 px either side of the centre line at x 135, and their 0.6 alpha lets the
    // fur show through.
    for (float cx : {62.0f, 208.0f})
        c.DrawShape(0, 0, 270, 240, [=](float x, float y) { return SdEllipse(x, y, cx, 160, 20, 12); }, Filled(Solid(Hex(0xFF8FA3, 0.6f)), {0, 0, 0, 0}, 0, 0));
    return c;
}

// Both ears share one shape and differ only in the sign of the tilt, which keeps them mirror
// images.
Canvas Ear(bool left) {
    Canvas c(90, 140);
    const float tilt = left ? 10.0f : -10.0f;
    c.DrawShape(0, 0, 90, 140, [=](float x, float y) { return SdRoundRect(x, y, 45, 72, 34, 62, 34, tilt); },
                Filled(Vertical(Hex(0xB86B33), Hex(0x8A4B22), 10, 135), kInk, 5, 0));
    return c;
}

// The same picture serves both eyes, so the highlights fall on the same side in each, as if lit
// from one direction.
Canvas Eye() {
    Canvas c(50, 60);
    c.DrawShape(0, 0, 50, 60, [](float x, float y) { return SdEllipse(x, y, 25, 30, 20, 26); }, Filled(Solid(Hex(0x2B1A12)), {0, 0, 0, 0}, 0, 0));
    c.DrawShape(0, 0, 50, 60, [](float x, float y) { return SdCircle(x, y, 31, 20, 7); }, Filled(Solid(Hex(0xFFFFFF)), {0, 0, 0, 0}, 0, 0));
    c.DrawShape(0, 0, 50, 60, [](float x, float y) { return SdCircle(x, y, 18, 38, 3.5f); }, Filled(Solid(Hex(0xFFFFFF, 0.8f)), {0, 0, 0, 0}, 0, 0));
    return c;
}

// The capsule's lower end at y 118 is 12 px above the canvas bottom. PaintMascot's pivot of 0.08 ×
// 130 = 10.4 px lies close to it, so the tail wags about its root.
Canvas Tail() {
    Canvas c(80, 130);
    c.DrawShape(0, 0, 80, 130, [](float x, float y) { return SdCapsule(x, y, 40, 118, 48, 24, 18); }, Fur(0, 130));
    c.DrawShape(0, 0, 80, 130, [](float x, float y) { return SdCircle(x, y, 48, 24, 17); }, Filled(Solid(kCream), kInk, 4, 0));
    return c;
}

// Draws a front paw when arm is true and a foot with three toe lines otherwise. The two canvases
// differ in height, so a pivot fraction that suits one does not suit the other.
Canvas Paw(bool arm) {
    Canvas c(70, arm ? 100 : 72);
    if (arm) {
        c.DrawShape(0, 0, 70, 100, [](float x, float y) { return SdCapsule(x, y, 35, 18, 35, 72, 24); }, Fur(0, 100));
        c.DrawShape(0, 0, 70, 100, [](float x, float y) { return SdEllipse(x, y, 35, 80, 22, 14); }, Filled(Solid(kCream), kInk, 3, 0));
    } else {
        c.DrawShape(0, 0, 70, 72, [](float x, float y) { return SdEllipse(x, y, 35, 40, 30, 26); }, Fur(10, 70));
        for (float px : {22.0f, 35.0f, 48.0f}) c.DrawShape(0, 0, 70, 72, [=](float x, float y) { return SdCapsule(x, y, px, 52, px, 60, 2.5f); }, Filled(Solid(kInk), {0, 0, 0, 0}, 0, 0));
    }
    return c;
}

// Linear keys; values are offsets from the rest pose (rotation in degrees,
// counter-clockwise; position in px, y up; scale as factors).
json Rot(std::initializer_list<std::pair<float, float>> keys) {
    // Starting from an array rather than null means an empty key list still gives [], which Track
    // would keep instead of dropping.
    json a = json::array();
    for (auto [t, v] : keys) a.push_back({t, v});
    return a;
}
// Each key is [time, x, y]. Scale tracks are built with this too, and there the rest value is 1, 1
// and not 0, 0.
json Pos(std::initializer_list<std::array<float, 3>> keys) {
    json a = json::array();
    for (auto k : keys) a.push_back({k[0], k[1], k[2]});
    return a;
}
// A channel left null is omitted from the output. The channels are positional, so a track that
// only scales passes nullptr for both rot and pos.
json Track(const std::string& bone, json rot = nullptr, json pos = nullptr, json scale = nullptr) {
    json t = {{"bone", bone}};
    if (!rot.is_null()) t["rot"] = std::move(rot);
    if (!pos.is_null()) t["pos"] = std::move(pos);
    if (!scale.is_null()) t["scale"] = std::move(scale);
    return t;
}

json Glance(float dur, float headRot, float eyeDx, float eyeDy) {
    const float in = 0.25f, out = dur - 0.3f;
    return {{"duration", dur},
            {"tracks", json::array({Track("head", Rot({{0, 0}, {in, headRot}, {out, headRot}, {dur, 0}}),
                                          Pos({{0, 0, 0}, {in, eyeDx * 0.6f, eyeDy * 0.6f}, {out, eyeDx * 0.6f, eyeDy * 0.6f}, {dur, 0, 0}})),
                                    Track("eye_l", nullptr, Pos({{0, 0, 0}, {in, eyeDx, eyeDy}, {out, eyeDx, eyeDy}, {dur, 0, 0}})),
                                    Track("eye_r", nullptr, Pos({{0, 0, 0}, {in, eyeDx, eyeDy}, {out, eyeDx, eyeDy}, {dur, 0, 0}})),
                                    Track("tail", Rot({{0, 0}, {dur * 0.25f, 14}, {dur * 0.5f, -14}, {dur * 0.75f, 14}, {dur, 0}}))})}};
}

// Every track has a key at 0 and one at the clip's duration, both at the rest pose, so clips can
// repeat or follow one another without a jump. Keep this when adding one, and change the last keys
// together with the duration.
json Animations() {
    json a = json::object();
    // At 1 s the body is squashed to 0.97 about its centre, which lowers its top by about 3 px,
    // and the head sinks 4 px to stay seated on it. The blink takes 0.2 s, from 1.7 to 1.9, and
    // flattens the eyes to a tenth of their height.
    a["idle"] = {{"duration", 2.0},
                 {"tracks", json::array({Track("body", nullptr, nullptr, Pos({{0, 1, 1}, {1.0f, 1.02f, 0.97f}, {2.0f, 1, 1}})),
                                         Track("head", Rot({{0, 0}, {1.0f, 2}, {2.0f, 0}}), Pos({{0, 0, 0}, {1.0f, 0, -4}, {2.0f, 0, 0}})),
                                         Track("tail", Rot({{0, 0}, {0.5f, 16}, {1.0f, 0}, {1.5f, -16}, {2.0f, 0}})),
                                         Track("ear_l", Rot({{0, 0}, {1.0f, -4}, {2.0f, 0}})),
                                         Track("ear_r", Rot({{0, 0}, {1.0f, 4}, {2.0f, 0}})),
                                         Track("eye_l", nullptr, nullptr, Pos({{0, 1, 1}, {1.7f, 1, 1}, {1.8f, 1, 0.1f}, {1.9f, 1, 1}, {2.0f, 1, 1}})),
                                         Track("eye_r", nullptr, nullptr, Pos({{0, 1, 1}, {1.7f, 1, 1}, {1.8f, 1, 0.1f}, {1.9f, 1, 1}, {2.0f, 1, 1}}))})}};
    // The ear keys come 0.1 s after the head's, at 0.5, 1.3 and 1.7 against 0.4, 1.2 and 1.6, so
    // the ears trail the tilt. The tail flips every 0.2 s until 2.0 and then settles.
    a["idle2"] = {{"duration", 2.6},
                  {"tracks", json::array({Track("head", Rot({{0, 0}, {0.4f, 14}, {1.2f, 14}, {1.6f, -14}, {2.2f, -14}, {2.6f, 0}})),
                                          Track("ear_l", Rot({{0, 0}, {0.5f, 20}, {1.3f, 10}, {1.7f, -10}, {2.6f, 0}})),
                                          Track("ear_r", Rot({{0, 0}, {0.5f, 10}, {1.3f, -10}, {1.7f, -20}, {2.6f, 0}})),
                                          Track("tail", Rot({{0, 0}, {0.2f, 25}, {0.4f, -25}, {0.6f, 25}, {0.8f, -25}, {1.0f, 25}, {1.2f, -25}, {1.4f, 25}, {1.6f, -25}, {1.8f, 25}, {2.0f, -25}, {2.6f, 0}}))})}};
    // A crouch, a jump peaking at 0.7 s and a smaller squash after landing. Head, paws and tail
    // are siblings of the body, not its children, so each needs its own 60 px lift at the same
    // time or it would be left behind.
    a["idle3"] = {{"duration", 2.967},
                  {"tracks", json::array({Track("body", nullptr, Pos({{0, 0, 0}, {0.3f, 0, -14}, {0.7f, 0, 60}, {1.1f, 0, 0}, {1.3f, 0, -10}, {1.6f, 0, 0}, {2.967f, 0, 0}}),
                                                Pos({{0, 1, 1}, {0.3f, 1.08f, 0.9f}, {0.7f, 0.95f, 1.06f}, {1.1f, 1, 1}, {1.3f, 1.06f, 0.94f}, {1.6f, 1, 1}, {2.967f, 1, 1}})),
                                          Track("head", Rot({{0, 0}, {0.7f, -6}, {1.1f, 0}, {2.0f, 8}, {2.967f, 0}}), Pos({{0, 0, 0}, {0.3f, 0, -14}, {0.7f, 0, 60}, {1.1f, 0, 0}, {2.967f, 0, 0}})),
                                          Track("paw_l", Rot({{0, 0}, {0.7f, -60}, {1.1f, 0}, {2.967f, 0}}), Pos({{0, 0, 0}, {0.7f, 0, 60}, {1.1f, 0, 0}, {2.967f, 0, 0}})),
                                          Track("paw_r", Rot({{0, 0}, {0.7f, 60}, {1.1f, 0}, {2.967f, 0}}), Pos({{0, 0, 0}, {0.7f, 0, 60}, {1.1f, 0, 0}, {2.967f, 0, 0}})),
                                          Track("tail", Rot({{0, 0}, {0.7f, 30}, {1.1f, -10}, {2.967f, 0}}), Pos({{0, 0, 0}, {0.7f, 0, 60}, {1.1f, 0, 0}, {2.967f, 0, 0}}))})}};
    // The paw swings up by 150 degrees and shifts from (88, -40) to (48, 30), beside the face.
    // Meanwhile the raised eyes drift from x -4 to 4 between 0.4 and 1.9 s.
    a["thinking"] = {{"duration", 2.267},
                     {"tracks", json::array({Track("head", Rot({{0, 0}, {0.4f, 12}, {1.9f, 12}, {2.267f, 0}})),
                                             Track("paw_r", Rot({{0, 0}, {0.4f, 150}, {1.9f, 150}, {2.267f, 0}}), Pos({{0, 0, 0}, {0.4f, -40, 70}, {1.9f, -40, 70}, {2.267f, 0, 0}})),
                                             Track("eye_l", nullptr, Pos({{0, 0, 0}, {0.4f, -4, 8}, {1.9f, 4, 8}, {2.267f, 0, 0}})),
                                             Track("eye_r", nullptr, Pos({{0, 0, 0}, {0.4f, -4, 8}, {1.9f, 4, 8}, {2.267f, 0, 0}})),
                                             Track("ear_l", Rot({{0, 0}, {0.6f, 12}, {1.9f, 12}, {2.267f, 0}}))})}};
    // The ears turn in opposite directions because they are mirrored: -35 swings the left one
    // outward and +35 the right. The eyes stay squeezed to 0.15 of their height from 0.15 to 0.7
    // s, through the top of the hop.
    a["touch"] = {{"duration", 1.367},
                  {"tracks", json::array({Track("body", nullptr, Pos({{0, 0, 0}, {0.15f, 0, -12}, {0.45f, 0, 40}, {0.8f, 0, 0}, {1.367f, 0, 0}}),
                                                Pos({{0, 1, 1}, {0.15f, 1.12f, 0.86f}, {0.45f, 0.94f, 1.08f}, {0.8f, 1, 1}, {1.367f, 1, 1}})),
                                          Track("head", Rot({{0, 0}, {0.45f, -8}, {0.8f, 6}, {1.367f, 0}}), Pos({{0, 0, 0}, {0.15f, 0, -12}, {0.45f, 0, 40}, {0.8f, 0, 0}, {1.367f, 0, 0}}),
                                                Pos({{0, 1, 1}, {0.3f, 1.08f, 1.08f}, {0.8f, 1, 1}, {1.367f, 1, 1}})),
                                          Track("ear_l", Rot({{0, 0}, {0.45f, -35}, {0.9f, 0}, {1.367f, 0}})),
                                          Track("ear_r", Rot({{0, 0}, {0.45f, 35}, {0.9f, 0}, {1.367f, 0}})),
                                          Track("eye_l", nullptr, nullptr, Pos({{0, 1, 1}, {0.15f, 1.1f, 0.15f}, {0.7f, 1.1f, 0.15f}, {0.8f, 1, 1}, {1.367f, 1, 1}})),
                                          Track("eye_r", nullptr, nullptr, Pos({{0, 1, 1}, {0.15f, 1.1f, 0.15f}, {0.7f, 1.1f, 0.15f}, {0.8f, 1, 1}, {1.367f, 1, 1}})),
                                          Track("tail", Rot({{0, 0}, {0.15f, 30}, {0.3f, -30}, {0.45f, 30}, {0.6f, -30}, {0.75f, 30}, {1.367f, 0}}))})}};
    // Two hops, 70 px and then 50 px high. The paws follow the body's lift plus 20 px, giving 90,
    // 20, 70 and 20, and are held almost overhead at 150 degrees until the second landing.
    a["item2"] = {{"duration", 1.367},
                  {"tracks", json::array({Track("body", nullptr, Pos({{0, 0, 0}, {0.2f, 0, 70}, {0.45f, 0, 0}, {0.7f, 0, 50}, {0.95f, 0, 0}, {1.367f, 0, 0}})),
                                          Track("head", Rot({{0, 0}, {0.2f, 10}, {0.7f, -10}, {1.367f, 0}}), Pos({{0, 0, 0}, {0.2f, 0, 70}, {0.45f, 0, 0}, {0.7f, 0, 50}, {0.95f, 0, 0}, {1.367f, 0, 0}})),
                                          Track("paw_l", Rot({{0, 0}, {0.2f, -150}, {0.95f, -150}, {1.367f, 0}}), Pos({{0, 0, 0}, {0.2f, 0, 90}, {0.45f, 0, 20}, {0.7f, 0, 70}, {0.95f, 0, 20}, {1.367f, 0, 0}})),
                                          Track("paw_r", Rot({{0, 0}, {0.2f, 150}, {0.95f, 150}, {1.367f, 0}}), Pos({{0, 0, 0}, {0.2f, 0, 90}, {0.45f, 0, 20}, {0.7f, 0, 70}, {0.95f, 0, 20}, {1.367f, 0, 0}})),
                                          Track("tail", Rot({{0, 0}, {0.15f, 30}, {0.3f, -30}, {0.45f, 30}, {0.6f, -30}, {0.75f, 30}, {0.9f, -30}, {1.367f, 0}}), Pos({{0, 0, 0}, {0.2f, 0, 70}, {0.45f, 0, 0}, {0.7f, 0, 50}, {0.95f, 0, 0}, {1.367f, 0, 0}}))})}};
    // Glances toward the items: up-left, up, up-right, and the three downward ones.
    a["hint_zuoshangkan"] = Glance(1.6f, 12, -8, 8);
    // Straight glances keep the head level and move the eyes 10 px on one axis, while the diagonal
    // ones move them 8 px on both axes and tilt the head toward the side looked at.
    a["hint_shangkan"] = Glance(1.6f, 0, 0, 10);
    a["hint_youshangkan"] = Glance(1.6f, -12, 8, 8);
    a["hint_zuoxiakan"] = Glance(1.6f, 8, -8, -8);
    a["hint_xiakan"] = Glance(1.6f, 0, 0, -10);
    a["hint_youxiakan"] = Glance(1.6f, -8, 8, -8);
    return a;
}

// The rect takes its size from the painted picture, so changing a canvas also changes the node and
// the point its pivot fraction falls on. The children list is left empty for the caller to fill.
json PartNode(const MascotPart& p) {
    return {{"name", p.name},
            {"rect", {{"pos", {p.x, p.y}}, {"size", {p.img.Width(), p.img.Height()}}, {"pivot", {p.pivotX, p.pivotY}}}},
            {"components", json::array({{{"type", "Image"}, {"sprite", "UI/Mascot/" + p.name + ".png"}, {"raycast", false}}})},
            {"children", json::array()}};
}

void WriteJson(const fs::path& p, const json& j) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << j.dump(1) << "\n";
    // One test after writing also covers a file that could not be opened, because such a stream
    // stays in the failed state.
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

// Pivots are fractions of the picture measured from its lower left corner and are placed at the
// joints, since rotation and scale act about them. WriteMascotPrefab keeps the list order among
// siblings, so moving an entry here reorders the nodes as well.
MascotArt PaintMascot() {
    MascotArt m;
    // Root space: the mascot's feet rest near y = -190, its rect is 400 x 420.
    m.parts.push_back({"tail", "", Tail(), 92, -90, 0.5f, 0.08f});
    // The foot's ellipse ends at row 66, which is 30 px below the middle of the 72 px canvas, so
    // its lowest point is at -165 - 30 = -195.
    m.parts.push_back({"leg_l", "", Paw(false), -55, -165, 0.5f, 0.5f});
    m.parts.push_back({"leg_r", "", Paw(false), 55, -165, 0.5f, 0.5f});
    m.parts.push_back({"body", "", Body(), 0, -85, 0.5f, 0.5f});
    // 0.85 of 100 px puts the pivot 15 px below the top edge, near the capsule's upper end at row
    // 18, so the arm swings from the shoulder.
    m.parts.push_back({"paw_l", "", Paw(true), -88, -40, 0.5f, 0.85f});
    m.parts.push_back({"paw_r", "", Paw(true), 88, -40, 0.5f, 0.85f});
    // The pivot is the neck, 24 px above the lower edge. The chin then reaches y -6 while the top
    // of the body reaches -85 + 95 = 10, and this 16 px overlap hides the joint when the head
    // tilts a little.
    m.parts.push_back({"head", "", Head(), 0, 0, 0.5f, 0.1f});
    // Children of the head are placed relative to its rect's centre.
    m.parts.push_back({"ear_l", "head", Ear(true), -112, 70, 0.5f, 0.9f});
    m.parts.push_back({"ear_r", "head", Ear(false), 112, 70, 0.5f, 0.9f});
    // From the head's centre at (135, 120) this offset lands on column 87, row 112 of its canvas,
    // above the nose at row 146.
    m.parts.push_back({"eye_l", "head", Eye(), -48, 8, 0.5f, 0.5f});
    m.parts.push_back({"eye_r", "head", Eye(), 48, 8, 0.5f, 0.5f});
    return m;
}

void WriteMascotPrefab(const std::string& contentRoot, const MascotArt& art) {
    json root = {{"name", "Mascot"},
                 {"rect", {{"size", {400, 420}}}},
                 {"components", json::array({{{"type", "SkeletonView"}, {"default", "idle"}, {"animations", Animations()}}})},
                 {"children", json::array()}};
    // Assemble bottom-up so that no pointer into a growing array is kept.
    std::function<json(const std::string&)> childrenOf = [&](const std::string& parent) {
        json list = json::array();
        // Scans the whole list for each parent, so a child may stand before or after its parent in
        // the list. A part whose parent name matches no part is left out of the prefab without an
        // error.
        for (const MascotPart& p : art.parts)
            if (p.parent == parent) {
                json n = PartNode(p);
                // Recursion goes by name, so names must be unique and not empty. Two parts with
                // one name would each receive a copy of the children, and a root part with an
                // empty name would find itself again without end.
                n["children"] = childrenOf(p.name);
                list.push_back(std::move(n));
            }
        return list;
    };
    // An empty parent name marks the parts that hang directly from the root.
    root["children"] = childrenOf("");
    WriteJson(fs::path(contentRoot) / "Resources/Mascot.prefab", {{"format", 1}, {"root", root}});
}

// The ring is the root node and the glow its child, so moving the root carries both. The glow's
// rect is 300 px against 240, which lets it reach 30 px past the ring on each side when they share
// a centre.
void WriteTargetCirclePrefab(const std::string& contentRoot) {
    const json img = {{"type", "Image"}, {"sprite", "UI/target_circle.png"}, {"raycast", false}};
    const json glow = {{"type", "Image"}, {"sprite", "UI/burst.png"}, {"color", {1.0, 0.9, 0.4, 0.8}}, {"raycast", false}};
    json root = {{"name", "ItemTargetCircle"},
                 {"tag", "circle"},
                 {"rect", {{"size", {240, 240}}}},
                 {"components", json::array({img})},
                 {"children", json::array({{{"name", "glow"}, {"rect", {{"size", {300, 300}}}}, {"components", json::array({glow})}}})}};
    WriteJson(fs::path(contentRoot) / "Resources/ItemTargetCircle.prefab", {{"format", 1}, {"root", root}});
}

}  // namespace levelgen

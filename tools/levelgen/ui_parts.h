// Shared drawing helpers and the pieces of the UI art generator.
#pragma once

#include "raster.h"

#include <array>
#include <string>
#include <vector>

namespace levelgen {

inline const Rgba kUiOutline = Hex(0x3D2C5E);

struct Sprite {
    std::string name;
    Canvas img;
    std::array<int, 4> border{0, 0, 0, 0};  // 9-slice border l, b, r, t in px; all 0 = not sliced
    // For art that carries a label (ribbons, the banner): px at the left and right that a
    // label must keep clear of (the folded ends). All 0 = no such art.
    std::array<int, 2> labelInset{0, 0};
};

Style Filled(Paint p, Rgba outline = kUiOutline, float ow = 5, float shadow = 0.3f);
void RoundBox(Canvas& c, float x0, float y0, float x1, float y1, float r, const Style& st);
void Disc(Canvas& c, float cx, float cy, float r, const Style& st);
void Ring(Canvas& c, float cx, float cy, float r, float w, const Style& st);
void Polygon(Canvas& c, const std::vector<float>& pts, const Style& st);
std::vector<float> StarPts(float cx, float cy, float ro, float ri, int n = 5, float rotDeg = -90);
void Star(Canvas& c, float cx, float cy, float ro, Paint fill, Rgba outline, float ow, float shadow = 0.3f);
void Gloss(Canvas& c, float x0, float y0, float x1, float y1, float r);
void Heart(Canvas& c, float cx, float cy, float s, Paint fill, Rgba outline);
void DrawText(Canvas& c, const std::string& fontPath, const std::string& text, int px, float cx, float baseline, Paint fill,
              Rgba outline, float ow);

// Full-screen art: home background, boot screen (title added by the caller), level-cleared banner
// (text-free: the game lays the words over it in the player's language).
std::vector<Sprite> PaintScreens();

struct MascotPart {
    std::string name;    // node name and file UI/Mascot/{name}.png
    std::string parent;  // "" = child of the mascot root
    Canvas img;
    float x = 0, y = 0;            // anchored position in the parent's centre-origin space, y up
    float pivotX = 0.5f, pivotY = 0.5f;
};
struct MascotArt {
    std::vector<MascotPart> parts;  // in drawing order within each parent
};
MascotArt PaintMascot();
void WriteMascotPrefab(const std::string& contentRoot, const MascotArt& art);
void WriteTargetCirclePrefab(const std::string& contentRoot);

}  // namespace levelgen

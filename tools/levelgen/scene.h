// Paints the background picture of a level: a furnished scene of one kind,
// its foreground pieces on a layer of their own (they are drawn over the
// items), and the places where things can rest.
#pragma once

#include "objects.h"
#include "raster.h"
#include "rng.h"

#include <string>
#include <vector>

namespace levelgen {

// A place where an object can rest, in picture pixels (y down).
struct Support {
    enum class Kind { Surface, Hook, Ground } kind = Kind::Surface;
    float x0 = 0, x1 = 0;  // surface and ground: horizontal extent; hook: x0 is the peg
    float y0 = 0, y1 = 0;  // surface: y0 is the top line; hook: y0 is the peg; ground: the band y0..y1
    float depth = 1;       // scale of objects resting here; far places are smaller
    std::string name;
};
const char* SupportKindName(Support::Kind k);

// The light of a scene, applied to the whole composed picture and to every item.
struct Grade {
    Rgba light{1, 1, 1, 1};   // multiplies every colour
    Rgba shadow{0, 0, 0, 1};  // dark tones are lifted toward it
    float desaturate = 0.12f;
    float lightX = 0.3f;      // where the light falls from, 0..1 across the picture
    int width = 1, height = 1;
    Rgba Apply(Rgba straight, float x, float y) const;  // straight alpha in and out
    void ApplyTo(Canvas& c, float ox, float oy) const;  // c's pixel (0,0) sits at picture (ox, oy)
};

// Where furniture stands on the floor: nothing on the floor may stand with its
// foot inside, or it would show on the furniture's face.
struct Block {
    float x0, y0, x1, y1;
};

struct Scene {
    Canvas back;   // everything behind the items
    Canvas front;  // pieces in front of the items (transparent elsewhere)
    std::vector<Support> supports;
    std::vector<Block> blocks;
    Grade grade;
};

Scene PaintScene(SceneKind kind, int width, int height, Rng& rng);

// Whether scenes of this kind have hooks, so that things that only hang can be used.
bool OffersHooks(SceneKind kind);

}  // namespace levelgen

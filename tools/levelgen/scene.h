// Paints the background picture of a level: a furnished scene crowded with
// decoy objects, so that the hidden items have something to hide among.
#pragma once

#include "emoji.h"
#include "raster.h"
#include "rng.h"

#include <string>
#include <vector>

namespace levelgen {

enum class SceneKind { LivingRoom, Kitchen, Garden, Attic, Beach, Workshop, Shop, Bedroom, Library, Greenhouse, Count };

const char* SceneName(SceneKind k);

struct SceneInput {
    SceneKind kind = SceneKind::LivingRoom;
    int width = 2800, height = 1920;
    std::vector<char32_t> decoys;  // emoji that may be painted; never the level's items
    int decoyCount = 70;
};

// Paints the scene into a new canvas of the given size.
Canvas PaintScene(const SceneInput& in, Rng& rng, EmojiFont& font);

}  // namespace levelgen

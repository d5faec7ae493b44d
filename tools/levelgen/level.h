// Builds one level asset: the painted picture, the item atlas, the prefab
// that names every element by the item rules, and a description of the scene
// (scene.json) that the validator's report measures the level against.
#pragma once

#include "emoji.h"
#include "objects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelgen {

struct LevelOptions {
    int psb = 1;
    uint64_t seed = 1;
    std::string contentRoot;  // files go under Assets/Prefabs/Levels/CleanUp/ below it
    std::string previewPath;  // optional: a JPEG of the picture with the items drawn in, for contact sheets
};

// The difficulty curve: what a level at a given place asks of the player.
struct Curve {
    float t = 0;                 // 0 at level 1, 1 from level 21 on
    float scale = 1;             // objects' size against their natural size
    float minShortSide = 60;     // a target's shorter side in picture px, at least
    float coveredShare = 0;      // share of targets the generator partly covers
    float coveredShareMin = 0, coveredShareMax = 1;  // accepted range of that share
    float maxCover = 0.45f;      // most of one target that may be hidden
    int decoys = 40;             // clutter objects on a 2800 px wide picture
    float tone = 0.1f;           // how far objects are toned toward the scene's colour
    float minClutterPerMpx = 0, maxClutterPerMpx = 100;  // accepted clutter density
};
Curve CurveAt(int psb);

// Scene kind of a level: the kinds in one order, repeated, so that a kind
// comes back only after every other kind has been shown.
SceneKind KindOf(uint64_t seed, int psb);

// The level's targets in group order; none of them is a target of the four levels before.
std::vector<char32_t> TargetsOf(uint64_t seed, int psb, EmojiFont& font);

// Writes the level's files; throws std::runtime_error naming the file on failure,
// or the bounds the level missed when no attempt lands on its place on the curve.
void GenerateLevel(const LevelOptions& opt, EmojiFont& font);

std::string LevelDir(int psb);     // "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}"
std::string LevelPrefab(int psb);  // "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}.prefab"

}  // namespace levelgen

// Builds one level asset: the painted picture, the item atlas and the prefab
// that names every element by the item rules.
#pragma once

#include "emoji.h"

#include <cstdint>
#include <string>

namespace levelgen {

struct LevelOptions {
    int psb = 1;
    uint64_t seed = 1;
    std::string contentRoot;  // files go under Assets/Prefabs/Levels/CleanUp/ below it
    std::string previewPath;  // optional: a JPEG of the picture with the items drawn in, for contact sheets
};

// Writes the level's files; throws std::runtime_error naming the file on failure.
void GenerateLevel(const LevelOptions& opt, EmojiFont& font);

std::string LevelDir(int psb);     // "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}"
std::string LevelPrefab(int psb);  // "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}.prefab"

}  // namespace levelgen

// Checks a level asset against the rules the game relies on when it sets a
// level up: structure, element names, groups, icons, images and hit boxes.
#pragma once

#include <string>
#include <vector>

namespace levelcheck {

struct Options {
    // Directory that sprite addresses are relative to. Empty: derived from the
    // file's own path (everything before "Assets/").
    std::string contentRoot;
    bool decodeImages = true;
};

// One human-readable line per fault; empty when the level is sound.
[[nodiscard]] std::vector<std::string> CheckLevelFile(const std::string& path, const Options& opt = {});

// Same checks on prefab text already in memory; `psb` is the level number
// taken from the file name (-1 when unknown), used for the tutorial rule.
[[nodiscard]] std::vector<std::string> CheckLevelText(const std::string& text, int psb, const Options& opt);

}  // namespace levelcheck

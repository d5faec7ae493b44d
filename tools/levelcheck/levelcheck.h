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

// How the level plays on a 1080 x 1920 screen: the picture is fitted to the
// height of the level view, 1920 less the HUD's 520.
constexpr float kScreenViewHeight = 1400;
constexpr float kMinTargetScreenPx = 40;  // a target's shorter side on screen at the fit scale
constexpr float kMaxCovered = 0.5f;       // share of a target hidden behind what is drawn over it

struct TargetReport {
    std::string name;
    float screenPx = 0;   // shorter side of the drawn item on screen at the fit scale
    float covered = 0;    // share of the item's opaque pixels under its mask
    float contrast = 0;   // colour difference (CIE76 delta E) between the visible item and the picture around it
    bool supported = false;
    std::string support;  // what it rests on, or why it is taken to float
};

// What the level's scene description (scene.json beside the picture) says and
// what the level is measured to be.
struct LevelReport {
    std::string kind;            // scene kind, empty without a description
    int place = 0;               // place on the difficulty curve (level number the generator aimed at)
    std::vector<TargetReport> targets;
    int clutter = 0;             // objects drawn into the picture besides the targets
    float clutterPerMpx = 0;     // the same per million picture pixels
    float edgeDensity = 0;       // share of picture pixels on a visible edge
    float coveredShare = 0;      // share of targets partly covered
    // The curve's bounds for this place, from the description (0 = not given).
    float minScreenPx = 0, coveredShareMin = 0, coveredShareMax = 0, minClutterPerMpx = 0, maxClutterPerMpx = 0;
    std::vector<std::string> faults;  // fairness and curve faults, one line each
};

[[nodiscard]] LevelReport ReportLevelFile(const std::string& path, const Options& opt = {});
std::string FormatReport(const std::string& path, const LevelReport& r);

}  // namespace levelcheck

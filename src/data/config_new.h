#pragma once
// The level catalogue as authored in the catalogue asset: themes in index order, each with
// its levels in play order. Level n (counted from 1) of a theme is levelConfigs[n - 1].
#include <string>
#include <vector>

#include "platform/scene/component.h"

struct LevelConfig {
    int psb = 0;  // number of the level's picture asset; also the "real level" in telemetry
};

struct ConfigType {
    std::string themeName;
    std::vector<LevelConfig> levelConfigs;
};

class ConfigNew : public sk::ComponentT<ConfigNew> {
public:
    std::vector<ConfigType> configTypes;

    // At least one theme and a non-empty level list in theme 0: what the level controller
    // needs to address a level.
    [[nodiscard]] bool IsPlayable(std::string& why) const;
};

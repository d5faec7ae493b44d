#pragma once
// What the telemetry needs to know from parts of the game it does not own. The level
// controller and the localization set these when they exist; an unset hook means "no level
// loaded" (the defaults of LevelFacts) or "text missing" (JSON null in the records).
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One item of the loaded level, in the level controller's item order.
struct LevelItemFact {
    int group = 0;         // groups count from 1
    int indexInGroup = 0;
    bool collected = false;
};

// The level controller's state at the moment a record is built.
struct LevelFacts {
    int currentLevel = -1;  // -1: no level loaded
    int currentGroup = -1;
    int HP = 0;             // hearts left
    int dragCount = 0;      // drags since the previous counted tap
    int reviveCount = 0;
    int magUseCount = 0;
    std::string levelStartTime;  // a GetCurrentTimeString() text
    std::string picktureName;
    std::vector<LevelItemFact> items;
};

struct TelemetryHooks {
    std::function<LevelFacts()> levelFacts;
    // The current language's text for the key "Id:key"; nullopt when it has none.
    std::function<std::optional<std::string>()> languageId;

    // The hooks in use; the app (or a test) fills them.
    static TelemetryHooks& Current();
};

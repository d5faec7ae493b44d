#pragma once
// The level controller's state as the telemetry's records carry it (LevelFactsSource, which
// the level controller implements). No source means "no level loaded" (the defaults of
// LevelFacts).
#include <string>
#include <vector>

#include "platform/registry/single_instance.h"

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

// The level controller as the telemetry sees it. GameManager implements it and registers
// itself when it wakes; a test or tool may register FixedLevelFacts instead.
class LevelFactsSource : public sk::SingleInstance<LevelFactsSource> {
public:
    [[nodiscard]] virtual LevelFacts CurrentLevelFacts() const = 0;
    // The registered source's facts, or the defaults when there is none.
    [[nodiscard]] static LevelFacts Now() {
        const LevelFactsSource* source = Instance();
        return source ? source->CurrentLevelFacts() : LevelFacts{};
    }

protected:
    ~LevelFactsSource() = default;
};

// Answers the facts it refers to (which its owner may change), registered while it exists.
class FixedLevelFacts final : public LevelFactsSource {
public:
    explicit FixedLevelFacts(const LevelFacts& facts) : facts_(facts) { RegisterInstance(); }
    FixedLevelFacts(const FixedLevelFacts&) = delete;
    FixedLevelFacts& operator=(const FixedLevelFacts&) = delete;
    [[nodiscard]] LevelFacts CurrentLevelFacts() const override { return facts_; }

private:
    const LevelFacts& facts_;
};

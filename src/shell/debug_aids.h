#pragma once
// Small aids for the people who make the game; no flow of the game reaches them.
#include <vector>

#include "platform/scene/graphics.h"

class ConfigNew;

// TestBtn writes the current date-time and today's date to the console.
class Test : public sk::ComponentT<Test> {
public:
    void TestBtn();
};

// Shows a level number and its picture number ("lbLevel", "lbRealLevel" when unset).
class ArtPreviewItem : public sk::ComponentT<ArtPreviewItem> {
public:
    sk::Ref<sk::Text> lbLevel, lbRealLevel;
    void Setup(int level, int realLevel);
    void RemapReferences(const sk::CloneMap& m) override {
        m.Remap(lbLevel);
        m.Remap(lbRealLevel);
    }

protected:
    void Awake() override;
};

struct ArtPreviewOrder {
    std::vector<int> levels;
};

// At Start appends the psb of every level of the catalogue's first theme to `order.levels`.
// The catalogue is `config` when set, else the one the configuration manager loaded.
class Tteset : public sk::ComponentT<Tteset> {
public:
    const ConfigNew* config = nullptr;
    ArtPreviewOrder order;

protected:
    void Start() override;
};

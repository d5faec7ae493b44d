#pragma once
// The level list of one theme: entries are cloned from a template in batches of at most 20,
// the next batch once every entry made so far has its picture and the spinner below the
// last entry is scrolled into the visible band (strictly between `bottom` and `top`, world y).
// Parts are bound by path at Awake: "Viewport/Content" (baseContent), "Viewport/Content/Levels"
// (levelAvartRoot), "Template" (levelAvartTemplate), "Top", "Bottom", "Viewport/Content/Load";
// an entry finds its list as its fourth ancestor.
#include <string>
#include <vector>

#include "platform/scene/graphics.h"
#include "shell/level_avart.h"

class LevelAvartScrollView : public sk::ComponentT<LevelAvartScrollView> {
public:
    static constexpr int kBatch = 20;
    static constexpr float kEntryHeight = 300;  // canvas units a row of entries adds to the root

    int theme = 0;
    sk::Ref<sk::Node> levelAvartRoot;
    sk::Ref<sk::Node> baseContent;
    sk::Ref<sk::Node> levelAvartTemplate;
    bool isSelected = false;
    sk::Ref<sk::Node> top, bottom;
    sk::Ref<sk::Image> loadImage;
    std::vector<sk::Ref<LevelAvart>> levelAvarts;
    // Entries per row of the grid the root grows by (layout only).
    int columns = 3;
    // Address of an entry's picture, "{psb}" replaced by its level's picture number: the
    // level's own picture, shown small.
    std::string iconFormat = "Assets/Prefabs/Levels/CleanUp/level_cleanup_{psb}/picture.jpg";

    void SetTheme(int theme);
    void AddLevels();
    [[nodiscard]] static LevelAvartState GetLevelState(int level, int unlockedLevel);
    void SetSelected(bool selected);
    [[nodiscard]] bool AllLevelLoaded() const;
    // Strictly between the world heights of `bottom` and `top`.
    [[nodiscard]] bool IsVisible(const sk::Node* n) const;
    [[nodiscard]] int LevelCountOfTheme() const;

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Update(float dt) override;
};

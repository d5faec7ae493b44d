#pragma once
// One theme tab of the level list; its width follows its label (label width + 48).
#include "platform/scene/graphics.h"

class ThemeItem : public sk::ComponentT<ThemeItem> {
public:
    static constexpr float kPadding = 48;    // canvas units around the label
    static constexpr float kTolerance = 2;   // width changes up to this keep the tab as it is

    int themeIndex = 0;
    sk::Ref<sk::Text> lbTheme;  // "lbTheme" when unset
    sk::Ref<sk::Node> rectTransform;
    sk::Color textRawColor{1, 1, 1, 1};

    void SetThemeIndex(int index) { themeIndex = index; }
    void OnPressed();
    void SetInteractable(bool interactable);
    // Width the label needs, canvas units (its measured text width).
    [[nodiscard]] float LabelWidth() const;

    void RemapReferences(const sk::CloneMap& m) override {
        m.Remap(lbTheme);
        m.Remap(rectTransform);
    }

protected:
    void Awake() override;
    void Update(float dt) override;
};

#pragma once
// A selectable card for a level (picture, theme name, selection frame). Nothing creates
// cards; the win dialog's Play button always leads to the next level of the first theme.
// Fields bound at Awake: "selectedImage", "levelImage", "lbTheme"; its own Button.
#include "platform/scene/graphics.h"

class NextLevelItem : public sk::ComponentT<NextLevelItem> {
public:
    sk::Ref<sk::Node> selectedImage;
    sk::Ref<sk::Image> levelImage;
    sk::Ref<sk::Text> lbTheme;
    bool isSelected = false;
    int theme = 0;
    int level = 0;

    void Init(int _theme, int _level, sk::SpritePtr sprite);
    void SetSelected(bool selected);
    void OnPressed();

    [[nodiscard]] unsigned PointerEvents() const override;
    void OnPointerDown(sk::PointerEventData&) override;

protected:
    void Awake() override;
};

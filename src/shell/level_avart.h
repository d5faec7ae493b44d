#pragma once
// One entry of the level list: number, picture, locked / playing / cleared marks. The
// picture is the level's icon, loaded through the asset loader once the entry is on screen
// and released when the entry goes away. Parts are bound by path at Awake: "PlayBG",
// "Image", "Lock", "Clear", "btnPlay", "lbLevel".
#include <string>

#include "platform/scene/texture.h"
#include "platform/scene/graphics.h"

enum class LevelAvartState { LOCKED = 0, PLAYING = 1, CLEAR = 2 };

class LevelAvartScrollView;

class LevelAvart : public sk::ComponentT<LevelAvart> {
public:
    static constexpr float kPressSlop = 3;  // screen units of travel that turn a press into a drag

    sk::Ref<sk::Image> playBGImage, image;
    sk::Ref<sk::CanvasGroup> canvasGroup;
    sk::Ref<sk::Image> lockImage, clearImage;
    sk::Ref<sk::Button> btnPlay;
    sk::Ref<sk::Text> lbLevel;
    int theme = 0;
    int level = 0;
    LevelAvartState state = LevelAvartState::LOCKED;
    bool isLoading = false;
    bool isLoaded = false;
    bool shouldTrigger = false;
    float pressMoveLength = 0;
    bool createByAddressable = false;
    sk::SpritePtr optHandle;  // holds the loaded picture; reset to release it

    void SetLevel(int level);
    void SetState(LevelAvartState state);
    void LoadLevel();
    // Visible entries that are neither loading nor loaded request their picture.
    void LoadIfNeed();
    void LoadImageAsync();
    // The icon address of this entry's level (the level's picture asset).
    [[nodiscard]] std::string IconAddress() const;
    [[nodiscard]] LevelAvartScrollView* List() const;

    [[nodiscard]] unsigned PointerEvents() const override { return sk::kPointerDown | sk::kPointerUp | sk::kDrag; }
    void OnPointerDown(sk::PointerEventData&) override;
    void OnPointerUp(sk::PointerEventData&) override;
    void OnDrag(sk::PointerEventData&) override;
    void RemapReferences(const sk::CloneMap& m) override;

    LevelAvart() = default;
    LevelAvart(const LevelAvart& o);
    ~LevelAvart() override = default;

protected:
    void Awake() override;
    void Update(float) override { LoadIfNeed(); }
    void OnDestroy() override;
};

#pragma once
// The home screen: coin balance, the next level on the play button, the mascot, settings,
// and (catalogue in debug mode) a field to jump to any level of theme 0. Fields are bound
// by path at Awake: "Top/CoinBar/lbCoin", "btnPlay/lbLevel", "btnPlay", "Top/btnSettings", "Dog"
// (press target) with the mascot's SkeletonView under it, "Jump" with "Jump/jumpInput" and
// "Jump/jumpBtn"; the entry animation is the Animator on the screen itself (state "in").
#include <string>

#include "data/home_screen.h"
#include "platform/routine/routine.h"
#include "platform/scene/animator.h"
#include "platform/scene/graphics.h"
#include "platform/scene/skeleton.h"

class MainMenu : public sk::ComponentT<MainMenu>, public HomeScreen {
public:
    // The home screen's single instance is the one of HomeScreen.
    [[nodiscard]] static MainMenu* Instance() { return static_cast<MainMenu*>(HomeScreen::Instance()); }

    sk::Ref<sk::Text> lbCoin;
    sk::Ref<sk::Text> lbLevel;
    sk::Ref<sk::Button> btnSettings;
    int unlockedLevel = 1;
    sk::Ref<sk::SkeletonView> mainDog;
    sk::Ref<sk::Animator> animator;
    sk::Ref<sk::Node> jumpNode;
    sk::Ref<sk::Button> jumpBtn;
    sk::Ref<sk::InputField> jumpInput;
    bool isLoopAnim = false;

    void ReFresh();
    void FlushCoin() override;
    void PlayIdle();
    void OnDogPressed();
    void OnSettingsPressed();
    void OnStartPressed();
    // Loads level n of theme 0 for a text n from 1 to the number of levels; any other text
    // (empty, "0", "-3", "abc", "2x", past the end) does nothing.
    void OnJumpPressed();
    // Plays an animator state from its beginning ("in": the entry animation).
    void PlayAnim(const std::string& animName) override;
    // Re-labels the screen at once: its texts (the Play label among them) and the level
    // label, so a language picked from the settings screen shows on the home screen at once.
    void RefreshLanguage();
    // Whether the home screen is shown (its object's own flag).
    [[nodiscard]] bool activeSelf() const { return node()->activeSelf(); }

    // The mascot's figure, placed under "Dog" when the screen has none of its own.
    static constexpr const char* kMascotAddress = "Mascot";

    // The parse of the jump field: the level, or 0 when the text is not a decimal level number
    // from 1 to levelCount.
    [[nodiscard]] static int ParseJumpLevel(const std::string& text, int levelCount);

    MainMenu() = default;
    MainMenu(const MainMenu& o);
    ~MainMenu() override;
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;

private:
    void PlaceMascot(sk::Node* dog);
    sk::Routine RandomDogAnimation();
    bool started_ = false;
};

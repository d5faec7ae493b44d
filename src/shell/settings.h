#pragma once
// The settings screen: slides in from the right (anchored x 1080 -> 0 over 0.3 s) over the
// home screen or the level and, once shown, stays active off screen when hidden. Switch
// images are "Panel/Switches/<n>/Switch" for n = 0 sound, 1 music, 2 vibration; buttons
// "Panel/Switches/<n>" (index n), "Panel/btnLanguage" (3), "Panel/btnFeedback" (4),
// "btnBack", "Panel/btnPrivacy", "Panel/btnTerms".
#include <vector>

#include "i18n/local_target.h"
#include "platform/scene/graphics.h"

class Settings : public sk::ComponentT<Settings> {
public:
    static constexpr float kHiddenX = 1080;  // canvas units, off screen to the right
    static constexpr float kSlideTime = 0.3f;

    std::vector<sk::Ref<sk::Image>> switchImages;  // sound, music, vibration
    std::string openSprite = "UI/switch_on.png";
    std::string offSprite = "UI/switch_off.png";
    LocalTargetList localTargets;

    void Show();
    void Hide();
    void Refresh();
    void OnBackPressed();
    // 0 sound, 1 music, 2 vibration, 3 language, 4 feedback; anything else only refreshes.
    void OnButtonPressed(int index);
    void RefreshLanguage() { localTargets.Flush(node()); }
    void OnPrivacyPressed();
    void OnTermsPressed();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
};

// Toggles a stored 0/1 switch; returns the value before the press (true: it was on).
// Music and vibration switches take effect at once (music restarted for where the player
// is: the menu track at home, the theme's in a level; the haptics flag mirrored).
bool ToggleSound();
bool ToggleMusic();
bool ToggleVibration();

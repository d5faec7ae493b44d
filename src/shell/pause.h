#pragma once
// The pause dialog opened from the HUD: the three switches, settings, leaving the level and
// continuing. Open exactly while active; activating it freezes the HUD's mascot (time
// scale 0) and Hide() releases it (time scale 1). Buttons are bound under "Content/" at
// Awake; switch pictures are UI/switch_on.png and UI/switch_off.png unless set.
#include <string>

#include "platform/scene/graphics.h"
#include "ui/dialog.h"

class Pause : public sk::ComponentT<Pause, Dialog> {
public:
    sk::Ref<sk::Button> btnClose, btnSound, btnMusic, btnVibrate, btnSettings, btnHome, btnContinue;
    std::string spriteSoundOpen = "UI/switch_on.png", spriteSoundOff = "UI/switch_off.png";
    std::string spriteMusicOpen = "UI/switch_on.png", spriteMusicOff = "UI/switch_off.png";
    std::string spriteVibrateOpen = "UI/switch_on.png", spriteVibrateOff = "UI/switch_off.png";

    // Each switch button shows its open picture when the switch is on, its off picture when off.
    void Refresh();
    // Deactivates the dialog, then lets the HUD's mascot move again.
    void Hide();

    void OnSoundPressed();
    void OnMusicPressed();
    void OnVibratePressed();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void OnEnable() override;
};

/*
 * Runs the pause dialog and the settings screen, along with the three stored switches (sound,
 * music, vibration) that both of them show and change. A press goes through a listener to a
 * handler, which stores the new 0/1 value in DataManager, applies it to music or haptics, and then
 * calls Refresh to redraw the icons from the stored values. Neither screen keeps its own copy of a
 * switch, so a change made in one shows in the other after its next Refresh. Pause also freezes
 * the HUD when it is enabled and releases it in Hide.
 */
#include <functional>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/bind.h"
#include "platform/scene/skeleton.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "platform/services/url_opener.h"
#include "platform/tween/tween.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "telemetry/dialog_contact.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
// Adds a press listener that holds the owner through a sk::Ref and looks it up at press time, so a
// press that arrives after the owner is gone does nothing. A null button is skipped, which lets a
// dialog work with part of its buttons missing.
template <class Owner>
void Listen(sk::Button* b, Owner* owner, void (*fn)(Owner*)) {
    if (!b) return;
    sk::Ref<Owner> self = owner;
    b->AddListener([self, fn] {
        if (Owner* o = self.get()) fn(o);
    });
}

// The HUD's own pause hooks when it has them; otherwise the mascot's time scale directly.
template <class G>
void SetHudPaused(G* menu, bool paused) {
    // Has to stay a template: inside one, the requires test on a missing method yields false and
    // picks the other branch, while in a plain function the same test would not compile.
    if (!menu) return;
    if constexpr (requires(G& g) {
                      g.OnGamePaused();
                      g.OnGamePauseExit();
                  }) {
        if (paused) menu->OnGamePaused();
        else menu->OnGamePauseExit();
    } else {
        // Resuming sets the time scale to 1, not to the value it had before the pause, so another
        // speed on a view would be lost here.
        std::vector<sk::SkeletonView*> views;
        menu->node()->template GetComponentsInChildren<sk::SkeletonView>(views, true);
        for (sk::SkeletonView* v : views) v->timeScale = paused ? 0.f : 1.f;
    }
}

GameMenu* Hud() {
    UIManager* ui = UIManager::Required();
    return ui ? ui->gameMenu.get() : nullptr;
}

// The callback keeps a sk::Ref rather than the raw pointer, because the image may be destroyed
// before the sprite arrives. If loading yields no sprite, the image keeps the one it has.
void SetSprite(sk::Image* img, const std::string& name) {
    if (!img) return;
    if (sk::Svc().assets)
        sk::Svc().assets->LoadSprite(name, [r = sk::Ref<sk::Image>(img)](sk::SpritePtr s, const std::string&) {
            if (sk::Image* i = r.get(); i && s) i->sprite = s;
        });
}

// Picks the track by where the player is: with no GameManager, or with currentLevel 0 or below, it
// is the menu track (-1); with currentLevel 3 it is the level music for the current theme and
// scene kind.
void RestartMusic() {
    AudioManager* a = AudioManager::Instance();
    if (!a) return;
    GameManager* gm = GameManager::Required();
    if (!gm || gm->currentLevel <= 0) a->PlayBackgroundMusic(-1);
    else a->PlayLevelMusic(gm->currentTheme, gm->sceneKind);
}

// An empty address is ignored, and a failed open is just logged; the player sees no message.
void OpenPage(const std::string& url) {
    if (url.empty()) return;
    if (sk::IUrlOpener* o = sk::Svc().urlOpener)
        if (!o->OpenUrl(url)) sk::LogInfo("Settings: could not open a page");
}
}  // namespace

bool ToggleSound() {
    // Any stored value above 0 counts as on, so the first press on a stored 0 writes 1.
    const bool wasOn = DataManager::GetSoundOpen() > 0;
    DataManager::SetSoundOpen(wasOn ? 0 : 1);
    return wasOn;
}

bool ToggleMusic() {
    const bool wasOn = DataManager::GetMusicOpen() > 0;
    // Stored before the audio manager is called, so whatever runs from there on already finds the
    // new value.
    DataManager::SetMusicOpen(wasOn ? 0 : 1);
    if (wasOn) {
        if (AudioManager* a = AudioManager::Instance()) a->StopBackgroundMusic();
    } else {
        RestartMusic();
    }
    return wasOn;
}

bool ToggleVibration() {
    const bool wasOn = DataManager::GetVibrationOpen() > 0;
    DataManager::SetVibrationOpen(wasOn ? 0 : 1);
    if (sk::IHaptics* h = sk::Svc().haptics) {
        // The flag is set ahead of the pulse, so switching vibration on is felt at once.
        h->SetEnabled(!wasOn);
        h->LightPulse();  // the plugin stays silent while disabled
    }
    return wasOn;
}

// ---- Pause ----

void Pause::Awake() {
    Dialog::Awake();
    sk::Binder b(node(), "Pause");
    auto bindBtn = [&](sk::Ref<sk::Button>& field, const char* path) {
        // A button reference that is already set is kept; the path lookup just fills the empty
        // ones.
        if (!field) field = b.Get<sk::Button>(path);
    };
    bindBtn(btnClose, "Content/btnClose");
    bindBtn(btnSound, "Content/btnSound");
    bindBtn(btnMusic, "Content/btnMusic");
    bindBtn(btnVibrate, "Content/btnVibrate");
    bindBtn(btnSettings, "Content/btnSettings");
    bindBtn(btnHome, "Content/btnHome");
    bindBtn(btnContinue, "Content/btnContinue");
    Listen<Pause>(btnClose.get(), this, [](Pause* p) {
        AudioManager::Cue(&AudioManager::PlayClickOut);
        p->Hide();
    });
    Listen<Pause>(btnSound.get(), this, [](Pause* p) { p->OnSoundPressed(); });
    Listen<Pause>(btnMusic.get(), this, [](Pause* p) { p->OnMusicPressed(); });
    Listen<Pause>(btnVibrate.get(), this, [](Pause* p) { p->OnVibratePressed(); });
    // Settings and the exit dialog open over this one without hiding it, so the HUD stays paused
    // while they are up.
    Listen<Pause>(btnSettings.get(), this, [](Pause*) {
        if (UIManager* ui = UIManager::Required())
            if (Settings* s = ui->settings.get()) s->Show();
        AudioManager::Cue(&AudioManager::PlayButtonSound);
    });
    Listen<Pause>(btnHome.get(), this, [](Pause*) {
        if (UIManager* ui = UIManager::Required())
            if (Exit* e = ui->exit.get()) e->Show();
        AudioManager::Cue(&AudioManager::PlayButtonSound);
    });
    Listen<Pause>(btnContinue.get(), this, [](Pause* p) {
        p->Hide();
        AudioManager::Cue(&AudioManager::PlayButtonSound);
    });
}

// Activating the node is enough to open the dialog: the icons are brought up to date first, then
// the base opening runs and the HUD is paused. Hide is the counterpart that resumes the HUD, so
// closing has to go through it and not through the base class alone.
void Pause::OnEnable() {
    Refresh();
    Dialog::Show();
    SetHudPaused(Hud(), true);
}

void Pause::OnSoundPressed() {
    (void)ToggleSound();
    Refresh();
    // Comes after the toggle, so the click follows the new sound setting.
    AudioManager::Cue(&AudioManager::PlayButtonSound);
}

void Pause::OnMusicPressed() {
    (void)ToggleMusic();
    Refresh();
}

// Takes the same steps as ToggleVibration, with the icon redrawn between storing and pulsing; a
// change to how the switch is applied belongs in both.
void Pause::OnVibratePressed() {
    const bool wasOn = DataManager::GetVibrationOpen() > 0;
    DataManager::SetVibrationOpen(wasOn ? 0 : 1);
    Refresh();
    if (sk::IHaptics* h = sk::Svc().haptics) {
        h->SetEnabled(!wasOn);
        h->LightPulse();
    }
}

// Reads the stored values afresh, which is why the settings screen calls it on the way back: the
// switches may have changed while this dialog lay underneath.
void Pause::Refresh() {
    auto show = [](sk::Button* b, bool on, const std::string& open, const std::string& off) {
        if (b) SetSprite(b->node()->GetComponent<sk::Image>(), on ? open : off);
    };
    show(btnSound.get(), DataManager::GetSoundOpen() > 0, spriteSoundOpen, spriteSoundOff);
    show(btnMusic.get(), DataManager::GetMusicOpen() > 0, spriteMusicOpen, spriteMusicOff);
    show(btnVibrate.get(), DataManager::GetVibrationOpen() > 0, spriteVibrateOpen, spriteVibrateOff);
}

void Pause::Hide() {
    Dialog::Hide();
    SetHudPaused(Hud(), false);
}

void Pause::RemapReferences(const sk::CloneMap& m) {
    Dialog::RemapReferences(m);
    for (auto* r : {&btnClose, &btnSound, &btnMusic, &btnVibrate, &btnSettings, &btnHome, &btnContinue}) m.Remap(*r);
}

// ---- Settings ----

void Settings::Awake() {
    sk::Binder b(node(), "Settings");
    // An image that isn't found still takes its place in the list, so index 0, 1 and 2 keep
    // meaning sound, music and vibration. A list that is already filled is left alone.
    if (switchImages.empty())
        for (int i = 0; i < 3; ++i)
            switchImages.emplace_back(b.Get<sk::Image>("Panel/Switches/" + std::to_string(i) + "/Switch"));
    sk::Ref<Settings> self = this;
    auto press = [&](const std::string& path, std::function<void(Settings&)> fn) {
        if (sk::Button* btn = b.Get<sk::Button>(path))
            btn->AddListener([self, fn] {
                if (Settings* s = self.get()) fn(*s);
            });
    };
    // The loop index is captured by value and becomes the argument of OnButtonPressed, so it must
    // match the cases there; 3 and 4 continue the same numbering.
    for (int i = 0; i < 3; ++i)
        press("Panel/Switches/" + std::to_string(i), [i](Settings& s) { s.OnButtonPressed(i); });
    press("Panel/btnLanguage", [](Settings& s) { s.OnButtonPressed(3); });
    press("Panel/btnFeedback", [](Settings& s) { s.OnButtonPressed(4); });
    press("btnBack", [](Settings& s) { s.OnBackPressed(); });
    press("Panel/btnPrivacy", [](Settings& s) { s.OnPrivacyPressed(); });
    press("Panel/btnTerms", [](Settings& s) { s.OnTermsPressed(); });
}

void Settings::RemapReferences(const sk::CloneMap& m) {
    for (auto& r : switchImages) m.Remap(r);
    localTargets.Remap(m);
}

void Settings::Show() {
    // Moved off screen before it is activated, so a second opening also slides in from x 1080
    // instead of appearing at its last position.
    node()->anchoredPosition = {kHiddenX, 0};
    node()->SetActive(true);
    sk::MoveAnchoredTo(node(), {0, 0}, kSlideTime);
    Refresh();
    AudioManager::Cue(&AudioManager::PlayMenuIn);
}

// Only moves the node away; it is not deactivated, so its components go on running off screen.
void Settings::Hide() {
    sk::MoveAnchoredTo(node(), {kHiddenX, 0}, kSlideTime);
    AudioManager::Cue(&AudioManager::PlayMenuOut);
}

void Settings::Refresh() {
    const bool on[3] = {DataManager::GetSoundOpen() > 0, DataManager::GetMusicOpen() > 0,
                        DataManager::GetVibrationOpen() > 0};
    // Bounded by both the list and the three values, so a shorter or longer list is harmless.
    for (size_t i = 0; i < switchImages.size() && i < 3; ++i)
        SetSprite(switchImages[i].get(), on[i] ? openSprite : offSprite);
}

// The language may have been changed from this screen, so the pause dialog, this screen and the
// home screen are all labelled again before the player sees them. The pause icons are refreshed
// last, because the switches may have changed too.
void Settings::OnBackPressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
    UIManager* ui = UIManager::Required();
    Pause* pause = ui ? ui->pause.get() : nullptr;
    if (pause) Localization::Translate(pause->node());
    Localization::Translate(node());
    if (MainMenu* m = MainMenu::Instance()) m->ReFresh();
    if (pause) pause->Refresh();
}

// For example, pressing music while 1 is stored: ToggleMusic writes 0, stops the track and returns
// true, that old value selects the PlaySelectOn cue, and Refresh loads offSprite. Language and
// feedback return early because they open a dialog and have no old value to choose a cue by.
void Settings::OnButtonPressed(int index) {
    bool wasOn = false;
    switch (index) {
        case 0: wasOn = ToggleSound(); break;
        case 1: wasOn = ToggleMusic(); break;
        case 2: wasOn = ToggleVibration(); break;
        case 3:
            AudioManager::Cue(&AudioManager::PlayDialogSound);
            if (UIManager* ui = UIManager::Required()) ui->ShowLanguageDialog();
            Refresh();
            return;
        case 4:
            AudioManager::Cue(&AudioManager::PlayDialogSound);
            if (UIManager* ui = UIManager::Required())
                if (DialogContact* d = ui->dialogContact.get()) d->Show();
            Refresh();
            return;
        default: Refresh(); return;
    }
    // After the new value is stored: turning sound off plays nothing.
    AudioManager::Cue(wasOn ? &AudioManager::PlaySelectOn : &AudioManager::PlaySelectOut);
    Refresh();
}

void Settings::OnPrivacyPressed() {
    // Without a settings service the press does nothing; the same holds for the terms page.
    if (const sk::Settings* s = sk::Svc().settings) OpenPage(s->url_privacy);
}

void Settings::OnTermsPressed() {
    if (const sk::Settings* s = sk::Svc().settings) OpenPage(s->url_terms);
}

/*
 * Connects the lose dialog's three buttons to the ways out of a lost level: revive, restart or go
 * home. Awake wires the buttons, Show sets the free badge, and each handler plays the press sound
 * and hides the dialog before it passes control to the level or the UI.
 */
#include "core/dialog_lose.h"

#include "core/game_manager.h"
#include "core/level_hooks.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
void ButtonSound() {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
}
}  // namespace

void DialogLose::Awake() {
    Dialog::Awake();
    if (!imageFree) imageFree = node()->Find("Content/imageFree");
    sk::Ref<DialogLose> self = this;
    auto wire = [&](const char* path, void (DialogLose::*handler)()) {
        if (sk::Node* n = node()->Find(path))
            if (auto* b = n->GetComponent<sk::Button>()) {
                // Clearing first leaves one handler per button, so a press does not act twice.
                b->RemoveAllListeners();
                b->AddListener([self, handler] {
                    if (DialogLose* d = self.get()) (d->*handler)();
                });
            }
    };
    wire("Content/btnContinue", &DialogLose::OnContinuePressed);
    wire("Content/btnRetry", &DialogLose::OnRetryPressed);
    wire("Content/btnClose", &DialogLose::OnClosePressed);
}

void DialogLose::Show() {
    Dialog::Show(0.2f);
    GameManager* gm = GameManager::Required();
    if (sk::Node* badge = imageFree.get()) badge->SetActive(gm && gm->currentLevel == 1);
}

void DialogLose::OnContinuePressed() {
    ButtonSound();
    GameManager* gm = GameManager::Required();
    if (!gm) return;
    // The same test shows the free badge in Show, so the two must change together.
    if (gm->currentLevel == 1) {
        Hide();
        gm->Revive();
        return;
    }
    sk::Ref<DialogLose> self = this;
    // The dialog is hidden only in the reward callback, so retry and home stay on offer until the
    // reward arrives.
    LevelHooks::ShowRewarded([] {}, [self] {
        DialogLose* d = self.get();
        GameManager* g = GameManager::Required();
        // A reward arriving after the player has left the lost level revives nothing.
        if (!d || !g || g->gameState != GameState::GAME_LOSE) return;
        d->Hide();
        g->Revive();
    });
}

void DialogLose::OnRetryPressed() {
    ButtonSound();
    Hide();
    if (GameManager* gm = GameManager::Required()) gm->RestartLevel();
}

void DialogLose::OnClosePressed() {
    ButtonSound();
    Hide();
    if (UIManager* ui = UIManager::Required()) ui->BackHome();
}

// The dialog's texts carry no localized targets yet; nothing to re-apply.
void DialogLose::RefreshLanguage() {}

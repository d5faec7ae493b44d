#include "rewards/dialog_win.h"

#include "core/game_manager.h"
#include "platform/scene/graphics.h"
#include "shell/audio_manager.h"
#include "shell/ui_manager.h"

void DialogWin::Awake() {
    sk::Ref<DialogWin> self = this;
    auto wire = [&](const char* path, void (DialogWin::*handler)()) {
        if (sk::Node* n = node()->Find(path))
            if (auto* b = n->GetComponent<sk::Button>()) {
                b->RemoveAllListeners();
                b->AddListener([self, handler] {
                    if (DialogWin* d = self.get()) (d->*handler)();
                });
            }
    };
    wire("Content/btnPlay", &DialogWin::OnPlayPressed);
    wire("Content/btnHome", &DialogWin::OnHomePressed);
}

void DialogWin::SetScreenShot(sk::Node* shot) {
    DropScreenShot();
    screenShot = shot;
}

void DialogWin::Show() { node()->SetActive(true); }

void DialogWin::DropScreenShot() {
    sk::Destroy(screenShot.get());
    screenShot = nullptr;
    if (UIManager* ui = UIManager::Instance())
        if (sk::Node* banner = ui->levelCleared.get()) banner->SetActive(false);
}

void DialogWin::OnPlayPressed() {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
    GameManager* gm = GameManager::Instance();
    const int next = gm ? gm->currentLevel + 1 : -1;
    const bool hasNext = gm && next <= gm->LevelCount();
    DropScreenShot();
    if (UIManager* ui = UIManager::Instance()) ui->BackHome();
    node()->SetActive(false);
    if (hasNext) gm->LoadLevel(0, next);
}

void DialogWin::OnHomePressed() {
    DropScreenShot();
    if (UIManager* ui = UIManager::Instance()) ui->BackHome();
    node()->SetActive(false);
}

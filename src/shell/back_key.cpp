#include "shell/back_key.h"

#include "core/game_manager.h"
#include "core/tutorial.h"
#include "core/hud/game_menu.h"
#include "platform/engine/engine.h"
#include "rewards/dialog_win.h"
#include "ui/dialog.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"

namespace {
// The buttons a back press stands for, in the order they are looked for: a dialog's close,
// the free claim of a reward, the win dialog's home.
constexpr const char* kBackButtons[] = {"Content/btnClose", "Content/btnNormal", "Content/btnNormalx100",
                                        "Content/btnHome", "NoNetWork/btnOk"};

bool Press(sk::Node* dialog) {
    for (const char* path : kBackButtons) {
        sk::Node* n = dialog->Find(path);
        sk::Button* b = n && n->activeInHierarchy() ? n->GetComponent<sk::Button>() : nullptr;
        if (b && b->IsInteractable()) {
            b->Click();
            return true;
        }
    }
    return false;
}
}  // namespace

void BackKey::Update(float) {
    if (sk::Engine::Get().events.backKeyPressed()) OnBack();
}

bool BackKey::BackOn(sk::Node* n) {
    if (Settings* s = n->GetComponent<Settings>()) {
        // Hidden, the screen waits off to the right, still active.
        if (n->anchoredPosition.x > 540) return false;
        s->OnBackPressed();
        return true;
    }
    const bool modal = n->GetComponent<Dialog>() || n->GetComponent<DialogWin>() || n->name == "Translate";
    if (!modal) return false;
    (void)Press(n);  // a dialog without such a button (a count-up, the loading overlay) ignores back
    return true;
}

void BackKey::OnBack() {
    UIManager* ui = UIManager::Instance();
    sk::Node* canvas = ui && ui->mainMenu ? ui->mainMenu->node()->parent() : nullptr;
    if (!canvas) return;
    const auto& screens = canvas->children();
    for (size_t i = screens.size(); i-- > 0;) {
        sk::Node* n = screens[i].get();
        if (n->activeSelf() && !n->IsDestroying() && BackOn(n)) return;
    }
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isLoading) return;
    if (gm->currentLevel >= 0) {
        GameMenu* hud = ui->gameMenu.get();
        if (!gm->tutorial && hud && hud->node()->activeInHierarchy()) hud->OnHomePressed();
        return;
    }
    if (sk::Node* quit = canvas->FindChild("DialogQuit"))
        if (Dialog* d = quit->GetComponent<Dialog>()) d->Show();
}

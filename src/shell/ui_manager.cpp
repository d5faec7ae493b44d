/*
 * Finds the screens under the scene's canvas once, in Awake, and then switches between the home
 * screen, the level HUD and the win dialog. Every later call checks its reference first, so a
 * missing screen means that part of the step is skipped.
 */
#include "shell/ui_manager.h"

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/level_hooks.h"
#include "hud/game_menu.h"
#include "i18n/translate.h"
#include "platform/scene/bind.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/audio_manager.h"
#include "shell/main_menu.h"

UIManager* UIManager::_instance = nullptr;

// Copies none of the screen references; the copy gets its own when its Awake runs.
UIManager::UIManager(const UIManager& o) : ComponentT(o) {}

UIManager::~UIManager() {
    // Clears the pointer only if it is still this object, so destroying an older manager leaves a
    // newer one registered.
    if (_instance == this) _instance = nullptr;
}

void UIManager::Awake() {
    _instance = this;
    // Starts from the parent because "Canvas" is looked up beside this node, not below it.
    sk::Binder b(node()->parent(), "UIManager");
    mainMenu = b.NodeAt("Canvas/MainMenu");
    gameMenu = b.Get<GameMenu>("Canvas/GameMenu");
    levelCleared = b.NodeAt("Canvas/LevelCleared");
    dialogLose = b.Get<DialogLose>("Canvas/DialogLose");
    dialogWin = b.Get<DialogWin>("Canvas/DialogWin");
    smallBox = b.Get<SmallBox>("Canvas/SmallBox");
    translate = b.Get<Translate>("Canvas/Translate");
    // Screens authored inactive register and bind now, before anything shows them.
    if (GameMenu* m = gameMenu.get()) m->Bind();
}

void UIManager::Start() {
    if (DialogWin* w = dialogWin.get()) w->node()->SetActive(false);
}

void UIManager::ShowGameMenu() {
    if (sk::Node* home = mainMenu.get()) home->SetActive(false);
    if (GameMenu* m = gameMenu.get()) {
        m->node()->SetActive(true);
        // Follows the activation, so the items register with a HUD that is already on.
        m->RegisterItems();
    }
}

void UIManager::BackHome() {
    LevelHooks::ShowInterstitial();
    if (GameManager* gm = GameManager::Instance()) {
        gm->ClearGameSave();
        gm->UnLoadLevel();
    }
    if (DialogWin* w = dialogWin.get()) w->node()->SetActive(false);
    if (sk::Node* home = mainMenu.get()) {
        home->SetActive(true);
        if (MainMenu* menu = home->GetComponent<MainMenu>()) menu->FlushCoin();
        // Restores full opacity, in case the home screen was left faded.
        if (auto* g = home->GetComponent<sk::CanvasGroup>()) g->alpha = 1;
    }
    if (AudioManager* a = AudioManager::Instance()) a->PlayBackgroundMusic(-1);
}

void UIManager::ShowDialogWin(sk::Node* screenShot) {
    if (DialogWin* w = dialogWin.get()) {
        // The picture is handed over before Show, so the dialog opens with it in place.
        w->SetScreenShot(screenShot);
        w->Show();
    }
}

void UIManager::CreateFlyIcon(Item& item) {
    if (GameMenu* m = gameMenu.get()) m->CreateFlyIcon(item);
}

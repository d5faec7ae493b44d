/*
 * Holds the references to the main scene's screens and switches between them. Awake registers the
 * instance and binds the screens by path; the flows below depend on those bindings and skip a
 * screen that is absent. Entering a level swaps the home screen for the HUD, and BackHome reverses
 * that after unloading the level and hiding its dialogs. Language changes arrive from the language
 * list and are passed on to the screens one by one.
 */
#include "shell/game_ui_manager.h"

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/level_hooks.h"
#include "core/translate.h"
#include "i18n/localization.h"
#include "platform/scene/animator.h"
#include "platform/scene/bind.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_language.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "telemetry/dialog_contact.h"
#include "ui/audio_manager.h"

GameUIManager::GameUIManager(const GameUIManager& o) : ComponentT(o) {}

GameUIManager::~GameUIManager() {
    ReleaseInstance();
}

void GameUIManager::Awake() {
    RegisterInstance();
    // Paths start at this object's parent, because "Canvas" is a sibling and not a child.
    sk::Binder b(node()->parent(), "UIManager");
    mainMenu = b.Get<MainMenu>("Canvas/MainMenu");
    gameMenu = b.Get<GameMenu>("Canvas/GameMenu");
    levelCleared = b.NodeAt("Canvas/LevelCleared");
    dialogExit = b.Get<DialogExit>("Canvas/DialogExit");
    dialogLose = b.Get<DialogLose>("Canvas/DialogLose");
    dialogWin = b.Get<DialogWin>("Canvas/DialogWin");
    dialogLanguage = b.Get<DialogLanguage>("Canvas/DialogLanguage");
    pause = b.Get<Pause>("Canvas/Pause");
    settings = b.Get<Settings>("Canvas/Settings");
    coinFly = b.Get<CoinFly>("Canvas/CoinFly");
    dialogBoxOpen = b.Get<DialogBoxOpen>("Canvas/DialogBoxOpen");
    translate = b.Get<Translate>("Canvas/Translate");
    smallBox = b.Get<SmallBox>("Canvas/SmallBox");
    exit = b.Get<Exit>("Canvas/Exit");
    dialogContact = b.Get<DialogContact>("Canvas/DialogContact");
    // Screens authored inactive register and bind now, before anything shows them.
    if (GameMenu* m = gameMenu.get()) m->Bind();
}

void GameUIManager::Start() {
    // Waits for Start, when the binding made in Awake is available.
    if (DialogWin* w = dialogWin.get()) w->node()->SetActive(false);
}

void GameUIManager::ShowGameMenu() {
    if (MainMenu* home = mainMenu.get()) home->node()->SetActive(false);
    if (GameMenu* m = gameMenu.get()) {
        // The HUD is activated before its items are registered.
        m->node()->SetActive(true);
        m->RegisterItems();
    }
}

// The level is torn down first, then its screens are hidden, and the home screen comes up last.
// DialogExit and Exit both end here, so this has to work with a level still in play.
void GameUIManager::BackHome() {
    LevelHooks::ShowInterstitial();
    // Without a game manager there is no level to unload, but the return to the home screen still
    // goes on.
    if (GameManager* gm = GameManager::Required()) {
        gm->ClearGameSave();
        gm->UnLoadLevel();
    }
    // The win dialog and the screens in the loop below are only deactivated, so their references
    // stay valid for the next level. The conditionals in that list keep node() from being called
    // on an empty reference.
    if (DialogWin* w = dialogWin.get()) w->node()->SetActive(false);
    // Nothing of the level stays over the home screen (a back or a leave pressed mid-sequence).
    for (sk::Node* n : {levelCleared.get(), smallBox ? smallBox->node() : nullptr, dialogLose ? dialogLose->node() : nullptr,
                        dialogExit ? dialogExit->node() : nullptr, exit ? exit->node() : nullptr,
                        pause ? pause->node() : nullptr})
        if (n) n->SetActive(false);
    if (MainMenu* home = MainMenuScreen()) {
        // Activated before the coin display is refreshed and the animation is played.
        home->node()->SetActive(true);
        home->FlushCoin();
        if (sk::Animator* a = home->animator.get()) a->Play("in", 0, 1);
    }
    // Theme -1 asks for the menu music in place of the level's.
    if (AudioManager* a = AudioManager::Instance()) a->PlayBackgroundMusic(-1);
}

void GameUIManager::ShowDialogWin(sk::Node* screenShot) {
    if (DialogWin* w = dialogWin.get()) {
        // Handed over before Show, so the dialog already has the picture when it opens.
        w->SetScreenShot(screenShot);
        w->Show();
    }
}

void GameUIManager::ShowLanguageDialog() {
    if (DialogLanguage* d = dialogLanguage.get()) d->Show();
}

// LanguageItem::OnPressed calls this after storing the new language. Visibility is not checked, so
// closed screens get their new labels too.
void GameUIManager::RefreshLanguage() {
    if (MainMenu* m = MainMenuScreen()) m->RefreshLanguage();
    if (DialogLanguage* d = dialogLanguage.get()) d->RefreshLanguage();
    // Settings is translated through its whole node, unlike the others, which refresh themselves.
    if (Settings* s = settings.get()) Localization::Translate(s->node());
    if (DialogWin* w = dialogWin.get()) w->RefreshLanguage();
    if (DialogLose* l = dialogLose.get()) l->RefreshLanguage();
    if (DialogExit* e = dialogExit.get()) e->RefreshLanguage();
}

void GameUIManager::CreateFlyIcon(Item& item) {
    if (GameMenu* m = gameMenu.get()) m->CreateFlyIcon(item);
}

// Null when Awake found no home screen or has not run; callers check for that.
MainMenu* GameUIManager::MainMenuScreen() const { return mainMenu.get(); }

// The small box serves as the stage reward. Converting the pointer to its base needs the full
// SmallBox definition, hence the include of small_box.h.
StageReward* GameUIManager::StageRewardDialog() const { return smallBox.get(); }

#pragma once
// The registry through which every screen and dialog is reached. Fields are bound by path
// from the scene's "Canvas" at Awake; a screen that is missing, or whose component is not
// there, is one error line naming it and stays empty.
#include "platform/registry/single_instance.h"
#include "platform/scene/node.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"

class GameMenu;
class DialogLose;
class DialogWin;
class DialogLanguage;
class CoinFly;
class DialogBoxOpen;
class Translate;
class SmallBox;
class DialogContact;
class Item;

class UIManager : public sk::ComponentT<UIManager>, public sk::SingleInstance<UIManager> {
public:
    sk::Ref<MainMenu> mainMenu;
    sk::Ref<GameMenu> gameMenu;
    sk::Ref<sk::Node> levelCleared;
    sk::Ref<DialogExit> dialogExit;
    sk::Ref<DialogLose> dialogLose;
    sk::Ref<DialogWin> dialogWin;
    sk::Ref<DialogLanguage> dialogLanguage;
    sk::Ref<Pause> pause;
    sk::Ref<Settings> settings;
    sk::Ref<CoinFly> coinFly;
    sk::Ref<DialogBoxOpen> dialogBoxOpen;
    sk::Ref<Translate> translate;
    sk::Ref<SmallBox> smallBox;
    sk::Ref<Exit> exit;
    sk::Ref<DialogContact> dialogContact;

    [[nodiscard]] MainMenu* MainMenuScreen() const { return mainMenu.get(); }

    void ShowGameMenu();
    // Leaves the level for the home screen: interstitial request (no callback), save
    // cleared, level unloaded, win dialog off, home on with coins refreshed and the end pose
    // of its "in" animation, menu music from its beginning.
    void BackHome();
    void ShowDialogWin(sk::Node* screenShot);
    void ShowLanguageDialog();
    // Re-labels the main screens after a language change, open or closed.
    void RefreshLanguage();
    void CreateFlyIcon(Item& item);

    UIManager() = default;
    UIManager(const UIManager& o);
    ~UIManager() override;

protected:
    void Awake() override;
    void Start() override;
};

#pragma once
// The registry through which every screen and dialog is reached. It sits below the screens:
// it names them (declared only) and declares the flows between them, and the game's screen
// layer (GameUIManager in shell/, registered as "UIManager") binds the fields by path from
// the scene's "Canvas" at Awake and runs the flows. A screen that is missing, or whose
// component is not there, is one error line naming it and stays empty.
#include <string_view>

#include "platform/registry/single_instance.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

class MainMenu;
class DialogExit;
class Exit;
class Pause;
class Settings;
class StageReward;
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

class UIManager : public sk::Component, public sk::SingleInstance<UIManager> {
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

    [[nodiscard]] virtual MainMenu* MainMenuScreen() const = 0;

    virtual void ShowGameMenu() = 0;
    // Leaves the level for the home screen: interstitial request (no callback), save
    // cleared, level unloaded, win dialog off, home on with coins refreshed and the end pose
    // of its "in" animation, menu music from its beginning.
    virtual void BackHome() = 0;
    virtual void ShowDialogWin(sk::Node* screenShot) = 0;
    virtual void ShowLanguageDialog() = 0;
    // Re-labels the main screens after a language change, open or closed.
    virtual void RefreshLanguage() = 0;
    virtual void CreateFlyIcon(Item& item) = 0;
    // The stage reward dialog (smallBox) as the level controller reaches it.
    [[nodiscard]] virtual StageReward* StageRewardDialog() const = 0;

    // The component T on the node at `path` under the UI manager's scene root, or null (no UI
    // manager, no such node or no such component there). For dialogs that bind on first use.
    template <class T>
    [[nodiscard]] static T* FindOnCanvas(std::string_view path) {
        UIManager* ui = Instance();
        sk::Node* root = ui ? ui->node()->parent() : nullptr;
        sk::Node* n = root ? root->Find(path) : nullptr;
        return n ? n->GetComponent<T>() : nullptr;
    }

    UIManager() = default;
    UIManager(const UIManager& o) : sk::Component(o) {}
    ~UIManager() override = default;
};

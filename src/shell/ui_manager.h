#pragma once
// The registry through which every screen and dialog is reached. Fields are bound by path
// from the scene's "Canvas" at Awake.
#include "platform/scene/node.h"

class GameMenu;
class DialogLose;
class DialogWin;
class Translate;
class SmallBox;
class Item;

class UIManager : public sk::ComponentT<UIManager> {
public:
    [[nodiscard]] static UIManager* Instance() { return _instance; }

    sk::Ref<sk::Node> mainMenu;
    sk::Ref<GameMenu> gameMenu;
    sk::Ref<sk::Node> levelCleared;
    sk::Ref<DialogLose> dialogLose;
    sk::Ref<DialogWin> dialogWin;
    sk::Ref<Translate> translate;
    sk::Ref<SmallBox> smallBox;

    void ShowGameMenu();
    void BackHome();
    void ShowDialogWin(sk::Node* screenShot);
    void CreateFlyIcon(Item& item);

    UIManager() = default;
    UIManager(const UIManager& o);
    ~UIManager() override;

protected:
    void Awake() override;
    void Start() override;

private:
    static UIManager* _instance;
};

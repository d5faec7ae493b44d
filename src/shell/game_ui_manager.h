#pragma once
// The game's UIManager: binds the registry's fields to the screens of the main scene and runs
// the flows between them (home, level HUD, win dialog, language). Registered for scenes as
// "UIManager"; callers reach it as UIManager::Instance().
#include "platform/scene/component.h"
#include "ui/ui_manager.h"

class GameUIManager : public sk::ComponentT<GameUIManager, UIManager> {
public:
    [[nodiscard]] MainMenu* MainMenuScreen() const override;
    void ShowGameMenu() override;
    void BackHome() override;
    void ShowDialogWin(sk::Node* screenShot) override;
    void ShowLanguageDialog() override;
    void RefreshLanguage() override;
    void CreateFlyIcon(Item& item) override;
    [[nodiscard]] StageReward* StageRewardDialog() const override;

    GameUIManager() = default;
    GameUIManager(const GameUIManager& o);
    ~GameUIManager() override;

protected:
    void Awake() override;
    void Start() override;
};

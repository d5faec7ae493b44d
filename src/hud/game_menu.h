#pragma once
// The in-level HUD: target strip, progress, hearts, mascot, magnifier and the stage track's
// gift icon. Fields are bound by path under its own node at Awake.
#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/routine/routine.h"
#include "platform/scene/graphics.h"

class Item;
class UiItem;

class GameMenu : public sk::ComponentT<GameMenu> {
public:
    [[nodiscard]] static GameMenu* Instance() { return _instance; }

    sk::Ref<sk::Node> flyIconRoot;
    sk::Ref<sk::Text> lbProgress;
    sk::Ref<sk::Image> imageProgress;
    sk::Ref<sk::CanvasGroup> canvasGroup;
    std::vector<sk::Ref<sk::Node>> tutorialHidenObjects;
    sk::Ref<sk::Image> imageHeart;
    sk::Vec3 heartPos;
    sk::Ref<sk::Text> lbHP;
    std::array<sk::Ref<UiItem>, 3> uiItems;
    sk::Ref<sk::Node> imageAD;
    sk::Ref<sk::Node> imageCoin;
    sk::Ref<sk::Image> skeleton;  // the mascot
    sk::Ref<sk::Node> giftIconEnd;
    float thinkTime = 0;
    bool comboState = false;
    float comboLeftTime = 0;
    float hintTime = 0;
    float magTime = 0;

    void RegisterItems();
    void RefreshProgress();
    void SetHP(int hp);
    void SyncHP();
    void ShakeHeart();
    void SetTutorial(bool tutorialFinished);
    void SetDogVisible(bool visible);
    void RefreshMag();
    void InitDogTime();
    void OnItemPressed();
    // The found item leaves the picture and its icon lands in its slot 1 s later, which
    // plays the slot's found animation.
    void CreateFlyIcon(Item& item);
    [[nodiscard]] UiItem* GetUiItem(const sk::SpritePtr& sprite) const;
    [[nodiscard]] int GetItemMenuPosition(const Item& item) const;
    void SetLevelStateOnlyFinish(int group);
    void CreateStateIcons(bool needCheckGroupFinish);
    sk::Routine CreateStateIconsCO(bool needCheckGroupFinish);
    // The magnifier button.
    void OnAdPressed();
    // Registers the instance and binds the fields by path; runs once.
    void Bind();

    GameMenu() = default;
    GameMenu(const GameMenu& o);
    ~GameMenu() override;

protected:
    void Awake() override { Bind(); }
    void Start() override;
    void Update(float dt) override;

private:
    static GameMenu* _instance;
    bool bound_ = false;
};

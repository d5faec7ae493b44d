#pragma once
// The in-level HUD: target strip, progress, hearts, buttons, mascot and magnifier, the found
// item's flight and the stage track. Fields are bound by path under its own node.
#include <array>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/registry/single_instance.h"
#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"

namespace sk {
class Animator;
class SkeletonView;
}  // namespace sk
class FlyIcon;
class Item;
class LevelState;
class ScrollItem;
class UiItem;

class GameMenu : public sk::ComponentT<GameMenu>, public sk::SingleInstance<GameMenu> {
public:
    sk::Ref<sk::Node> flyIconRoot;
    sk::Ref<sk::Text> lbProgress;
    sk::Ref<sk::Image> imageProgress;
    sk::Ref<sk::Node> flyIconTemplate;
    sk::Ref<sk::CanvasGroup> canvasGroup;
    std::vector<std::string> tutorialHidenPaths;  // prefab data: paths below the HUD
    std::vector<sk::Ref<sk::Node>> tutorialHidenObjects;
    std::vector<sk::Ref<ScrollItem>> scrollItems;
    sk::Ref<sk::Image> imageHeart;
    sk::Vec3 heartPos;
    sk::Ref<sk::Text> lbHP;
    std::array<sk::Ref<UiItem>, 3> uiItems;
    sk::Ref<LevelState> levelState;
    sk::Ref<sk::Node> imageAD;
    sk::Ref<sk::Node> imageCoin;
    sk::Ref<sk::Button> btnTouch;
    // The mascot's fade handle: an image on the mascot's node whose alpha the figure follows
    // (the win flow fades it like any image).
    sk::Ref<sk::Image> skeleton;
    // The mascot figure placed from Resources/Mascot.prefab under the "Mascot" node.
    sk::Ref<sk::SkeletonView> skeletonView;
    sk::Ref<sk::Node> dogLeft, dogRight;
    sk::Ref<sk::Node> stateIconStart, giftIconStart, giftIconEnd;
    bool isPlayNotIdle = false;
    float thinkTime = 0;
    bool comboState = false;
    float comboLeftTime = 0;
    float hintTime = 0;
    sk::Ref<sk::Animator> magAnimator;
    float magTime = 0;
    sk::Ref<sk::Node> canvas;

    // Set-up at the start of a level (the UI manager calls it once the HUD shows).
    void RegisterItems();
    void RefreshProgress();
    // Negative values show 0.
    void SetHP(int hp);
    void SyncHP();
    // Six 0.1 s moves to the right of the rest position; always ends exactly at rest.
    void ShakeHeart();
    void SetTutorial(bool tutorialFinished);
    void SetDogVisible(bool visible);
    void FadeOut();
    [[nodiscard]] UiItem* GetUiItem(const sk::SpritePtr& sprite) const;
    // The strip and the item list let go of the unloaded level's icons, so that its
    // textures can be freed before the next level's are made.
    void ReleaseLevelSprites();
    [[nodiscard]] int GetItemMenuPosition(const Item& item) const;
    [[nodiscard]] ScrollItem* GetTargetScrollItem(const Item& item) const;
    void OnHomePressed();
    void OnSettingsPressed();
    void OnPausePressed();
    void OnGamePaused();
    void OnGamePauseExit();

    // Mascot: plays `name` once and returns to idle after `time` s; an unforced call is
    // dropped while a non-idle animation plays.
    void PlayAnim(const std::string& name, float time, bool forceplay);
    void PlayIdle();
    void InitDogTime();
    // A find: re-arms thinking; a second find within 3 s plays the combo.
    void OnItemPressed();
    void OnItemPressed(const Item& item);
    void ResetHintTime();
    void UpdateHint(float dt);
    void PlayHintPlayer();
    [[nodiscard]] Item* FindNearestItem() const;
    void RefreshMag();
    // The magnifier: 100 coins or a rewarded video (free in debug builds of the catalogue).
    void OnAdPressed();
    void UpdateMagEffect(float dt);
    void PlayMagEffect();
    void RestoreMagTime() { magTime = 0; }

    // The found item leaves the picture and its icon lands in its slot 1 s later, which
    // plays the slot's found animation.
    void CreateFlyIcon(Item& item);
    void CreateFlyEndParticle(sk::Vec3 position);

    void SetLevelState(int group);
    void SetLevelStateOnlyFinish(int group);
    void CreateStateIcons(bool needCheckGroupFinish);
    // Stage icon lands at 1.1 s, the gift settles and play resumes at 1.7 s.
    sk::Routine CreateStateIconsCO(bool needCheckGroupFinish);
    [[nodiscard]] sk::Node* GetStateIconMoveTarget() const;

    // Registers the instance and binds the fields by path; runs once.
    void Bind();

    GameMenu() = default;
    GameMenu(const GameMenu& o);
    ~GameMenu() override;

protected:
    void Awake() override { Bind(); }
    void Start() override;
    void Update(float dt) override;
    void LateUpdate(float dt) override;

private:
    sk::Routine FlyRoutine(sk::Ref<FlyIcon> icon, sk::Ref<Item> item);
    void LoadMascot();
    [[nodiscard]] bool PauseOpen() const;
    [[nodiscard]] bool CircleExists() const;
    [[nodiscard]] sk::Node* SceneNode(const std::string& path) const;

    static constexpr float kHeartShakeSeconds = 0.6f;

    bool bound_ = false;
    bool started_ = false;
    sk::RoutineHandle idleCall_;
    float heartShakeEnds_ = 0;  // game time at which the running heart shake is over
};

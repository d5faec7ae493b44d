#pragma once
// The level controller: loads a level asset by address, turns its picture into items, fits
// it to the view, runs hearts, groups and the in-level save, and the win and lose flows.
// One per main scene; split by concern over game_manager*.cpp.
#include <map>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "data/config_new.h"
#include "platform/core/math.h"
#include "platform/registry/single_instance.h"
#include "telemetry/level_facts.h"
#include "platform/routine/routine.h"
#include "platform/scene/graphics.h"

namespace sk {
struct AssetHandle;
struct PointerEventData;
}  // namespace sk
class Item;
class ErrorTip;
class Tutorial;
class LevelMoveController;

class GameManager : public sk::ComponentT<GameManager>, public sk::SingleInstance<GameManager>, public LevelFactsSource {
public:
    using sk::SingleInstance<GameManager>::Instance;
    using sk::SingleInstance<GameManager>::Required;
    static constexpr const char* kLevelPathFormat = "Assets/Prefabs/Levels/CleanUp/level_cleanup_{0}.prefab";


    // Scene references, bound by path at Awake (see BindScene).
    sk::Ref<sk::Node> levelViewArea;
    int HP = 5;
    int MaxHP = 5;
    GameState gameState = GameState::GAME_PLAY;
    sk::Ref<sk::Node> bottomLeft;
    sk::Ref<sk::Node> topRight;
    sk::Ref<sk::CanvasGroup> levelRootCanvasGroup;
    sk::Ref<ErrorTip> errorTip;
    std::vector<sk::Ref<Item>> items;  // by group, then index in group
    float levelScale = 1;
    int currentTheme = -1;
    int currentLevel = -1;
    int currentRealLevel = -1;
    int currentGroup = 0;
    std::string picktureName;
    std::string sceneKind;  // the loaded level's LevelScene kind; empty: none
    bool isLoading = false;
    sk::Ref<sk::Node> levelClone;
    std::string levelStartTime;
    sk::Ref<Tutorial> tutorial;
    bool tutorialFinished = false;
    sk::Ref<sk::Node> tutorialRoot;
    sk::Ref<sk::Node> canvas;
    std::map<int, int> itemNumInGroup;
    int reviveCount = 0;
    int magUseCount = 0;
    int clickCount = 0;
    int dragCount = 0;

    // --- queries (level lifecycle) ---
    [[nodiscard]] ConfigNew* config() const;
    [[nodiscard]] int GroupCount() const { return static_cast<int>(itemNumInGroup.size()); }
    [[nodiscard]] std::string GetLevelPath(int level) const;
    [[nodiscard]] int LevelCount() const;  // levels of theme 0
    [[nodiscard]] float GetProgress() const;
    [[nodiscard]] std::string GetProgressText() const;
    [[nodiscard]] bool CanPressAd() const;
    // Items of `group` (0 when the level has no such group).
    [[nodiscard]] int ItemNumInGroup(int group) const;
    // The picture element: first child of the level instance (null when none is loaded).
    [[nodiscard]] sk::Node* Picture() const;

    // --- commands (level lifecycle) ---
    void LoadLevel(int theme, int level);
    void UnLoadLevel();
    void RestartLevel();
    void OnLoadLevelComplete(const sk::AssetHandle& handle);
    void Win();
    // The end of a stage-icon sequence (1.7 s after set-up and after each stage reward) puts
    // the level into play; a level lost or won meanwhile stays so (a revival, a retry or the
    // win's own buttons move it on).
    void SetGamePlay() {
        if (gameState != GameState::GAME_LOSE && gameState != GameState::GAME_WIN) gameState = GameState::GAME_PLAY;
    }
    void InitVibration();

    // --- items and taps ---
    // On a level that breaks the naming rules (a name used twice, a non-numeric group or
    // index) stops with the reason in setUpError_.
    void AddItemComponent(sk::Node* levelRoot);
    void CheckItemClick(const sk::PointerEventData& eventData);
    // The first listed, uncollected item that the strip shows and whose box holds the
    // screen point; null on a miss. Changes nothing.
    [[nodiscard]] Item* ItemAt(sk::Vec2 point) const;
    [[nodiscard]] bool ItemCanPress(const Item& item) const;
    [[nodiscard]] bool CanNotTouch() const;
    void CollectItem(Item& item);
    void FindItem(bool addCount);
    void AddDragCount() { ++dragCount; }

    // --- groups and save ---
    [[nodiscard]] int GetCollectedCount() const;
    [[nodiscard]] int GetCollectedCountInGroup() const;
    [[nodiscard]] Item* GetNextItem() const;
    void FlushUiItems();
    void CheckGroupFinish();
    void CheckShowSmallBox();
    void ShowSmallBox(int stage);
    void OnSmallBoxClose();
    void OnGroupFinishedImmediate(int group);
    void SaveGame();
    // Stores the save as the next group will (the group after the current one) when the
    // current group is complete; the stage reward's claim is stored with it.
    void SaveFinishedGroup();
    void LoadGame();
    void ClearGameSave();

    // --- hearts ---
    void ReduceHP();
    void Lose();
    void Revive();

    // --- timed routines ---
    sk::Routine LoadLevelAsync(int theme, int level);
    sk::Routine UnloadUnusedAssetsOnceFreed();
    sk::Routine ShowWin();
    // Shows the level-cleared banner (again from its start), its words in the language chosen now.
    void ShowLevelCleared();
    sk::Routine CreateFireworks();
    sk::Routine OnInterstitlalClose();
    sk::Routine OnItemCollected(sk::Ref<Item> item, float delay);
    sk::Routine AsyncLose();
    sk::Routine MoveBy(sk::Vec2 delta);
    // Starts one of the routines above on this controller.
    void StartRoutine(sk::Routine routine);

    // The state the telemetry records carry: level, group, hearts, counters, items.
    [[nodiscard]] LevelFacts CurrentLevelFacts() const override;

    GameManager() = default;
    GameManager(const GameManager& o);
    ~GameManager() override;

protected:
    void Awake() override;
    void Start() override;

private:
    bool BindScene();
    sk::Routine StartUp();
    void SetUpTutorial();
    void WriteSave(int group);
    void LaunchFirework();
    [[nodiscard]] int LevelsInTheme(int theme) const;
    [[nodiscard]] int PsbOf(int level) const;
    [[nodiscard]] LevelMoveController* PictureController() const;

    std::string setUpError_;    // why AddItemComponent refused the level; empty when it did not
    sk::Ref<sk::Node> giftCopy_;  // the stage gift flying to the reward dialog; dies with the level
    int levelRuns_ = 0;         // levels unloaded so far: a sequence started in a level ends with it
    int reportedGroups_ = 0;    // highest group whose completion was reported in this run
    // Every item's strip identity (its menu icon) with its place in `items`, ordered by icon,
    // so that a tap looks only at the items the strip shows.
    struct IconEntry {
        const sk::Sprite* icon;
        size_t index;
    };
    // Level instances released and not yet freed (the end of the frame frees them): once
    // they are gone, what only they used is unloaded.
    std::vector<sk::Ref<sk::Node>> releasedInstances_;
    std::vector<IconEntry> itemIcons_;
    void IndexItemIcons();
};

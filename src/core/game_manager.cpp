// Level controller: creation and start, loading and set-up, unloading, restart, queries.
#include "core/game_manager.h"

#include <algorithm>

#include "core/error_tip.h"
#include "core/hud/game_menu.h"
#include "core/item.h"
#include "core/level_hooks.h"
#include "core/level_move_controller.h"
#include "core/level_scene.h"
#include "core/translate.h"
#include "core/tutorial.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/scene/bind.h"
#include "platform/services/haptics.h"
#include "platform/tween/tween_manager.h"
#include "telemetry/level_facts.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
// Replaces the first {0} and the first {1}; each tag is 3 characters long, hence the 3 in replace.
// A missing tag is skipped.
std::string Format2(const char* fmt, int a, int b) {
    std::string s = fmt;
    auto put = [&s](const char* tag, int v) {
        size_t at = s.find(tag);
        if (at != std::string::npos) s.replace(at, 3, std::to_string(v));
    };
    put("{0}", a);
    put("{1}", b);
    return s;
}
}  // namespace

// A copy takes over only the base part and MaxHP. The level state and the scene references start
// from their defaults, and Awake binds the scene again.
GameManager::GameManager(const GameManager& o) : ComponentT(o), MaxHP(o.MaxHP) {}

GameManager::~GameManager() {
    SingleInstance<GameManager>::ReleaseInstance();
    LevelFactsSource::ReleaseInstance();
}

void GameManager::Awake() {
    SingleInstance<GameManager>::RegisterInstance();
    LevelFactsSource::RegisterInstance();
    if (sk::Engine::Exists()) {
        sk::Engine::Get().time.vSyncCount = 0;
        sk::Engine::Get().time.targetFrameRate = 120;
    }
    BindScene();
}

// Copies the values out, so a reader gets a snapshot and not the live items. Items whose node is
// gone are left out.
LevelFacts GameManager::CurrentLevelFacts() const {
    LevelFacts f;
    f.currentLevel = currentLevel;
    f.currentGroup = currentGroup;
    f.HP = HP;
    f.dragCount = dragCount;
    f.reviveCount = reviveCount;
    f.magUseCount = magUseCount;
    f.levelStartTime = levelStartTime;
    f.picktureName = picktureName;
    for (const auto& ref : items)
        if (const Item* it = ref.get()) f.items.push_back({it->group, it->indexInGroup, it->isCollected});
    return f;
}

bool GameManager::BindScene() {
    // The paths start at the manager's parent, so Canvas has to be a sibling of the manager's
    // node.
    sk::Binder b(node()->parent(), "GameManager");
    canvas = b.NodeAt("Canvas");
    levelRootCanvasGroup = b.Get<sk::CanvasGroup>("Canvas/LevelRoot");
    levelViewArea = b.NodeAt("Canvas/LevelRoot/LevelViewArea");
    bottomLeft = b.NodeAt("Canvas/LevelRoot/ViewLimits/bottomLeft");
    topRight = b.NodeAt("Canvas/LevelRoot/ViewLimits/topRight");
    errorTip = b.Get<ErrorTip>("Canvas/LevelRoot/ErrorTip");
    tutorialRoot = b.NodeAt("Canvas/TutorialRoot");
    return b.ok();
}

void GameManager::Start() {
    // An unfinished tutorial goes straight into level 1 and skips StartUp, with its music and
    // banner.
    tutorialFinished = DataManager::GetTutorialFinished() > 0;
    if (!tutorialFinished)
        LoadLevel(0, 1);
    else
        StartRoutine(StartUp());
    InitVibration();
}

sk::Routine GameManager::StartUp() {
    co_await sk::Wait(0.5f);
    co_await sk::Wait(1.0f);
    if (AudioManager* a = AudioManager::Instance()) a->PlayBackgroundMusic(-1);
    LevelHooks::ShowBanner();
}

// The manager is passed as the routine's owner, which ties the routine to it.
void GameManager::StartRoutine(sk::Routine routine) { sk::Engine::Get().routines.Start(this, std::move(routine)); }

void GameManager::InitVibration() {
    if (sk::IHaptics* h = sk::Svc().haptics) h->SetEnabled(DataManager::GetVibrationOpen() > 0);
}

ConfigNew* GameManager::config() const {
    ConfigManager* m = ConfigManager::Instance();
    return m ? m->configNew : nullptr;
}

// Returns 0 for a missing config and for a theme out of range alike, which lets callers use it as
// the validity test before they index the list.
int GameManager::LevelsInTheme(int theme) const {
    ConfigNew* c = config();
    if (!c || theme < 0 || theme >= static_cast<int>(c->configTypes.size())) return 0;
    return static_cast<int>(c->configTypes[static_cast<size_t>(theme)].levelConfigs.size());
}

int GameManager::LevelCount() const { return LevelsInTheme(0); }

// Levels count from 1 and the list from 0, so level 1 reads entry 0. The range check also covers a
// missing config, because the count is then 0 and config() is not dereferenced.
int GameManager::PsbOf(int level) const {
    if (level < 1 || level > LevelCount()) return -1;
    return config()->configTypes[0].levelConfigs[static_cast<size_t>(level - 1)].psb;
}

std::string GameManager::GetLevelPath(int level) const {
    std::string path = kLevelPathFormat;
    // The format must contain {0}, since replace throws when find returns npos. A level outside
    // the catalogue would give a path with -1, so LoadLevel checks the number first.
    path.replace(path.find("{0}"), 3, std::to_string(PsbOf(level)));
    return path;
}

int GameManager::ItemNumInGroup(int group) const {
    auto it = itemNumInGroup.find(group);
    return it == itemNumInGroup.end() ? 0 : it->second;
}

float GameManager::GetProgress() const {
    int n = ItemNumInGroup(currentGroup);
    // A group without items reports 0 and avoids a division by zero; 3 of 4 collected gives 0.75.
    return n > 0 ? static_cast<float>(GetCollectedCountInGroup()) / static_cast<float>(n) : 0.0f;
}

std::string GameManager::GetProgressText() const {
    return std::to_string(GetCollectedCountInGroup()) + "/" + std::to_string(ItemNumInGroup(currentGroup));
}

// True while the current group still has something to find. An unknown group with nothing
// collected compares 0 with 0 and gives false.
bool GameManager::CanPressAd() const { return GetCollectedCountInGroup() != ItemNumInGroup(currentGroup); }

sk::Node* GameManager::Picture() const {
    sk::Node* root = levelClone.get();
    // The picture is the instance's first child; OnLoadLevelComplete refuses an instance without
    // one before it sets levelClone.
    return root ? root->child(0) : nullptr;
}

LevelMoveController* GameManager::PictureController() const {
    sk::Node* p = Picture();
    return p ? p->GetComponent<LevelMoveController>() : nullptr;
}

void GameManager::LoadLevel(int theme, int level) {
    sk::LogInfo(Format2("LoadLevel({0},{1})", theme, level));
    // A request made during a load is dropped, not queued.
    if (isLoading) return;
    // A level outside the catalogue has no address; refusing keeps the level being played.
    if (LevelsInTheme(theme) == 0 || level < 1 || level > LevelCount()) {
        sk::LogError(Format2("LoadLevel({0},{1}): no such level in the catalogue", theme, level));
        return;
    }
    // This comes after the checks above because unloading sets the current level to -1;
    // LoadLevelAsync then fills in the new one.
    if (currentLevel >= 0) UnLoadLevel();
    // A win's fades (HUD 1 s, mascot 0.3 s) may still run when the next level is asked for
    // early; they must not hide the new level's HUD.
    if (GameMenu* menu = GameMenu::Required()) {
        if (sk::Image* dog = menu->skeleton.get()) sk::KillTweens(dog->node());
        if (sk::CanvasGroup* g = menu->canvasGroup.get()) {
            // The fades are stopped before alpha is set, or a running one would overwrite the 1 on
            // its next step.
            sk::KillTweens(g->node());
            g->alpha = 1;
        }
    }
    StartRoutine(LoadLevelAsync(theme, level));
}

sk::Routine GameManager::LoadLevelAsync(int theme, int level) {
    currentTheme = theme;
    // Set before the wait and the load, so during loading the level number is already valid while
    // isLoading is true. Code that needs a playable level has to look at both.
    currentLevel = level;
    currentRealLevel = PsbOf(level);
    clickCount = 0;
    dragCount = 0;
    isLoading = true;
    currentGroup = 1;
    AudioManager::Cue(&AudioManager::PlayDialogSound);
    // While the tutorial is unfinished the loading overlay is not shown.
    if (tutorialFinished)
        if (UIManager* ui = UIManager::Required())
            if (Translate* t = ui->translate.get()) t->Show();
    co_await sk::Wait(1.0f);
    sk::AssetLoader* loader = sk::Svc().assets;
    if (!loader) {
        // A missing loader is reported as a failed load, so the same path clears isLoading and
        // resets the level numbers.
        OnLoadLevelComplete(sk::AssetHandle{GetLevelPath(level), false, "no asset loader", nullptr});
        co_return;
    }
    sk::Ref<GameManager> self = this;
    // The picture is never shown larger than the view's largest zoom: its images are kept at
    // the resolution that shows then.
    loader->InstantiateAsync(
        GetLevelPath(level), levelViewArea,
        [self](const sk::AssetHandle& h) {
            // The load may finish after the manager is gone, so the callback goes through the Ref
            // and then does nothing.
            if (GameManager* gm = self.get()) gm->OnLoadLevelComplete(h);
        },
        LevelMoveController::kMaxScale);
    // Loading level 4 clears the cache of level 3, so levels 1 and 2 are never cleared here.
    if (level >= 4) (void)loader->ClearDependencyCache(GetLevelPath(level - 1));
}

// Ends a load in one of two ways: the level is set up and play begins, or the instance is
// released, the level numbers go back to -1 and the overlay shows its no-network state.
void GameManager::OnLoadLevelComplete(const sk::AssetHandle& handle) {
    sk::LogInfo("===ios:OnLoadLevelComplete()");
    // Cleared before anything can fail, so a failed load does not block the next LoadLevel.
    isLoading = false;
    UIManager* ui = UIManager::Required();
    Translate* overlay = ui ? ui->translate.get() : nullptr;
    std::string setUpError;
    sk::Node* instance = handle.succeeded ? handle.result.get() : nullptr;
    if (instance && !instance->child(0)) setUpError = "the level has no picture element";
    if (!instance || !setUpError.empty()) {
        sk::LogInfo("Load scene failed ...");
        if (!handle.error.empty()) sk::LogInfo(handle.error);
        if (!setUpError.empty()) sk::LogError(handle.address + ": " + setUpError);
        LSEventManager* hub = LSEventManager::Instance();
        // Only an error text that contains 404 Not Found is logged as a failed level. It has to
        // happen before the reset below, while currentRealLevel still names the level.
        if (hub && handle.error.find("404 Not Found") != std::string::npos) hub->LogLoadLevelFailed(currentRealLevel);
        if (instance && sk::Svc().assets) (void)sk::Svc().assets->ReleaseInstance(instance);
        currentTheme = -1;
        currentLevel = -1;
        currentRealLevel = -1;
        picktureName.clear();
        if (overlay) overlay->ShowNoNetWork();
        return;
    }
    sk::AssetLoader* loader = sk::Svc().assets;
    // The last level has no successor: with 50 levels, level 49 prefetches 50 and level 50
    // prefetches nothing.
    if (currentLevel < LevelsInTheme(currentTheme) && currentLevel + 1 <= LevelCount() && loader)
        loader->PrefetchAsync(GetLevelPath(currentLevel + 1));  // files only: one level's pictures in memory
    levelStartTime = LSEventManager::GetCurrentTimeString();
    const LevelScene* scene = instance->GetComponent<LevelScene>();
    sceneKind = scene ? scene->kind : std::string();
    if (AudioManager* a = AudioManager::Instance()) a->PlayLevelMusic(currentTheme, sceneKind);
    if (sk::CanvasGroup* g = levelRootCanvasGroup.get()) {
        sk::KillTweens(g->node());
        g->alpha = 1;
    }
    GameMenu* menu = GameMenu::Required();
    if (overlay) overlay->Hide();
    if (menu) menu->RefreshMag();

    // Set before the item set-up so that Picture() and the tutorial can reach the instance; the
    // failure branch below clears it again.
    levelClone = instance;
    AddItemComponent(instance);
    if (!setUpError_.empty()) {
        // A badly named level cannot be played; it is dropped as a failed load would be.
        sk::LogError(handle.address + ": " + setUpError_);
        if (loader) (void)loader->ReleaseInstance(instance);
        levelClone = nullptr;
        currentTheme = -1;
        currentLevel = -1;
        currentRealLevel = -1;
        picktureName.clear();
        if (overlay) overlay->ShowNoNetWork();
        return;
    }
    sk::Node* picture = instance->child(0);
    float viewHeight = levelViewArea ? levelViewArea->rect().height : picture->rect().height;
    // Scales the picture to the height of the view: a view of 1600 and a picture of 3200 give 0.5.
    // Without a view area the picture's own height is used and the scale is 1, as it is for a
    // picture of height 0.
    levelScale = picture->rect().height > 0 ? viewHeight / picture->rect().height : 1.0f;
    picture->SetUniformScale(levelScale);

    gameState = GameState::GAME_PLAY;
    // The hearts and the counters are reset only here, after both failure checks, so a level that
    // cannot be played does not get this far.
    HP = MaxHP;
    if (menu) menu->SetHP(HP);
    reviveCount = 0;
    magUseCount = 0;

    std::vector<Item*> found;
    instance->GetComponentsInChildren<Item>(found);
    // Orders by group and then by index within the group, so (2,1), (1,2), (1,1) becomes (1,1),
    // (1,2), (2,1). Equal pairs keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const Item* x, const Item* y) {
        return x->group != y->group ? x->group < y->group : x->indexInGroup < y->indexInGroup;
    });
    items.assign(found.begin(), found.end());
    IndexItemIcons();
    itemNumInGroup.clear();
    // These totals are what ItemNumInGroup answers from, and so what the progress and its text are
    // based on. They are cleared first, or the last level's items would be counted too.
    for (const Item* it : found) ++itemNumInGroup[it->group];
    for (const auto& [group, count] : itemNumInGroup) sk::LogInfo(Format2("itemNumInGroup: {0}=>{1}", group, count));

    LoadGame();
    // Groups before the current one count as reported: starting in group 3 gives 2. It is read
    // after LoadGame so that it follows the group in force then.
    reportedGroups_ = currentGroup - 1;
    picktureName.clear();
    // The name comes from the texture of the first item in sorted order and stays empty when that
    // item has no image, sprite or texture.
    if (!found.empty())
        if (sk::Image* img = found.front()->itemImage.get())
            if (img->sprite && img->sprite->texture) picktureName = img->sprite->texture->name;
    if (ui) ui->ShowGameMenu();
    if (!tutorialFinished) SetUpTutorial();
    if (menu) menu->SetTutorial(tutorialFinished);
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogMenuEvent("游戏开始", "游戏关卡开始");
    if (menu) menu->SetDogVisible(tutorialFinished);
    if (LogManager* log = LogManager::Instance()) log->LogGameEnter(currentLevel, static_cast<int>(found.size()));
}

// Makes the overlay once and reuses it on later calls, then moves the picture so that the first
// item to find sits in the middle, with the hole over it.
void GameManager::SetUpTutorial() {
    sk::Node* root = tutorialRoot.get();
    if (!tutorial && root) {
        sk::Node* made = nullptr;
        if (sk::AssetLoader* loader = sk::Svc().assets; loader && loader->HasResource("Tutorial"))
            made = loader->InstantiateResource("Tutorial", root);
        // Without the authored overlay the steps still run, on a bare node.
        if (!made) made = root->CreateChild("Tutorial");
        Tutorial* t = made->GetComponent<Tutorial>();
        if (!t) t = made->AddComponent<Tutorial>();
        tutorial = t;
        made->SetSiblingIndex(1);
    }
    Tutorial* t = tutorial.get();
    if (!t) return;
    t->node()->SetActive(true);
    sk::Node* levelRoot = levelClone.get();
    sk::Node* picture = Picture();
    for (const auto& ref : items) {
        Item* it = ref.get();
        if (!it || it->node()->name != "cleanup_1_1_1_prop") continue;
        sk::Vec3 p = picture->position();
        sk::Vec3 itemPos = it->node()->position();
        sk::Vec3 rootPos = levelRoot->position();
        // Shifts the picture by the item's offset from the level root: with the root at 0, the
        // picture at 0 and the item at 300, the picture goes to -300 and the item ends at 0.
        picture->SetPosition({p.x - (itemPos.x - rootPos.x), rootPos.y, 0});
        if (sk::Node* hole = t->hole.get()) {
            // Read after the picture has moved, so this is the item's new height and not the
            // earlier itemPos.
            hole->SetPosition({0, it->node()->position().y, 0});
            hole->anchoredPosition.x = 0;
        }
        break;
    }
}

void GameManager::UnLoadLevel() {
    if (sk::Node* area = levelViewArea.get()) {
        std::vector<sk::Node*> children;
        // The children are copied first, because releasing one may change the list being walked.
        for (const auto& c : area->children()) children.push_back(c.get());
        for (sk::Node* c : children) {
            // The reference is kept so that UnloadUnusedAssetsOnceFreed can see when the node is
            // really gone.
            releasedInstances_.emplace_back(c);
            // Without a loader, or when the loader does not take the instance back, the node is
            // destroyed directly.
            if (!sk::Svc().assets || !sk::Svc().assets->ReleaseInstance(c)) sk::Destroy(c);
        }
    }
    // Comes before the unload calls, so that sprites the HUD lets go of can be dropped by them.
    if (GameMenu* menu = GameMenu::Instance()) menu->ReleaseLevelSprites();
    if (sk::Svc().assets) {
        sk::Svc().assets->UnloadUnusedAssets();
        // The released instance is freed at the end of the frame, and with it the last hold on
        // its pictures: they are dropped then, before another level's are decoded.
        if (!releasedInstances_.empty()) StartRoutine(UnloadUnusedAssetsOnceFreed());
    }
    // The gift lives under the canvas; leaving while it flies must not open a reward at home.
    sk::Destroy(giftCopy_.get());
    giftCopy_ = nullptr;
    ++levelRuns_;
    items.clear();
    itemIcons_.clear();
    currentTheme = -1;
    // A current level of -1 is how the rest of the code recognises that no level is running.
    currentLevel = -1;
    sceneKind.clear();
}

sk::Routine GameManager::UnloadUnusedAssetsOnceFreed() {
    // Waits until each reference has gone null. A second unload during the wait adds to the same
    // list, so the first routine waits for those nodes too; an empty list passes at once.
    co_await sk::Until([this] {
        return std::all_of(releasedInstances_.begin(), releasedInstances_.end(),
                           [](const sk::Ref<sk::Node>& n) { return !n.get(); });
    });
    releasedInstances_.clear();
    if (sk::AssetLoader* loader = sk::Svc().assets) loader->UnloadUnusedAssets();
}

void GameManager::RestartLevel() {
    LevelHooks::ShowInterstitial();
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogMenuEvent("游戏结束", "游戏关卡重开");
    // Copied before the unload, which sets both to -1; LoadLevel would refuse those values. With
    // the level already at -1, LoadLevel does not unload a second time.
    int theme = currentTheme;
    int level = currentLevel;
    UnLoadLevel();
    LoadLevel(theme, level);
}

// Level controller: hearts and losing, the win and its sequence.
#include "core/dialog_lose.h"
#include "core/game_manager.h"

#include <cstdint>

#include "core/hud/game_menu.h"
#include "core/hud/pool_manager.h"
#include "core/level_hooks.h"
#include "data/data_manager.h"
#include "data/star_box.h"
#include "i18n/localization.h"
#include "platform/tween/tween.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/tween/tween.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

void GameManager::ReduceHP() {
    --HP;
    if (GameMenu* menu = GameMenu::Required()) {
        menu->ShakeHeart();
        menu->SyncHP();
    }
    if (gameState == GameState::GAME_PLAY && HP == 0) Lose();
}

void GameManager::Lose() {
    sk::LogInfo("Lose ......");
    gameState = GameState::GAME_LOSE;
    StartRoutine(AsyncLose());
    if (LSEventManager* hub = LSEventManager::Instance()) {
        hub->LogBout(currentLevel, currentGroup, false);
        hub->LogMenuEvent("游戏结束", "游戏生命耗尽");
    }
    if (LogManager* log = LogManager::Instance()) log->LogGameFail();
}

sk::Routine GameManager::AsyncLose() {
    sk::LogInfo("Lose ......");
    co_await sk::Wait(0.6f);
    // Leaving the level in the pause (home) must not bring the dialog up over the home screen.
    if (gameState != GameState::GAME_LOSE || currentLevel < 0) co_return;
    AudioManager::Cue(&AudioManager::PlayDialogSound);
    if (UIManager* ui = UIManager::Required())
        if (DialogLose* d = ui->dialogLose.get()) d->Show();
}

void GameManager::Revive() {
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogMenuEvent("游戏中", "游戏广告复活");
    HP = 1;
    if (GameMenu* menu = GameMenu::Required()) menu->SetHP(1);
    gameState = GameState::GAME_PLAY;
    ++reviveCount;
    // Lost in the moment the last item was still arriving: the level is done, so it is won.
    if (!items.empty() && GetCollectedCount() >= static_cast<int>(items.size())) Win();
}

void GameManager::Win() {
    // What the win stores (the save cleared, the next level unlocked, the win counted with its
    // star by ShowWin's first step) is one write: a kill at any instant keeps all or none.
    DataManager::Transaction([this] {
        ClearGameSave();
        gameState = GameState::GAME_WIN;
        DataManager::SetUnlockedLevel(currentTheme, currentLevel + 1);
        StartRoutine(ShowWin());
    });
    if (LSEventManager* hub = LSEventManager::Instance()) {
        hub->OnLevelComplete();
        hub->LogMenuEvent("游戏结束", "游戏大关完成");
    }
    if (LogManager* log = LogManager::Instance()) log->LogGameSuccess();
}

sk::Routine GameManager::ShowWin() {
    const int stored = DataManager::GetCompleteCount();
    const int completeCount = stored < INT32_MAX ? stored + 1 : stored;
    DataManager::SetCompleteCount(completeCount);
    // Every won level earns exactly one star, stored here; the win dialog shows it landing.
    StarBox::AddStar();
    // Leaving the level ends the sequence: no banner, fireworks or ad over the home screen.
    const int run = levelRuns_;
    co_await sk::Wait(1.0f);
    if (run != levelRuns_) co_return;
    AudioManager::Cue(&AudioManager::PlayClipCrown);
    co_await sk::Wait(0.7f);
    if (run != levelRuns_) co_return;
    ShowLevelCleared();
    StartRoutine(CreateFireworks());
    co_await sk::Wait(3.0f);
    if (run != levelRuns_) co_return;
    if (completeCount > 2) {
        sk::Ref<GameManager> self = this;
        LevelHooks::ShowInterstitial([self] {
            if (GameManager* gm = self.get()) gm->StartRoutine(gm->OnInterstitlalClose());
        });
    } else {
        StartRoutine(OnInterstitlalClose());
    }
}

void GameManager::ShowLevelCleared() {
    UIManager* ui = UIManager::Required();
    sk::Node* banner = ui ? ui->levelCleared.get() : nullptr;
    if (!banner) return;
    banner->SetActive(false);
    banner->SetActive(true);
    // The words are a label over text-free art.
    Localization::Translate(banner);
}

sk::Routine GameManager::CreateFireworks() {
    const int run = levelRuns_;
    co_await sk::Wait(1.0f);
    for (int i = 0; i < 6; ++i) {
        if (i > 0) co_await sk::Wait(0.2f);
        if (run != levelRuns_) co_return;
        LaunchFirework();
    }
}

void GameManager::LaunchFirework() {
    PoolManager* pools = PoolManager::Required();
    Pool* pool = pools ? pools->GetPool(8) : nullptr;
    sk::Node* root = tutorialRoot.get();
    if (!pool || !root) return;
    sk::Node* rocket = pool->Get();
    if (!rocket) return;
    rocket->SetParent(root, false);
    rocket->SetUniformScale(1);
    rocket->anchoredPosition = {static_cast<float>(sk::Rand().Range(-520, 520)),
                                static_cast<float>(sk::Rand().Range(-210, 320))};
    sk::Ref<sk::Node> ref = rocket;
    sk::Ref<Pool> poolRef = pool;
    sk::MoveAnchoredTo(rocket, rocket->anchoredPosition + sk::Vec2{0, 2000}, 2.0f).OnComplete([ref, poolRef] {
        sk::Node* n = ref.get();
        if (!n) return;
        if (Pool* p = poolRef.get())
            p->Return(n);
        else
            sk::Destroy(n);
    });
}

sk::Routine GameManager::OnInterstitlalClose() {
    const int run = levelRuns_;
    co_await sk::Wait(1.0f);
    AudioManager::Cue(&AudioManager::PlayLevelFinish);
    sk::Node* level = levelClone.get();
    sk::Node* parent = canvas.get();
    // The player may have left the level during the sequence; there is nothing to show then.
    if (!level || !parent || currentLevel < 0 || run != levelRuns_) co_return;
    const sk::Vec3 at = level->position();
    const sk::Vec3 worldScale = level->lossyScale();
    sk::Node* shot = parent->AddChild(level->Clone());
    shot->name = "screenShot";
    const sk::Vec3 parentScale = parent->lossyScale();
    if (parentScale.x != 0 && parentScale.y != 0)
        shot->localScale = {worldScale.x / parentScale.x, worldScale.y / parentScale.y, 1};
    shot->SetPosition(at);
    level->SetActive(false);

    GameMenu* menu = GameMenu::Required();
    if (menu) {
        if (sk::Image* dog = menu->skeleton.get()) sk::FadeImage(dog, 0, 0.3f);
        if (sk::CanvasGroup* g = menu->canvasGroup.get()) sk::FadeGroup(g, 0, 1.0f);
    }
    if (sk::CanvasGroup* g = levelRootCanvasGroup.get()) sk::FadeGroup(g, 0, 1.0f);
    UIManager* ui = UIManager::Required();
    if (ui) ui->ShowDialogWin(shot);
    if (DataManager::GetCompleteCount() == 2) {
        co_await sk::Wait(3.0f);
        sk::AssetLoader* loader = sk::Svc().assets;
        sk::Node* hudParent = menu ? menu->node()->parent() : nullptr;
        if (loader && hudParent && loader->HasResource("Prefabs/DialogRate"))
            (void)loader->InstantiateResource("Prefabs/DialogRate", hudParent);
        else
            sk::LogInfo("OnInterstitlalClose: no \"Prefabs/DialogRate\" resource; rating dialog not shown");
    }
}

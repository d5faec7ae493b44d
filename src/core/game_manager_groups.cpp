// Level controller: groups, refill of the target strip, stage completion, in-level save.
#include "core/game_manager.h"
#include "core/item.h"
#include "core/level_anim.h"
#include "core/outside_calls.h"
#include "data/data_manager.h"
#include "hud/game_menu.h"
#include "hud/gift_box.h"
#include "hud/ui_item.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "rewards/small_box.h"
#include "shell/audio_manager.h"
#include "shell/ui_manager.h"

int GameManager::GetCollectedCount() const {
    int n = 0;
    for (const auto& ref : items)
        if (const Item* it = ref.get(); it && it->isCollected) ++n;
    return n;
}

int GameManager::GetCollectedCountInGroup() const {
    int n = 0;
    for (const auto& ref : items)
        if (const Item* it = ref.get(); it && it->isCollected && it->group == currentGroup) ++n;
    return n;
}

Item* GameManager::GetNextItem() const {
    GameMenu* menu = GameMenu::Instance();
    for (const auto& ref : items) {
        Item* it = ref.get();
        if (!it || it->isCollected || it->group != currentGroup) continue;
        bool shown = false;
        if (menu)
            for (const auto& slot : menu->uiItems)
                if (UiItem* s = slot.get(); s && s->sprite() == it->menuIcon.get()) shown = true;
        if (!shown) return it;
    }
    return nullptr;
}

void GameManager::FlushUiItems() {
    GameMenu* menu = GameMenu::Instance();
    if (!menu) return;
    if (GetCollectedCountInGroup() == ItemNumInGroup(currentGroup)) {
        int finished = 0;
        for (const auto& slot : menu->uiItems)
            if (UiItem* s = slot.get(); s && s->finished) ++finished;
        if (finished == 3) {
            menu->SetLevelStateOnlyFinish(currentGroup + 1);
            CheckShowSmallBox();
        }
        return;
    }
    for (const auto& slot : menu->uiItems) {
        UiItem* s = slot.get();
        if (!s || !s->finished) continue;
        if (Item* next = GetNextItem()) s->SetSprite(next->menuIcon);
    }
}

void GameManager::CheckGroupFinish() {
    if (GetCollectedCountInGroup() != ItemNumInGroup(currentGroup)) return;
    ++currentGroup;
    SaveGame();
}

namespace {
// The gift's flight from the end of the stage track to the middle of the screen, where the
// stage reward dialog opens around it.
sk::Routine GiftFlight(sk::Ref<sk::Node> gift, int stage) {
    auto scaleTo = [gift](sk::Vec3 to, float duration, AnimEase ease) {
        sk::Vec3 from = gift ? gift->localScale : to;
        return Animate(duration, ease, [gift, from, to](float t) {
            if (!gift) return false;
            gift->localScale = sk::Vec3::Lerp(from, to, t);
            return true;
        });
    };
    // A move and a scale together; the step lasts as long as the longer of the two.
    auto moveAndScale = [gift](sk::Vec2 pos, float moveTime, AnimEase moveEase, sk::Vec3 scale, float scaleTime,
                               AnimEase scaleEase) {
        sk::Vec2 fromPos = gift ? gift->anchoredPosition : pos;
        sk::Vec3 fromScale = gift ? gift->localScale : scale;
        float total = std::max(moveTime, scaleTime);
        return Animate(total, AnimEase::Linear, [=](float t) {
            if (!gift) return false;
            float elapsed = t * total;
            float tm = moveTime > 0 ? std::min(1.0f, elapsed / moveTime) : 1.0f;
            float ts = scaleTime > 0 ? std::min(1.0f, elapsed / scaleTime) : 1.0f;
            gift->anchoredPosition = sk::Vec2::Lerp(fromPos, pos, ApplyEase(moveEase, tm));
            gift->localScale = sk::Vec3::Lerp(fromScale, scale, ApplyEase(scaleEase, ts));
            return true;
        });
    };
    co_await scaleTo({1.2f, 1.2f, 1.2f}, 0.15f, AnimEase::OutQuad);
    co_await scaleTo({1, 1, 1}, 0.15f, AnimEase::OutQuad);
    co_await sk::Wait(0.1f);
    calls::Audio(&AudioManager::clipBoxFly);
    co_await moveAndScale({0, 0}, 0.6f, AnimEase::InBack, {1.5f, 1.5f, 1.5f}, 0.6f, AnimEase::InCirc);
    co_await moveAndScale({0, 150}, 0.3f, AnimEase::OutQuad, {3, 3.5f, 1.5f}, 0.3f, AnimEase::OutQuad);
    if (GameManager* gm = GameManager::Instance()) gm->ShowSmallBox(stage);
    sk::Vec3 squash = gift ? gift->localScale : sk::Vec3{3, 3.5f, 1.5f};
    squash.y = 2.5f;
    co_await moveAndScale({0, -50}, 0.15f, AnimEase::InCirc, squash, 0.2f, AnimEase::OutQuad);
    sk::Destroy(gift.get());
    if (UIManager* ui = UIManager::Instance())
        if (SmallBox* box = ui->smallBox.get()) box->ShowCoin();
}
}  // namespace

void GameManager::CheckShowSmallBox() {
    if (GroupCount() - 1 < currentGroup) return;
    GameMenu* menu = GameMenu::Instance();
    UIManager* ui = UIManager::Instance();
    SmallBox* box = ui ? ui->smallBox.get() : nullptr;
    sk::Node* icon = menu ? menu->giftIconEnd.get() : nullptr;
    sk::Node* parent = canvas.get();
    if (!icon || !parent) {
        // No gift to fly: the dialog opens at once.
        ShowSmallBox(currentGroup);
        if (box) box->ShowCoin();
        return;
    }
    sk::Node* copy = parent->AddChild(icon->Clone());
    icon->SetActive(false);
    if (GiftBox* g = copy->GetComponent<GiftBox>())
        if (sk::Node* tail = g->tailVFX.get()) tail->SetActive(true);
    copy->SetPosition(icon->position());
    copy->SetActive(true);
    if (box) box->HideCoin();
    sk::Engine::Get().routines.Start(sk::Ref<sk::Node>(copy), GiftFlight(copy, currentGroup));
}

void GameManager::ShowSmallBox(int stage) {
    if (UIManager* ui = UIManager::Instance())
        if (SmallBox* box = ui->smallBox.get()) {
            box->SetState(stage);
            box->Show();
        }
    if (GameMenu* menu = GameMenu::Instance()) menu->RefreshProgress();
}

void GameManager::OnSmallBoxClose() {
    HP = MaxHP;
    if (GameMenu* menu = GameMenu::Instance()) menu->SetHP(HP);
}

void GameManager::OnGroupFinishedImmediate(int group) {
    calls::Bout(currentLevel, group, true);
    calls::MenuEvent("游戏结束", "游戏小关完成");
    levelStartTime = calls::CurrentTimeString();
}

void GameManager::SaveGame() {
    DataManager::SetReviveCount(reviveCount);
    DataManager::SetMagUseCount(magUseCount);
    DataManager::SetGameGroup(currentGroup);
}

void GameManager::ClearGameSave() {
    DataManager::SetReviveCount(0);
    DataManager::SetMagUseCount(0);
    DataManager::SetGameGroup(1);
}

void GameManager::LoadGame() {
    if (!tutorialFinished) return;
    reviveCount = DataManager::GetReviveCount();
    magUseCount = DataManager::GetMagUseCount();
    currentGroup = DataManager::GetGameGroup();
    // The save names no level; a group this level does not have (a save left by another
    // level) would hide every item and leave nothing to find, so the level starts at group 1.
    if (currentGroup < 1 || currentGroup > GroupCount()) {
        sk::LogInfo("LoadGame: saved group " + std::to_string(currentGroup) + " is not in this level; group 1");
        currentGroup = 1;
    }
    for (const auto& ref : items)
        if (Item* it = ref.get(); it && it->group < currentGroup) it->SetCollected();
}

// Level controller: groups, refill of the target strip, stage completion, in-level save.
#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/gift_box.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "core/stage_reward.h"
#include "data/data_manager.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

// Counts over every group, which is why OnItemCollected can compare it with running totals of the
// group sizes. A reference whose item is gone is skipped.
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

// Walks items in list order and returns the first uncollected one of the current group whose icon
// is in no strip slot. Slot and item are matched by sprite pointer, so the icon is the item's
// identity here. Null means that nothing is left to put in the strip; without a menu nothing
// counts as shown.
Item* GameManager::GetNextItem() const {
    GameMenu* menu = GameMenu::Required();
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
    GameMenu* menu = GameMenu::Required();
    if (!menu) return;
    if (GetCollectedCountInGroup() == ItemNumInGroup(currentGroup)) {
        int finished = 0;
        for (const auto& slot : menu->uiItems)
            if (UiItem* s = slot.get(); s && s->finished) ++finished;
        // All items can be collected while some slots are not yet marked finished. The stage ends
        // only when the three slots are; until then the call just returns and a later call has to
        // complete it.
        if (finished == 3) {
            menu->SetLevelStateOnlyFinish(currentGroup + 1);
            CheckShowSmallBox();
        }
        return;
    }
    for (const auto& slot : menu->uiItems) {
        UiItem* s = slot.get();
        if (!s || !s->finished) continue;
        // The next item is looked up again for each slot, because the slot just refilled now shows
        // its icon and that item must not be offered twice. With nothing left the slot stays
        // finished, which is how the count reaches 3 at the end of a group.
        if (Item* next = GetNextItem()) s->SetSprite(next->menuIcon);
    }
}

// Advances before saving, so the save names the group to play next, not the one just completed.
void GameManager::CheckGroupFinish() {
    if (GetCollectedCountInGroup() != ItemNumInGroup(currentGroup)) return;
    ++currentGroup;
    SaveGame();
}


void GameManager::CheckShowSmallBox() {
    // The last group gets no gift: with 4 groups, group 3 passes (3 < 3 is false) and group 4
    // returns here (3 < 4).
    if (GroupCount() - 1 < currentGroup) return;
    GameMenu* menu = GameMenu::Required();
    UIManager* ui = UIManager::Required();
    StageReward* box = ui ? ui->StageRewardDialog() : nullptr;
    sk::Node* icon = menu ? menu->giftIconEnd.get() : nullptr;
    sk::Node* parent = canvas.get();
    if (!icon || !parent) {
        // No gift to fly: the dialog opens at once.
        ShowSmallBox(currentGroup);
        if (box) box->ShowCoin();
        return;
    }
    // The clone is what moves, under the canvas; the menu's own icon is only hidden and keeps its
    // place.
    sk::Node* copy = parent->AddChild(icon->Clone());
    giftCopy_ = copy;
    icon->SetActive(false);
    if (GiftBox* g = copy->GetComponent<GiftBox>())
        if (sk::Node* tail = g->tailVFX.get()) tail->SetActive(true);
    copy->SetPosition(icon->position());
    copy->SetActive(true);
    if (box) box->HideCoin();
    // The gift swells, flies to the middle of the screen, opens into the stage reward dialog
    // and squashes away as the coins pop in.
    const int stage = currentGroup;
    // The callbacks run later, so they capture values: the stage number, since currentGroup may
    // have advanced by then, and a reference to the gift instead of a raw pointer, since the copy
    // can be gone before the sequence ends.
    sk::Ref<sk::Node> gift = copy;
    sk::Sequence(copy)
        .Append(sk::ScaleTo(copy, 1.2f, 0.15f))
        .Append(sk::ScaleTo(copy, 1.0f, 0.15f))
        .AppendInterval(0.1f)
        .AppendCallback([] { AudioManager::Cue(&AudioManager::PlayBoxFly); })
        .Append(sk::MoveAnchoredTo(copy, {0, 0}, 0.6f).SetEase(sk::Ease::InBack))
        .Join(sk::ScaleTo(copy, 1.5f, 0.6f).SetEase(sk::Ease::InCirc))
        .Append(sk::MoveAnchoredTo(copy, {0, 150}, 0.3f))
        .Join(sk::ScaleTo(copy, sk::Vec3{3, 3.5f, 1.5f}, 0.3f))
        .AppendCallback([stage] {
            // About 1.3 s in (0.4 swell and pause, 0.6 flight, 0.3 opening). The controller is
            // fetched anew and the level checked, so no reward dialog opens after the level has
            // been unloaded.
            if (GameManager* gm = GameManager::Instance(); gm && gm->currentLevel >= 0) gm->ShowSmallBox(stage);
        })
        .Append(sk::MoveAnchoredTo(copy, {0, -50}, 0.15f).SetEase(sk::Ease::InCirc))
        .Join(sk::ScaleTo(copy, sk::Vec3{3, 2.5f, 1.5f}, 0.2f))
        .AppendCallback([gift] {
            sk::Destroy(gift.get());
            if (UIManager* ui = UIManager::Required())
                if (StageReward* b = ui->StageRewardDialog()) b->ShowCoin();
        });
}

void GameManager::ShowSmallBox(int stage) {
    if (UIManager* ui = UIManager::Required())
        if (StageReward* box = ui->StageRewardDialog()) {
            // The stage is set before the dialog is shown, so it opens in the right state.
            box->SetState(stage);
            box->Show();
        }
    if (GameMenu* menu = GameMenu::Required()) menu->RefreshProgress();
}

void GameManager::OnSmallBoxClose() {
    HP = MaxHP;
    if (GameMenu* menu = GameMenu::Required()) menu->SetHP(HP);
}

void GameManager::OnGroupFinishedImmediate(int group) {
    if (LSEventManager* hub = LSEventManager::Instance()) {
        hub->LogBout(currentLevel, group, true);
        hub->LogMenuEvent("游戏结束", "游戏小关完成");
    }
    // Set after the log calls and even without a hub: from here the start time belongs to the next
    // group.
    levelStartTime = LSEventManager::GetCurrentTimeString();
}

void GameManager::SaveGame() { WriteSave(currentGroup); }

// The level test matters: with no items to count, both sides of the comparison could be 0 and pass
// as a complete group.
void GameManager::SaveFinishedGroup() {
    if (currentLevel >= 0 && GetCollectedCountInGroup() == ItemNumInGroup(currentGroup)) WriteSave(currentGroup + 1);
}

// The three values go in one transaction so that the counters and the group they belong to change
// together.
void GameManager::WriteSave(int group) {
    DataManager::Transaction([&] {
        DataManager::SetReviveCount(reviveCount);
        DataManager::SetMagUseCount(magUseCount);
        DataManager::SetGameGroup(group);
    });
}

void GameManager::ClearGameSave() {
    DataManager::Transaction([] {
        DataManager::SetReviveCount(0);
        DataManager::SetMagUseCount(0);
        DataManager::SetGameGroup(1);
    });
}

// Until the tutorial is finished the save is ignored and the counters and group stay as they are.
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
    // The save holds whole groups only. With saved group 3, the items of groups 1 and 2 are marked
    // collected, while finds made inside group 3 are not restored.
    for (const auto& ref : items)
        if (Item* it = ref.get(); it && it->group < currentGroup) it->SetCollected();
}

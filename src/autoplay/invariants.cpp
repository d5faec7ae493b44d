/*
 * Checks the running game against its own rules and returns the first broken one as text. Check
 * takes a snapshot with Read, looks at the screens, then compares the snapshot with the previous
 * one, and goes on to hearts, a lost level without its dialog, and orphaned routines or tweens.
 * Once one rule has failed the later ones are skipped. The new snapshot then becomes the base for
 * the next call.
 */
#include "autoplay/invariants.h"

#include <array>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "data/data_manager.h"
#include "data/star_box.h"
#include "core/hud/game_menu.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"

namespace {
constexpr float kLoseDialogDelay = 0.6f;  // s from the loss to the lose dialog
constexpr int kHintPrice = 100;

// A null pointer or a node being destroyed counts as closed, so callers can pass references that
// were not set.
bool Open(const sk::Component* c) { return c && c->node()->activeInHierarchy() && !c->node()->IsDestroying(); }
bool Open(const sk::Node* n) { return n && n->activeInHierarchy() && !n->IsDestroying(); }

// Multiplies the alpha of the canvas groups from the node up to the root: 0.5 inside 0.5 gives
// 0.25, and no group at all gives 1.
float EffectiveAlpha(const sk::Node* n) {
    float alpha = 1;
    for (; n; n = n->parent())
        if (const auto* g = n->GetComponent<sk::CanvasGroup>()) alpha *= g->alpha;
    return alpha;
}

const char* StateName(GameState s) {
    switch (s) {
        case GameState::GAME_PLAY: return "play";
        case GameState::GAME_LOSE: return "lost";
        case GameState::GAME_WIN: return "won";
    }
    return "?";
}
}  // namespace

Invariants::Values Invariants::Read() {
    Values v;
    v.known = true;
    v.coin = DataManager::GetCoin();
    const int box = DataManager::GetBoxOpenCount();
    // A win should add one star and one completed level, and opening a box should move stars from
    // held to spent, so the sum stays put: 3 + 10 - 13 = 0, and after one more win 4 + 10 - 14 =
    // 0.
    v.ledger = DataManager::GetStar() + StarBox::SpentStars(box) - DataManager::GetCompleteCount();
    v.unlocked = DataManager::GetUnlockedLevel(0);
    // Without a manager the defaults stay, with level -1 standing for no level.
    if (GameManager* gm = GameManager::Instance()) {
        v.magUseCount = gm->magUseCount;
        v.level = gm->currentLevel;
    }
    if (UIManager* ui = UIManager::Instance()) {
        if (SmallBox* s = ui->smallBox.get()) v.rewardClaimed = s->claimed;
        v.boxOpenShown = Open(ui->dialogBoxOpen.get());
    }
    return v;
}

void Invariants::Begin() { before_ = Read(); }

std::string Invariants::Screens() const {
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    if (!gm || !ui) return "";
    // The level number is set as soon as loading begins, so a number alone does not prove that
    // there is a level to play.
    const bool inLevel = gm->currentLevel >= 0 && !gm->isLoading && gm->levelClone.get();
    const std::string state = std::string("game state ") + StateName(gm->gameState) + ", level " +
                              std::to_string(gm->currentLevel);
    // The entries may be null here; Open treats those as closed.
    if (Open(ui->mainMenu.get()) && gm->currentLevel < 0) {
        const std::pair<const char*, const sk::Node*> levelScreens[] = {
            {"stage reward", ui->smallBox ? ui->smallBox->node() : nullptr},
            {"lose dialog", ui->dialogLose ? ui->dialogLose->node() : nullptr},
            {"win dialog", ui->dialogWin ? ui->dialogWin->node() : nullptr},
            {"leave-level question", ui->dialogExit ? ui->dialogExit->node() : nullptr},
            {"pause leave question", ui->exit ? ui->exit->node() : nullptr},
            {"pause dialog", ui->pause ? ui->pause->node() : nullptr},
            {"level-cleared banner", ui->levelCleared.get()},
        };
        for (const auto& [name, n] : levelScreens)
            if (Open(n)) return std::string("screens: the ") + name + " is open over the home screen";
    }
    if (inLevel && Open(ui->mainMenu.get())) return "screens: the home screen shows over a loaded level (" + state + ")";
    // The dialog needs both the matching game state and a loaded level; either one missing breaks
    // the rule.
    if (Open(ui->dialogLose.get()) && (gm->gameState != GameState::GAME_LOSE || !inLevel))
        return "screens: the lose dialog is open with " + state;
    if (Open(ui->dialogWin.get()) && (gm->gameState != GameState::GAME_WIN || !inLevel))
        return "screens: the win dialog is open with " + state;
    // The stage reward may show while the level is played or won, so of the game states only a
    // loss rules it out.
    if (Open(ui->smallBox.get()) && (!inLevel || gm->gameState == GameState::GAME_LOSE))
        return "screens: the stage reward is open with " + state;
    if (inLevel && gm->gameState == GameState::GAME_PLAY) {
        GameMenu* hud = ui->gameMenu.get();
        if (!Open(hud)) return "screens: a level is playing without its HUD";
        const float alpha = EffectiveAlpha(hud->node());
        // The small margin below 1 absorbs rounding in the product of several alphas.
        if (alpha < 0.999f) return "screens: a level is playing with the HUD at alpha " + std::to_string(alpha);
    }
    return "";
}

std::string Invariants::Ledgers(const Values& now) const {
    if (now.coin < 0) return "coins: the balance is " + std::to_string(now.coin);
    const int delta = now.coin - before_.coin;
    if (delta != 0) {
        // What may have moved the balance in this frame.
        std::array<int, 16> allowed{};
        size_t n = 0;
        if (!before_.rewardClaimed && now.rewardClaimed) {
            allowed[n++] = SmallBox::kFreeCoins;
            allowed[n++] = SmallBox::kFirstStageCoins;
            allowed[n++] = SmallBox::kVideoCoins;
        }
        // The use count starts again at 0 with each loaded level, so it is compared only while the
        // level number is the same.
        if (now.magUseCount > before_.magUseCount && now.level == before_.level) allowed[n++] = -kHintPrice;
        // Both snapshots are asked, so a payment in the very frame that opens or closes the dialog
        // is still accepted.
        if (before_.boxOpenShown || now.boxOpenShown)
            if (UIManager* ui = UIManager::Instance())
                if (DialogBoxOpen* box = ui->dialogBoxOpen.get()) {
                    allowed[n++] = box->baseRewardCoin;
                    // The claims are multipliers of the base reward: a base of 50 with a claim of
                    // 3 allows 150. At most 5 entries are filled before this loop, and the bound
                    // keeps a long list inside the array.
                    for (int c : box->claims)
                        if (n < allowed.size()) allowed[n++] = box->baseRewardCoin * c;
                }
        bool explained = false;
        for (size_t i = 0; i < n && !explained; ++i) explained = allowed[i] == delta;
        if (!explained)
            return "coins: the balance changed by " + std::to_string(delta) + " (" + std::to_string(before_.coin) +
                   " to " + std::to_string(now.coin) + ") with no payment or purchase";
    }
    const int star = DataManager::GetStar();
    const int box = DataManager::GetBoxOpenCount();
    // A full box may not be left unopened at the end of a frame: one that needs 10 stars may hold
    // 0 to 9.
    if (star < 0 || box < 0 || star >= StarBox::NeedStars(box))
        return "stars: the box holds " + std::to_string(star) + " of " + std::to_string(StarBox::NeedStars(box)) +
               " after " + std::to_string(box) + " opened";
    // Only the change counts, so saved data may start from a sum other than 0.
    if (now.ledger != before_.ledger)
        return "stars: stars in the box plus those spent on opened boxes less the levels won went from " +
               std::to_string(before_.ledger) + " to " + std::to_string(now.ledger) + " (star " + std::to_string(star) +
               ", boxes " + std::to_string(box) + ", won " + std::to_string(DataManager::GetCompleteCount()) + ")";
    if (now.unlocked < before_.unlocked)
        return "unlocked: the unlocked level went down from " + std::to_string(before_.unlocked) + " to " +
               std::to_string(now.unlocked);
    // One past the last level is allowed: a catalogue of 50 permits 51. A count of 0 means there
    // is no catalogue to compare with, and the rule is skipped.
    if (GameManager* gm = GameManager::Instance(); gm && gm->LevelCount() > 0 && now.unlocked > gm->LevelCount() + 1)
        return "unlocked: level " + std::to_string(now.unlocked) + " is unlocked in a catalogue of " +
               std::to_string(gm->LevelCount());
    return "";
}

std::string Invariants::Check(float dt) {
    const Values now = Read();
    // Without an earlier Begin or Check the snapshot is compared with itself, so the rules about
    // change pass on the first call.
    if (!before_.known) before_ = now;
    std::string broken = Screens();
    if (broken.empty()) broken = Ledgers(now);
    GameManager* gm = GameManager::Instance();
    if (broken.empty() && gm) {
        // Zero hearts is within the range, and outside a level the hearts are not checked.
        if (gm->currentLevel >= 0 && (gm->HP < 0 || gm->HP > gm->MaxHP))
            broken = "hearts: " + std::to_string(gm->HP) + " hearts";
        const bool lost = gm->currentLevel >= 0 && !gm->isLoading && gm->gameState == GameState::GAME_LOSE;
        // In game time: behind a full-screen ad the game, and its lose dialog's delay, stand still.
        const bool suspended = sk::Engine::Exists() && sk::Engine::Get().suspended();
        // A suspended frame keeps the count without adding to it, and the first frame that is not
        // lost sets it back to 0.
        lostFor_ = lost ? lostFor_ + (suspended ? 0.0f : dt) : 0;
        UIManager* ui = UIManager::Instance();
        // Lost: the lose dialog offers the revival, the retry and the way home until one is taken.
        if (broken.empty() && lostFor_ > kLoseDialogDelay + 0.5f && ui && !Open(ui->dialogLose.get()))
            broken = "lost: the level has been lost for " + std::to_string(lostFor_) +
                     " s with no lose dialog to revive, retry or leave";
    }
    if (broken.empty() && sk::Engine::Exists()) {
        const sk::Engine& e = sk::Engine::Get();
        if (size_t r = e.routines.orphanCount(); r > 0)
            broken = "lifetimes: " + std::to_string(r) + " routine(s) still run after their owner is gone";
        else if (size_t t = e.tweens.orphanCount(); t > 0)
            broken = "lifetimes: " + std::to_string(t) + " tween(s) still run after their target is gone";
    }
    // Stored even when a rule broke, so one wrong jump in a balance is reported for its own frame
    // and not again on the next.
    before_ = now;
    return broken;
}

/*
 * Shows the state of the running level and turns magnifier presses into item searches. Bind looks
 * up the nodes and publishes the instance; RegisterItems then fills the slots and starts the icon
 * routine, which ends by calling SetGamePlay. A found item goes through CreateFlyIcon, whose
 * delayed callback finds the slot by its sprite and starts the slot's finish. Nodes are held by
 * handle and tested at each use, so an absent one leaves out only its own part of the display.
 */
#include "hud/game_menu.h"

#include "core/game_manager.h"
#include "core/item.h"
#include "platform/tween/tween.h"
#include "core/level_hooks.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "hud/gift_box.h"
#include "hud/ui_item.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/scene/bind.h"
#include "shell/audio_manager.h"

GameMenu* GameMenu::_instance = nullptr;

// Copies the base only. The handles and bound_ start at their defaults, so the copy binds to its
// own nodes instead of sharing those of the source.
GameMenu::GameMenu(const GameMenu& o) : ComponentT(o) {}

GameMenu::~GameMenu() {
    // Another menu may have registered since; its entry must survive this one's end.
    if (_instance == this) _instance = nullptr;
}

// The HUD starts inactive; the UI manager binds it when the scene loads so that the level
// controller reaches it before it is first shown.
void GameMenu::Bind() {
    // Set ahead of the bound_ test, so a repeated Bind still makes this menu the current one,
    // while the listener and the tutorial nodes are added just once.
    _instance = this;
    if (bound_) return;
    bound_ = true;
    sk::Binder b(node(), "GameMenu");
    canvasGroup = b.Get<sk::CanvasGroup>("");
    flyIconRoot = b.NodeAt("FlyIconRoot");
    lbProgress = b.Get<sk::Text>("Top/Progress/lbProgress");
    imageProgress = b.Get<sk::Image>("Top/Progress/Fill");
    imageHeart = b.Get<sk::Image>("Top/Heart/Image");
    lbHP = b.Get<sk::Text>("Top/Heart/lbHP");
    for (size_t i = 0; i < uiItems.size(); ++i) {
        uiItems[i] = b.Get<UiItem>("Strip/Slot" + std::to_string(i));
        if (UiItem* s = uiItems[i].get()) s->Bind();
    }
    imageAD = b.NodeAt("Mag/imageAD");
    imageCoin = b.NodeAt("Mag/imageCoin");
    skeleton = b.Get<sk::Image>("Mascot");
    giftIconEnd = b.NodeAt("GiftIconEnd");
    if (sk::Node* n = b.NodeAt("Mag")) tutorialHidenObjects.push_back(n);
    if (sk::Node* n = b.NodeAt("Top/Progress")) tutorialHidenObjects.push_back(n);
    if (sk::Node* btn = node()->Find("Mag"))
        if (auto* button = btn->GetComponent<sk::Button>()) {
            // The listener holds a handle, not a bare pointer, and does nothing once the menu is
            // gone.
            sk::Ref<GameMenu> self = this;
            button->AddListener([self] {
                if (GameMenu* m = self.get()) m->OnAdPressed();
            });
        }
}

void GameMenu::Start() {
    // The rest position in world space, which ShakeHeart measures its moves from and returns to.
    if (sk::Image* heart = imageHeart.get()) heartPos = heart->node()->position();
}

void GameMenu::Update(float dt) {
    // magTime counts up from the last RegisterItems, while comboLeftTime counts down and ends the
    // combo at 0.
    magTime += dt;
    if (comboState) {
        comboLeftTime -= dt;
        if (comboLeftTime <= 0) comboState = false;
    }
}

// Puts the first uncollected items into the slots in the order of the manager's list, then resets
// progress, mascot timers and magTime. Without a manager the list stays empty and the slots are
// hidden.
void GameMenu::RegisterItems() {
    if (sk::Node* g = giftIconEnd.get()) g->SetActive(false);
    GameManager* gm = GameManager::Instance();
    std::vector<Item*> left;
    if (gm)
        for (const auto& ref : gm->items)
            if (Item* it = ref.get(); it && !it->isCollected) left.push_back(it);
    for (size_t i = 0; i < uiItems.size(); ++i) {
        UiItem* slot = uiItems[i].get();
        if (!slot) continue;
        // With two items left, slots 0 and 1 show them and slot 2 is hidden.
        if (i < left.size()) {
            slot->node()->SetActive(true);
            slot->SetSprite(left[i]->menuIcon);
        } else {
            slot->node()->SetActive(false);
        }
    }
    RefreshProgress();
    InitDogTime();
    if (sk::Image* dog = skeleton.get()) dog->color.a = 1;
    // False skips the group check: the level's items are only being laid out here, so no group has
    // just been completed by a find.
    sk::Engine::Get().routines.Start(this, CreateStateIconsCO(false));
    magTime = 0;
}

void GameMenu::RefreshProgress() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (sk::Text* t = lbProgress.get()) t->text = gm->GetProgressText();
    if (sk::Image* fill = imageProgress.get()) fill->fillAmount = gm->GetProgress();
}

void GameMenu::SetHP(int hp) {
    // Damage past the last heart shows as 0, not as a negative number.
    if (sk::Text* t = lbHP.get()) t->text = std::to_string(hp < 0 ? 0 : hp);
}

void GameMenu::SyncHP() {
    if (GameManager* gm = GameManager::Instance()) SetHP(gm->HP);
}

void GameMenu::ShakeHeart() {
    sk::Image* heart = imageHeart.get();
    if (!heart) return;
    sk::Node* icon = heart->node();
    sk::Ref<sk::Node> ref = icon;
    // Starts from the stored rest position, not the current one; a shake begun during another
    // would otherwise take a displaced icon as its rest and drift to the right.
    const sk::Vec3 rest = heartPos;
    // Six moves of 0.1 s along world x, always to the right; the icon ends exactly at rest.
    sk::Sequence seq(icon);
    for (float offset : {15.0f, 0.0f, 15.0f, 0.0f, 7.0f, 0.0f}) seq.Append(sk::MoveXTo(icon, rest.x + offset, 0.1f));
    seq.AppendCallback([ref, rest] {
        if (ref) ref->SetPosition(rest);
    });
}

void GameMenu::SetTutorial(bool tutorialFinished) {
    for (const auto& n : tutorialHidenObjects)
        if (sk::Node* obj = n.get()) obj->SetActive(tutorialFinished);
}

void GameMenu::SetDogVisible(bool visible) {
    if (sk::Image* dog = skeleton.get()) dog->node()->SetActive(visible);
}

void GameMenu::RefreshMag() {
    const int coins = DataManager::GetCoin();
    // 100 coins is the price of a search in OnAdPressed, and both limits must change together. At
    // 99 coins the ad icon shows, at 100 the coin icon.
    if (sk::Node* ad = imageAD.get()) ad->SetActive(coins < 100);
    if (sk::Node* coin = imageCoin.get()) coin->SetActive(coins >= 100);
}

void GameMenu::InitDogTime() {
    // Both values are points in engine time, not remaining seconds: at time 20, thinkTime falls
    // between 30 and 35 and hintTime between 27 and 30.
    const float now = sk::Engine::Get().time.time;
    thinkTime = now + sk::Rand().Range(10.0f, 15.0f);
    hintTime = now + sk::Rand().Range(7.0f, 10.0f);
}

void GameMenu::OnItemPressed() {
    comboState = true;
    // Each press restarts the full 3 s, so presses less than 3 s apart keep one combo going.
    // thinkTime is pushed back too, but hintTime is left as it was.
    comboLeftTime = 3;
    thinkTime = sk::Engine::Get().time.time + sk::Rand().Range(10.0f, 15.0f);
}

void GameMenu::CreateFlyIcon(Item& item) {
    item.node()->SetActive(false);
    // The sprite is taken now because the callback runs 1 s later and must not depend on the item
    // still existing.
    sk::SpritePtr icon = item.menuIcon;
    sk::Ref<GameMenu> self = this;
    // The icon lands in its slot 1 s after take-off.
    sk::Engine::Get().routines.DelayedCall(this, 1.0f, [self, icon] {
        GameMenu* m = self.get();
        if (!m) return;
        // If no slot shows this sprite by then, only the progress is refreshed.
        if (UiItem* slot = m->GetUiItem(icon)) slot->SetFinished();
        m->RefreshProgress();
    });
}

// Compares sprite objects, not their contents, so callers must pass the very sprite given to
// SetSprite. The first matching slot wins.
UiItem* GameMenu::GetUiItem(const sk::SpritePtr& sprite) const {
    for (const auto& ref : uiItems)
        if (UiItem* s = ref.get(); s && s->sprite() == sprite.get()) return s;
    return nullptr;
}

int GameMenu::GetItemMenuPosition(const Item& item) const {
    for (size_t i = 0; i < uiItems.size(); ++i)
        if (UiItem* s = uiItems[i].get(); s && s->sprite() == item.menuIcon.get()) return static_cast<int>(i);
    // -1 tells the caller that no slot shows the item.
    return -1;
}

void GameMenu::SetLevelStateOnlyFinish(int /*group*/) {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipStar_down);
}

void GameMenu::CreateStateIcons(bool needCheckGroupFinish) {
    sk::Engine::Get().routines.Start(this, CreateStateIconsCO(needCheckGroupFinish));
}

// The stage and gift icons' flight (about 1.6 s) ends by letting play resume.
sk::Routine GameMenu::CreateStateIconsCO(bool needCheckGroupFinish) {
    GameManager* gm = GameManager::Instance();
    if (!gm) co_return;
    // Checked first, so that the strip and the progress below are brought up to date after any
    // change of group.
    if (needCheckGroupFinish) gm->CheckGroupFinish();
    gm->FlushUiItems();
    RefreshProgress();
    co_await sk::Wait(1.6f);
    if (sk::Node* g = giftIconEnd.get()) {
        g->SetActive(true);
        if (GiftBox* box = g->GetComponent<GiftBox>()) box->SetAsStar(gm->currentGroup >= gm->GroupCount());
    }
    if (GameManager* again = GameManager::Instance()) again->SetGamePlay();
}

// Tries the ways to search in a fixed order: a circle already in a scene, debug mode, coins, then
// a rewarded ad. The first two return before any coins are read or spent.
void GameMenu::OnAdPressed() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->CanPressAd()) return;
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
    std::vector<sk::Node*> circles;
    // Searches the loaded scenes, since the circle need not lie under the menu's own node.
    for (sk::Scene* s : sk::Engine::Get().scenes.scenes()) s->root().FindWithTag("circle", circles);
    if (!circles.empty()) {
        gm->FindItem(false);
        return;
    }
    ConfigManager* config = ConfigManager::Instance();
    if (config && config->debug) {
        gm->FindItem(true);
        return;
    }
    const int coins = DataManager::GetCoin();
    if (coins >= 100) {
        // The price is taken before the search starts: 130 coins become 30, and RefreshMag below
        // then switches the button to the ad icon.
        DataManager::SetCoin(coins - 100);
        gm->FindItem(true);
    } else {
        LevelHooks::ShowRewarded([] {}, [] {
            // Looks the manager up again when the callback runs, as the level may have changed
            // while the ad was showing.
            if (GameManager* g = GameManager::Instance()) g->FindItem(true);
        });
    }
    RefreshMag();
}

/*
 * Runs the in-level HUD: Bind resolves the child nodes and hooks up the buttons, RegisterItems
 * fills the strip for a level, and Update advances the hint, thinking, combo and magnifier timers
 * during play. Hit points, items and progress belong to GameManager, and the HUD copies them into
 * its widgets. The mascot figure arrives asynchronously, so its users test skeletonView first. Its
 * animations share isPlayNotIdle and a single delayed call that brings back idle. thinkTime and
 * hintTime are points in game time, while magTime and comboLeftTime are counted with dt.
 */
#include "core/hud/game_menu.h"

#include <algorithm>
#include <limits>

#include "core/game_manager.h"
#include "core/hud/gift_box.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "core/level_hooks.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/scene/animator.h"
#include "platform/scene/bind.h"
#include "platform/scene/skeleton.h"
#include "platform/tween/tween.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"
#include "ui/dialog.h"

namespace {
// Used for both the icon and the charge, so they switch at the same balance: 99 coins shows the ad
// icon, 100 the coin icon.
constexpr int kHintPrice = 100;  // coins per magnifier use

// Takes a pointer to member so that the clip name is read only once the audio manager is known to
// exist.
void Play(std::string AudioManager::*clip) {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->*clip);
}

void OnClick(sk::Node* button, GameMenu* menu, void (GameMenu::*handler)()) {
    sk::Button* b = button ? button->GetComponent<sk::Button>() : nullptr;
    if (!b) return;
    // The listener can outlast the menu, so it holds a Ref and tests it on each press instead of
    // keeping the raw pointer.
    sk::Ref<GameMenu> self = menu;
    b->AddListener([self, handler] {
        if (GameMenu* m = self.get()) (m->*handler)();
    });
}

// A paid hint whose target circle is still loading: a second press must not pay again.
bool HintOnItsWay(const GameManager& gm) {
    // A collected item is passed over even with isTarget set, so a finished hint does not block
    // the next purchase.
    for (const auto& ref : gm.items)
        if (const Item* it = ref.get(); it && it->isTarget && !it->isCollected) return true;
    return false;
}

// A screen with a Dialog component opens through its own Show; one without is just activated. A
// path that found no node arrives as null and is ignored.
void ShowScreen(sk::Node* n) {
    if (!n) return;
    if (Dialog* d = n->GetComponent<Dialog>())
        d->Show();
    else
        n->SetActive(true);
}
}  // namespace

// Copies only the base and the path list. The bound references, flags and timers keep their
// defaults, so bound_ is false and the copy binds to its own nodes instead of sharing the
// source's.
GameMenu::GameMenu(const GameMenu& o) : ComponentT(o), tutorialHidenPaths(o.tutorialHidenPaths) {}

GameMenu::~GameMenu() {
    ReleaseInstance();
}

// The HUD starts inactive; the UI manager binds it when the scene loads so that the level
// controller reaches it before it is first shown.
void GameMenu::Bind() {
    // Stands ahead of the bound_ test, so each call registers the instance while the binding
    // happens once. Awake calls Bind as well as the UI manager, and a second pass would add every
    // button listener again.
    RegisterInstance();
    if (bound_) return;
    bound_ = true;
    sk::Binder b(node(), "GameMenu");
    canvas = node()->parent();
    canvasGroup = b.Get<sk::CanvasGroup>("");
    flyIconRoot = b.NodeAt("FlyIconRoot");
    lbProgress = b.Get<sk::Text>("Top/Progress/lbProgress");
    imageProgress = b.Get<sk::Image>("Top/Progress/Fill");
    imageHeart = b.Get<sk::Image>("Top/Heart/Image");
    lbHP = b.Get<sk::Text>("Top/Heart/lbHP");
    for (size_t i = 0; i < uiItems.size(); ++i) {
        // Slots are numbered from 0, so the three entries bind to Strip/Slot0, Strip/Slot1 and
        // Strip/Slot2.
        uiItems[i] = b.Get<UiItem>("Strip/Slot" + std::to_string(i));
        if (UiItem* s = uiItems[i].get()) s->Bind();
    }
    levelState = b.Get<LevelState>("Top/Track");
    if (LevelState* t = levelState.get()) t->Bind();
    giftIconEnd = b.NodeAt("Top/Track/GiftIconEnd");
    stateIconStart = b.NodeAt("StateIconStart");
    giftIconStart = b.NodeAt("GiftIconStart");
    imageAD = b.NodeAt("Mag/imageAD");
    imageCoin = b.NodeAt("Mag/imageCoin");
    magAnimator = b.Get<sk::Animator>("Mag");
    btnTouch = b.Get<sk::Button>("Mascot");
    skeleton = b.Get<sk::Image>("Mascot/Fade");
    dogLeft = b.NodeAt("DogLeft");
    dogRight = b.NodeAt("DogRight");
    for (const std::string& path : tutorialHidenPaths)
        if (sk::Node* n = b.NodeAt(path)) tutorialHidenObjects.emplace_back(n);
    std::vector<ScrollItem*> cells;
    node()->GetComponentsInChildren<ScrollItem>(cells, true);
    for (ScrollItem* c : cells) scrollItems.emplace_back(c);
    OnClick(node()->Find("Mag"), this, &GameMenu::OnAdPressed);
    OnClick(node()->Find("Top/Home"), this, &GameMenu::OnHomePressed);
    OnClick(node()->Find("Top/Settings"), this, &GameMenu::OnSettingsPressed);
    OnClick(node()->Find("Top/Pause"), this, &GameMenu::OnPausePressed);
    // Must follow the binding of btnTouch, whose node is the slot the figure is placed in.
    LoadMascot();
}

// The figure is a shared resource ("Mascot"), placed under the HUD's "Mascot" node when its
// load completes; until then (or when it cannot load) the HUD runs without one.
void GameMenu::LoadMascot() {
    sk::Node* slot = btnTouch ? btnTouch->node() : nullptr;
    sk::AssetLoader* loader = sk::Svc().assets;
    if (!slot || !loader) return;
    sk::Ref<GameMenu> self = this;
    loader->InstantiateAsync("Mascot", slot, [self](const sk::AssetHandle& h) {
        GameMenu* m = self.get();
        sk::Node* figure = h.result.get();
        if (!m || !h.succeeded || !figure) {
            sk::LogInfo("GameMenu: no mascot (" + h.error + ")");
            return;
        }
        // Fitted into the slot; its parts never take the taps meant for the button under them.
        const sk::Rect box = figure->rect(), area = figure->parent() ? figure->parent()->rect() : box;
        // The smaller ratio makes the whole figure fit without distortion: a 400x400 figure in a
        // 200x300 slot gets min(0.5, 0.75) = 0.5. An empty rect is skipped because it would divide
        // by zero.
        if (box.width > 0 && box.height > 0)
            figure->SetUniformScale(std::min(area.width / box.width, area.height / box.height));
        std::vector<sk::Graphic*> parts;
        figure->GetComponentsInChildren<sk::Graphic>(parts, true);
        for (sk::Graphic* g : parts) g->raycastTarget = false;
        m->skeletonView = figure->GetComponent<sk::SkeletonView>();
        if (!m->skeletonView) sk::LogError("GameMenu: the mascot prefab has no SkeletonView");
        // Animations requested before the load had no view to play on, so the figure begins from
        // idle with any pending return cancelled.
        m->PlayIdle();
    });
}

void GameMenu::Start() {
    // Guards against a second touch listener on the mascot button.
    if (started_) return;
    started_ = true;
    if (sk::Image* heart = imageHeart.get()) heartPos = heart->node()->position();
    if (sk::Button* b = btnTouch.get()) {
        sk::Ref<GameMenu> self = this;
        b->AddListener([self] {
            if (GameMenu* m = self.get()) m->PlayAnim("touch", 1.367f, true);
        });
    }
}

// Looks through the scenes in order and returns the first match. The dialogs are not below the
// HUD's own node, so the Binder's relative paths would not reach them.
sk::Node* GameMenu::SceneNode(const std::string& path) const {
    for (sk::Scene* s : sk::Engine::Get().scenes.scenes())
        if (sk::Node* n = s->Find(path)) return n;
    return nullptr;
}

// The pause node's active flag is the only record of a pause, read afresh on each call. A missing
// node counts as not paused.
bool GameMenu::PauseOpen() const {
    sk::Node* pause = SceneNode("Canvas/Pause");
    return pause && pause->activeSelf();
}

bool GameMenu::CircleExists() const {
    std::vector<sk::Node*> circles;
    for (sk::Scene* s : sk::Engine::Get().scenes.scenes()) s->root().FindWithTag("circle", circles);
    return !circles.empty();
}

void GameMenu::Update(float dt) {
    GameManager* gm = GameManager::Required();
    // During a pause or after a win or loss the combo and magnifier counters stand still, and they
    // go on from the same values afterwards.
    if (PauseOpen() || !gm || gm->gameState != GameState::GAME_PLAY) return;
    UpdateHint(dt);
    if (sk::Engine::Get().time.time >= thinkTime) {
        // Disarms the timer so that thinking plays once; InitDogTime or the next find sets a new
        // time.
        thinkTime = std::numeric_limits<float>::max();
        PlayAnim("thinking", 2.267f, true);
    }
    if (comboState) {
        comboLeftTime -= dt;
        if (comboLeftTime <= 0) comboState = false;
    }
    UpdateMagEffect(dt);
}

void GameMenu::LateUpdate(float) {
    sk::SkeletonView* view = skeletonView.get();
    if (!view) return;
    // Fades are applied to the image, and copying its alpha every frame carries them over to the
    // figure.
    if (sk::Image* fade = skeleton.get()) view->color.a = fade->color.a;
    // The pause dialog's object is what the HUD's step reads; the figure follows it too.
    const bool paused = PauseOpen();
    // A timeScale of 0 doubles as the paused mark, so the handlers run on a change of state and
    // not in every frame.
    if (paused && view->timeScale != 0)
        OnGamePaused();
    else if (!paused && view->timeScale == 0)
        OnGamePauseExit();
}

void GameMenu::RegisterItems() {
    if (sk::Node* g = giftIconEnd.get()) g->SetActive(false);
    GameManager* gm = GameManager::Required();
    // Uncollected items in list order; the first three get a slot. In a resumed level with two
    // left, slots 0 and 1 show them and slot 2 is hidden.
    std::vector<Item*> left;
    if (gm)
        for (const auto& ref : gm->items)
            if (Item* it = ref.get(); it && !it->isCollected) left.push_back(it);
    for (size_t i = 0; i < uiItems.size(); ++i) {
        UiItem* slot = uiItems[i].get();
        if (!slot) continue;
        if (i < left.size()) {
            slot->node()->SetActive(true);
            slot->SetSprite(left[i]->menuIcon);
        } else {
            slot->node()->SetActive(false);
        }
    }
    RefreshProgress();
    InitDogTime();
    // The end of the previous level may have faded the mascot to 0, so both the fade image and the
    // figure are made opaque again.
    if (sk::Image* dog = skeleton.get()) dog->color.a = 1;
    if (sk::SkeletonView* view = skeletonView.get()) view->color.a = 1;
    if (LevelState* track = levelState.get()) track->SetState(0);
    sk::Engine::Get().routines.Start(this, CreateStateIconsCO(false));
    magTime = 0;
}

void GameMenu::RefreshProgress() {
    GameManager* gm = GameManager::Required();
    if (!gm) return;
    if (sk::Text* t = lbProgress.get()) t->text = gm->GetProgressText();
    if (sk::Image* fill = imageProgress.get()) fill->fillAmount = std::clamp(gm->GetProgress(), 0.0f, 1.0f);
}

void GameMenu::SetHP(int hp) {
    if (sk::Text* t = lbHP.get()) t->text = std::to_string(hp < 0 ? 0 : hp);
}

void GameMenu::SyncHP() {
    if (GameManager* gm = GameManager::Required()) SetHP(gm->HP);
}

void GameMenu::ShakeHeart() {
    sk::Image* heart = imageHeart.get();
    if (!heart) return;
    sk::Node* icon = heart->node();
    sk::Ref<sk::Node> ref = icon;
    // The rest place is taken anew when no shake is running: a row mirrored for a
    // right-to-left language since the last shake has moved it.
    const float now = sk::Engine::Get().time.time;
    if (now >= heartShakeEnds_) heartPos = icon->position();
    // A hit at 10.0 s shakes until 10.6. A second one at 10.3 reuses heartPos, because the heart
    // may be displaced at that moment, and moves the end to 10.9.
    heartShakeEnds_ = now + kHeartShakeSeconds;
    const sk::Vec3 rest = heartPos;
    // Six moves of 0.1 s along world x, always to the right, in world units.
    sk::Sequence seq(icon);
    for (float offset : {15.0f, 0.0f, 15.0f, 0.0f, 7.0f, 0.0f}) seq.Append(sk::MoveXTo(icon, rest.x + offset, kHeartShakeSeconds / 6));
    seq.AppendCallback([ref, rest] {
        if (ref) ref->SetPosition(rest);
    });
}

void GameMenu::SetTutorial(bool tutorialFinished) {
    for (const auto& n : tutorialHidenObjects)
        if (sk::Node* obj = n.get()) obj->SetActive(tutorialFinished);
}

void GameMenu::SetDogVisible(bool visible) {
    // The button's node is also the parent of the figure, so this hides the figure and stops its
    // taps together.
    if (sk::Button* b = btnTouch.get()) b->node()->SetActive(visible);
}

void GameMenu::FadeOut() {
    // LateUpdate passes this alpha on to the figure, which is therefore gone after 0.3 s while the
    // rest of the HUD takes 1 s.
    if (sk::Image* dog = skeleton.get()) sk::FadeImage(dog, 0, 0.3f);
    if (sk::CanvasGroup* g = canvasGroup.get()) sk::FadeGroup(g, 0, 1.0f);
}

void GameMenu::ReleaseLevelSprites() {
    for (const auto& slot : uiItems)
        if (UiItem* s = slot.get()) s->DropSprite();
    for (const auto& cell : scrollItems)
        if (ScrollItem* c = cell.get()) c->SetItemImage(nullptr);
}

UiItem* GameMenu::GetUiItem(const sk::SpritePtr& sprite) const {
    // Sprites are matched by pointer, so without this test a null sprite would match a slot that
    // has been emptied.
    if (!sprite) return nullptr;
    for (const auto& ref : uiItems)
        if (UiItem* s = ref.get(); s && s->sprite() == sprite.get()) return s;
    return nullptr;
}

int GameMenu::GetItemMenuPosition(const Item& item) const {
    // As in GetUiItem, a missing icon must not match an emptied slot. The result is the slot
    // index, 0 to 2, or -1 when the strip does not show the item.
    if (!item.menuIcon) return -1;
    for (size_t i = 0; i < uiItems.size(); ++i)
        if (UiItem* s = uiItems[i].get(); s && s->sprite() == item.menuIcon.get()) return static_cast<int>(i);
    return -1;
}

ScrollItem* GameMenu::GetTargetScrollItem(const Item& item) const {
    for (const auto& ref : scrollItems)
        if (ScrollItem* c = ref.get(); c && c->image && c->image->sprite == item.menuIcon) return c;
    return nullptr;
}

void GameMenu::OnHomePressed() {
    Play(&AudioManager::dialog);
    ShowScreen(SceneNode("Canvas/DialogExit"));
}

void GameMenu::OnSettingsPressed() {
    Play(&AudioManager::dialog);
    ShowScreen(SceneNode("Canvas/Settings"));
}

void GameMenu::OnPausePressed() {
    Play(&AudioManager::clipTool_click_in);
    if (sk::Node* pause = SceneNode("Canvas/Pause")) pause->SetActive(true);
}

void GameMenu::OnGamePaused() {
    if (sk::SkeletonView* v = skeletonView.get()) v->timeScale = 0;
}

void GameMenu::OnGamePauseExit() {
    if (sk::SkeletonView* v = skeletonView.get()) v->timeScale = 1;
}

void GameMenu::PlayAnim(const std::string& name, float time, bool forceplay) {
    // Starting an animation sets a non-zero timeScale, which would set the frozen figure moving
    // behind the pause dialog.
    if (PauseOpen()) return;
    if (isPlayNotIdle && !forceplay) return;
    if (name != "idle") isPlayNotIdle = true;
    float scale = 1;
    // Thinking plays at half speed, so it lasts twice as long.
    if (name == "thinking") {
        scale = 0.5f;
        // The 2.267 s passed by Update becomes 4.534 s, so the return to idle does not cut the
        // slowed animation in half.
        time *= 2;
    }
    if (sk::SkeletonView* v = skeletonView.get()) {
        v->timeScale = scale;
        (void)v->SetAnimation(0, name, false);
    }
    // Without this the previous animation's timer would end the new one early: a touch at 0 s
    // returns to idle at 1.367 s, so a combo begun at 1 s would last only 0.367 s.
    idleCall_.Stop();
    sk::Ref<GameMenu> self = this;
    idleCall_ = sk::Engine::Get().routines.DelayedCall(this, time, [self] {
        if (GameMenu* m = self.get()) m->PlayIdle();
    });
}

void GameMenu::PlayIdle() {
    // Idle can also be requested early, and the return still pending would then start it over.
    idleCall_.Stop();
    isPlayNotIdle = false;
    if (sk::SkeletonView* v = skeletonView.get()) {
        // Undoes the half speed left by thinking.
        v->timeScale = 1;
        (void)v->SetAnimation(0, "idle", true);
    }
}

// Arms both timers at random points ahead: at game time 100, thinking falls between 110 and 115
// and the hint between 107 and 110.
void GameMenu::InitDogTime() {
    const float now = sk::Engine::Get().time.time;
    thinkTime = now + sk::Rand().Range(10.0f, 15.0f);
    hintTime = now + sk::Rand().Range(7.0f, 10.0f);
}

void GameMenu::OnItemPressed() {
    thinkTime = sk::Engine::Get().time.time + sk::Rand().Range(10.0f, 15.0f);
    if (isPlayNotIdle) PlayIdle();
    // Tested before it is set below, so a lone find only opens the window. Each find renews the 3
    // s: with finds at 0, 2 and 4 s, the second and the third both play the combo.
    if (comboState) PlayAnim("item2", 1.367f, true);
    comboState = true;
    comboLeftTime = 3;
}

// Unlike the overload without arguments, this one moves only the hint time and leaves thinking and
// the combo alone.
void GameMenu::OnItemPressed(const Item&) { ResetHintTime(); }

void GameMenu::ResetHintTime() { hintTime = sk::Engine::Get().time.time + sk::Rand().Range(7.0f, 10.0f); }

void GameMenu::UpdateHint(float dt) {
    const float now = sk::Engine::Get().time.time;
    // Fires in the frame whose step reaches the deadline: at 50.00 with dt 0.02, a hintTime of
    // 50.01 matches. The next hint is armed first, so the cycle goes on even when PlayAnim drops
    // this one.
    if (now < hintTime && hintTime <= now + dt) {
        ResetHintTime();
        PlayHintPlayer();
    }
}

Item* GameMenu::FindNearestItem() const {
    GameManager* gm = GameManager::Required();
    if (!gm) return nullptr;
    std::vector<Item*> candidates;
    // Only icons now on the strip are considered, so the mascot points at something the player is
    // asked to find. Each slot contributes the first item in the list with its icon.
    for (const auto& slot : uiItems) {
        UiItem* s = slot.get();
        const sk::Sprite* shown = s ? s->sprite() : nullptr;
        if (!shown) continue;
        for (const auto& ref : gm->items)
            if (Item* it = ref.get(); it && it->menuIcon.get() == shown) {
                candidates.push_back(it);
                break;
            }
    }
    // Distances are taken from the mascot, or from the HUD's own node when the button was not
    // bound.
    sk::Node* dog = btnTouch ? btnTouch->node() : node();
    const sk::Vec3 at = dog->position();
    // The squared distance gives the same order without a root: offsets (3, 4) give 25 and (6, 0)
    // give 36, so the first is nearer.
    auto dist2 = [&](const Item* it) {
        const sk::Vec3 p = it->node()->position();
        const float dx = p.x - at.x, dy = p.y - at.y;
        return dx * dx + dy * dy;
    };
    // Being stable, the sort lets the earlier slot win when two items are equally far.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Item* a, const Item* b) { return dist2(a) < dist2(b); });
    return candidates.empty() ? nullptr : candidates.front();
}

void GameMenu::PlayHintPlayer() {
    Item* it = FindNearestItem();
    if (!it) return;
    const float x = it->node()->position().x;
    const float left = dogLeft ? dogLeft->position().x : 0;
    const float right = dogRight ? dogRight->position().x : 0;
    // With markers at -100 and 100, an item at -150 gives the first name, one from -100 to 100
    // inclusive the middle one, and one at 150 the last.
    const char* name = x < left ? "hint_zuoshangkan" : (x <= right ? "hint_shangkan" : "hint_youshangkan");
    // Unforced, so a hint never interrupts a touch, combo or thinking animation.
    PlayAnim(name, 1.6f, false);
}

void GameMenu::RefreshMag() {
    const int coins = DataManager::GetCoin();
    if (sk::Node* ad = imageAD.get()) ad->SetActive(coins < kHintPrice);
    if (sk::Node* coin = imageCoin.get()) coin->SetActive(coins >= kHintPrice);
}

void GameMenu::OnAdPressed() {
    Play(&AudioManager::btnPressed);
    // A press restarts the wait for the attention effect, and the animator leaves any effect that
    // is still playing.
    magTime = 0;
    if (sk::Animator* a = magAnimator.get()) (void)a->Play("New State");
    GameManager* gm = GameManager::Required();
    if (!gm) return;
    // A hint already shown or on its way is asked for again with false, before any coins are
    // touched, so repeated presses cost nothing.
    if (CircleExists() || HintOnItsWay(*gm)) {
        gm->FindItem(false);
        return;
    }
    if (!gm->CanPressAd()) return;
    ConfigManager* config = ConfigManager::Instance();
    // The debug setting grants the hint without charging coins or showing a video.
    if (config && config->debug) {
        gm->FindItem(true);
        return;
    }
    const int coins = DataManager::GetCoin();
    if (coins >= kHintPrice) {
        DataManager::SetCoin(coins - kHintPrice);
        gm->FindItem(true);
    } else {
        // The hint is granted in the second callback. It looks up the manager again instead of
        // capturing gm, which may no longer exist when the callback runs.
        LevelHooks::ShowRewarded([] {}, [] {
            if (GameManager* g = GameManager::Required()) g->FindItem(true);
            if (LSEventManager* events = LSEventManager::Instance()) events->LogEvent("use_magnifier");
        });
    }
    // The purchase may have brought the balance below the price: 150 coins leave 50, and the icon
    // changes to the ad.
    RefreshMag();
}

void GameMenu::UpdateMagEffect(float dt) {
    const float m = magTime;
    const float next = m + dt;
    magTime = next;
    // True for the one step that reaches the mark: going from 29.99 to 30.01 crosses 30, and the
    // next step starts beyond it. The effect thus plays at 30, 31.5 and 33 s, and the last one
    // sets the clock back to 0 for another round.
    auto crosses = [&](float mark) { return m < mark && mark <= next; };
    if (crosses(30) || crosses(31.5f)) {
        PlayMagEffect();
        return;
    }
    if (crosses(33)) {
        PlayMagEffect();
        magTime = 0;
    }
}

void GameMenu::PlayMagEffect() {
    GameManager* gm = GameManager::Required();
    // No attention is drawn to the magnifier while a hint circle is already on screen.
    if (CircleExists() || !gm || gm->gameState != GameState::GAME_PLAY) return;
    if (sk::Animator* a = magAnimator.get()) a->SetTrigger("show");
}

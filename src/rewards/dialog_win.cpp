/*
 * Plays the win dialog as one timed chain: SetScreenShot adopts the level picture and 1.25 s later
 * calls ShowStar, which flies the star and calls Land, and Land has Progress move the bar. Show is
 * a second entry point: it puts the Play button, bar and coin text into their starting state and
 * starts the "show" clip, but it does not start the star. The bar's values are computed from the
 * stored star box, so replaying the animation changes no saved data. Delayed callbacks look the
 * dialog up again through a Ref, since it may be gone by then. Both exits, Home and Play, first
 * run ClearVfx and end with the dialog inactive.
 */
#include "rewards/dialog_win.h"

#include <cstdint>
#include <string>

#include "core/game_manager.h"
#include "core/hud/pool_manager.h"
#include "core/level_move_controller.h"
#include "data/data_manager.h"
#include "core/hud/pool_manager.h"
#include "data/star_box.h"
#include "i18n/localization.h"
#include "platform/scene/animator.h"
#include "platform/scene/bind.h"
#include "platform/scene/particles.h"
#include "platform/tween/tween.h"
#include "rewards/box_progress.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
void Play(std::string AudioManager::*clip) {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->*clip);
}
// Where the star lands, in the box's own coordinates (canvas units).
constexpr sk::Vec2 kStarLanding{3.1f, 33.6f};
constexpr float kPulseHalf = 2.0f;  // s; one glow pulse is two halves
}  // namespace

// Runs its body once, from Awake or from whichever entry point below is called first, so the
// dialog can be filled before it has woken. bound_ stays true even when a path was not found; such
// a field stays null, which is why the methods test each reference before use.
void DialogWin::Bind() {
    if (bound_) return;
    bound_ = true;
    sk::Binder b(node(), "DialogWin");
    moveAbleRect = b.NodeAt("Content");
    screenShotRoot = b.NodeAt("Content/screenShotRoot");
    frame = b.Get<sk::Image>("Content/frame");
    animator = node()->GetComponent<sk::Animator>();
    if (!animator) sk::LogError("bind DialogWin: missing component at \"\" (Animator)");
    nextLevelItemTemplate = node()->Find("Content/nextLevelItemTemplate");
    lbPlay = b.Get<sk::Text>("Content/btnPlay/lbPlay");
    lbCoin = b.Get<sk::Text>("Content/CoinBar/lbCoin");
    btnHome = b.Get<sk::Button>("Content/btnHome");
    btnPlay = b.Get<sk::Button>("Content/btnPlay");
    boxProgress = b.Get<BoxProgress>("Content/Box/BoxProgress");
    boxCenter = b.NodeAt("Content/Box");
    winStar = b.NodeAt("Content/Box/winStar");
    subBoxRoot = b.NodeAt("Content/Box/subBoxRoot");
    boxBGCircleLoop = b.Get<sk::Image>("Content/Box/boxBGCircleLoop");
    boxVFX = b.NodeAt("Content/Box/boxVFX");
    vfxRoot = b.NodeAt("Content/vfxRoot");

    sk::Ref<DialogWin> self = this;
    // Clearing the listeners first leaves exactly one handler on the button, so one press cannot
    // run ClearVfx and the level change twice.
    auto wire = [&](const sk::Ref<sk::Button>& button, void (DialogWin::*handler)()) {
        if (sk::Button* btn = button.get()) {
            btn->RemoveAllListeners();
            btn->AddListener([self, handler] {
                if (DialogWin* d = self.get()) (d->*handler)();
            });
        }
    };
    wire(btnHome, &DialogWin::OnHomePressed);
    wire(btnPlay, &DialogWin::OnPlayPressed);
    if (sk::Animator* anim = animator.get()) {
        // The strings are the contract with the animation clips: a method can be renamed freely, a
        // string only together with the clip's event.
        auto on = [&](const char* name, void (DialogWin::*op)()) {
            anim->SetEventHandler(name, [self, op] {
                if (DialogWin* d = self.get()) (d->*op)();
            });
        };
        on("HideBoxVFX", &DialogWin::HideBoxVFX);
        on("EnableBoxVFX", &DialogWin::EnableBoxVFX);
        on("PlayResetBox", &DialogWin::PlayResetBox);
        on("PlayBoxOpen", &DialogWin::PlayBoxOpen);
        on("PlayBoxFly", &DialogWin::PlayBoxFly);
        on("SetBtnPlayActive", &DialogWin::SetBtnPlayActive);
        on("FadeInBtnPlay", &DialogWin::FadeInBtnPlay);
    }
}

void DialogWin::RemapReferences(const sk::CloneMap& m) {
    Translatable::RemapReferences(m);
    m.Remap(screenShot);
}

// The remainder of a negative number is negative in C++, so the second step brings the index back
// into 0..3: 5 gives 1, 4 gives 0 (a new cycle), and -1 gives -1 + 4 = 3.
int DialogWin::NeedStars(int boxOpenCount) const {
    const int k = ((boxOpenCount % 4) + 4) % 4;
    return boxNeedStarArr[static_cast<size_t>(k)];
}

// Null when the button is unbound or carries no CanvasGroup; callers then skip the fade.
sk::CanvasGroup* DialogWin::PlayGroup() const {
    sk::Button* b = btnPlay.get();
    return b ? b->node()->GetComponent<sk::CanvasGroup>() : nullptr;
}

// Takes over the picture: it is destroyed when another replaces it or when the dialog is left.
// Null only removes the old picture and starts no star. The first child of the shot, if there is
// one, is treated as its content and brought to scale 1 at the centre.
void DialogWin::SetScreenShot(sk::Node* shot) {
    Bind();
    if (sk::Node* panel = moveAbleRect.get()) panel->anchoredPosition = {0, 0};
    sk::Node* root = screenShotRoot.get();
    if (root)
        for (const auto& old : root->children()) sk::Destroy(old.get());
    if (screenShot.get() != shot) sk::Destroy(screenShot.get());
    screenShot = shot;
    if (!shot) return;
    sk::Node* content = shot->child(0);
    if (sk::Image* tmpl = frame.get()) {
        sk::Node* host = content ? content : shot;
        sk::Node* copy = host->AddChild(tmpl->node()->Clone());
        // The template is switched off below, so from the second picture on the clone may start
        // out inactive.
        copy->SetActive(true);
        copy->sizeDelta = {978, 710};
        // Cancels the shrinking of the shot: 1 / 0.41 is about 2.44, and 2.44 x 0.41 = 1, so the
        // frame ends at its own 978 x 710 size once the content has reached scale 1.
        copy->SetUniformScale(1.0f / kShotScale);
        copy->anchoredPosition = {0, -52};
        tmpl->node()->SetActive(false);
    }
    // Must come before the moves below, because their target {0, 0} is relative to the parent.
    if (root) shot->SetParent(root, true);
    sk::MoveAnchoredTo(shot, {0, 0}, 0.5f);
    sk::ScaleTo(shot, kShotScale, 0.5f);
    if (content) {
        sk::ScaleTo(content, 1, 0.5f);
        sk::MoveAnchoredTo(content, {0, 0}, 0.5f);
    }
    // Searched after the reparenting, so a controller inside the new picture is found as well.
    if (root)
        if (auto* pan = root->GetComponentInChildren<LevelMoveController>(true)) pan->SetEnabled(false);
    sk::Ref<DialogWin> self = this;
    sk::Ref<sk::Node> ref = shot;
    // The first 0.5 s lets the shrink above finish. Then comes a bump to 0.451, 10% over the
    // resting 0.41, and back; with the last pause the star starts at 0.5 + 0.1 + 0.15 + 0.5 = 1.25
    // s.
    sk::Sequence(shot)
        .AppendInterval(0.5f)
        .Append(sk::ScaleTo(shot, 0.451f, 0.1f))
        .Append(sk::ScaleTo(shot, kShotScale, 0.15f))
        .AppendInterval(0.5f)
        .AppendCallback([self, ref] {
            if (DialogWin* d = self.get()) d->ShowStar(ref.get());
        });
}

void DialogWin::Show() {
    Bind();
    // Play cannot be pressed before it fades in (after the star has landed).
    if (sk::CanvasGroup* g = PlayGroup()) {
        g->alpha = 0;
        g->interactable = false;
    }
    // The bar, coins and label are set before the dialog is activated, so it does not appear with
    // the values of the previous win.
    SyncBoxOld();
    SyncCoin();
    SetPlayLabel();
    if (sk::Node* star = winStar.get()) star->SetActive(false);
    if (sk::Node* panel = moveAbleRect.get()) panel->anchoredPosition = {0, 0};
    node()->SetActive(true);

    if (sk::Image* tmpl = frame.get()) {
        sk::Node* f = tmpl->node();
        // The animator is switched on only when the frame has arrived, 0.5 s in.
        sk::Ref<sk::Animator> anim = animator;
        sk::Sequence(f)
            .Append(sk::MoveAnchoredTo(f, {0, 0}, 0.5f))
            .Join(sk::ScaleTo(f, 1, 0.5f))
            .AppendCallback([anim] {
                if (sk::Animator* a = anim.get()) {
                    a->SetEnabled(true);
                    a->Play("show");
                }
            })
            .Append(sk::ScaleTo(f, 1, 0.3f).SetEase(sk::Ease::OutBack));
    }
    // Without the stop, a second Show would leave two loops tweening the same ring.
    circleLoop.Stop();
    circleLoop = sk::StartRoutine(this, CircleLoop());
}

sk::Routine DialogWin::CircleLoop() {
    sk::Image* ring = boxBGCircleLoop.get();
    if (!ring) co_return;
    ring->color = {1, 1, 1, 0.5f};
    sk::Ref<sk::Image> ref = ring;
    for (;;) {
        // The ring can be destroyed during the wait, so it is fetched anew for each pulse, and the
        // routine ends when it is gone.
        sk::Image* r = ref.get();
        if (!r) co_return;
        sk::Node* n = r->node();
        sk::Sequence(n)
            .Append(sk::FadeImage(r, 1, kPulseHalf))
            .Join(sk::ScaleTo(n, 1, kPulseHalf))
            .Append(sk::FadeImage(r, 0.5f, kPulseHalf))
            .Join(sk::ScaleTo(n, 0.9f, kPulseHalf));
        // Equals the length of the sequence above (2 + 2 = 4 s), so a pulse starts as the last one
        // ends and the two never pull at the same ring.
        co_await sk::Wait(2 * kPulseHalf);
    }
}

// The star of this win is already stored (with the win); the box is shown as it was before it.
void DialogWin::SyncBoxOld() {
    const StarBox::State old = StarBox::BeforeLast(StarBox::Stored());
    // Start and end are the same star count, so the bar stands still until Progress moves it from
    // this value to the next.
    if (BoxProgress* p = boxProgress.get()) p->SetProgress(old.star, old.star, NeedStars(old.boxOpenCount), 0);
}

void DialogWin::SyncCoin() {
    Bind();
    if (sk::Text* lb = lbCoin.get()) lb->text = std::to_string(DataManager::GetCoin());
}

void DialogWin::SetPlayLabel() {
    sk::Text* lb = lbPlay.get();
    if (!lb) return;
    GameManager* gm = GameManager::Required();
    // Has to agree with the test in OnPlayPressed, or the label would promise something else than
    // the press does. With 20 levels, current level 19 reads "level 20" and 20 reads "home", as it
    // does without a GameManager.
    if (gm && gm->currentLevel < gm->LevelCount())
        lb->text = Localization::GetString("level", gm->currentLevel + 1);
    else
        lb->text = Localization::GetString("home");
}

void DialogWin::RefreshLanguage() {
    Translatable::RefreshLanguage();
    // Set after the base class has translated its targets, since this text depends on the current
    // level.
    SetPlayLabel();
}

// Grows the star over the picture, holds it, then sends it to the box; Land follows after 0.2 +
// 0.5 + 0.3 + 0.5 = 1.5 s. If the picture is gone the star rises from wherever it stands. Without
// a star node the chain ends here.
void DialogWin::ShowStar(sk::Node* shot) {
    sk::Node* star = winStar.get();
    if (!star) return;
    Play(&AudioManager::clipStar_show);
    star->SetActive(true);
    if (shot) star->SetPosition(shot->position());
    StarSparkle(star->position());
    star->SetUniformScale(0);
    sk::Ref<DialogWin> self = this;
    sk::Sequence(star)
        .Append(sk::ScaleTo(star, 2.5f, 0.2f).SetEase(sk::Ease::OutCubic))
        .AppendInterval(0.5f)
        .Append(sk::MoveLocalXTo(star, -200, 0.3f).SetEase(sk::Ease::OutCubic))
        .Append(sk::MoveAnchoredTo(star, kStarLanding, 0.5f).SetEase(sk::Ease::InCubic))
        .Join(sk::ScaleTo(star, 1.5f, 0.5f).SetEase(sk::Ease::InExpo))
        .AppendCallback([self] {
            if (DialogWin* d = self.get()) d->Land();
        });
}

void DialogWin::Land() {
    Play(&AudioManager::clipStar_down);
    sk::Node* star = winStar.get();
    if (star) star->SetActive(false);
    Progress();
    // Hiding the star does not move it, so its position still marks the landing point.
    if (star) StarSparkle(star->position());
    ShakeBox();
}

// Borrows an effect from the pool and notes it in vfxsToClear, from which ReleaseSparkles gives it
// back. Without a pool or a parent the win simply goes on with no sparkle.
void DialogWin::StarSparkle(sk::Vec3 at) {
    PoolManager* pools = PoolManager::Required();
    Pool* pool = pools ? pools->GetPool(kSparklePool) : nullptr;
    sk::Node* parent = vfxRoot.get();
    if (!pool || !parent) return;
    sk::Node* fx = pool->Get();
    if (!fx) return;
    // A pooled effect still has the scale and place of its last use, so both are set again after
    // the reparenting.
    fx->SetParent(parent, false);
    fx->SetUniformScale(1);
    fx->SetPosition(at);
    std::vector<sk::ParticleSystem*> systems;
    fx->GetComponentsInChildren(systems, true);
    for (sk::ParticleSystem* p : systems) p->Play();
    vfxsToClear.emplace_back(fx);
}

void DialogWin::ShakeBox() {
    sk::Node* box = subBoxRoot.get();
    if (!box) return;
    sk::Sequence(box).Append(sk::ScaleTo(box, 0.9f, 0.1f)).Append(sk::ScaleTo(box, 1, 0.15f));
}

// The star lands: the bar shows the star the win stored; nothing is written here.
void DialogWin::Progress() {
    const StarBox::State old = StarBox::BeforeLast(StarBox::Stored());
    const int s = old.star;
    const int need = NeedStars(old.boxOpenCount);
    // Two stars before the win in a first box that needs 3: t = 3, the box is full and the reward
    // clip follows. One star before it: t = 2, and Play becomes active but stays transparent until
    // FadeInBtnPlay.
    const int t = s + 1;
    if (BoxProgress* p = boxProgress.get()) p->SetProgress(s, t, need, 1);
    if (sk::CanvasGroup* g = PlayGroup()) g->alpha = 0;
    // For a full box the button stays inactive, which makes FadeInBtnPlay a no-op until the
    // SetBtnPlayActive key frame has run.
    if (sk::Button* b = btnPlay.get()) b->node()->SetActive(t < need);
    if (t < need) return;
    sk::Ref<sk::Animator> anim = animator;
    sk::DelayedCall(this, 1.0f, [anim] {
        if (sk::Animator* a = anim.get()) {
            a->SetEnabled(true);
            a->Play("show_reward");
        }
    });
}

void DialogWin::ResetBox() {
    Bind();
    if (BoxProgress* p = boxProgress.get()) p->SetProgress(0, 0, 5, 0);
    if (sk::Animator* a = animator.get()) {
        a->SetEnabled(true);
        a->Play("resetBox");
    }
}

void DialogWin::HideBoxVFX() {
    if (sk::Node* fx = boxVFX.get()) fx->SetActive(false);
}

void DialogWin::EnableBoxVFX() {
    sk::Node* fx = boxVFX.get();
    if (!fx) return;
    fx->SetActive(true);
    std::vector<sk::ParticleSystem*> systems;
    fx->GetComponentsInChildren(systems, true);
    for (sk::ParticleSystem* p : systems) p->Play();
}

void DialogWin::PlayResetBox() { Play(&AudioManager::clipReset_box); }
void DialogWin::PlayBoxOpen() { Play(&AudioManager::clipBoxOpen); }
void DialogWin::PlayBoxFly() { Play(&AudioManager::clipBoxFly); }

void DialogWin::SetBtnPlayActive() {
    if (sk::Button* b = btnPlay.get()) b->node()->SetActive(true);
}

void DialogWin::FadeInBtnPlay() {
    sk::Button* b = btnPlay.get();
    if (!b || !b->node()->activeSelf()) return;
    if (sk::CanvasGroup* g = PlayGroup()) {
        // Set as the fade begins, so Play already accepts presses during that second.
        g->interactable = true;
        sk::FadeGroup(g, 1, 1.0f);
    }
}

// Gives the effects back to the pool, or destroys them when there is none. Emptying the list
// afterwards keeps an effect from being returned twice.
void DialogWin::ReleaseSparkles() {
    PoolManager* pools = PoolManager::Required();
    Pool* pool = pools ? pools->GetPool(kSparklePool) : nullptr;
    for (const sk::Ref<sk::Node>& ref : vfxsToClear) {
        sk::Node* fx = ref.get();
        if (!fx) continue;
        if (pool)
            pool->Return(fx);
        else
            sk::Destroy(fx);
    }
    vfxsToClear.clear();
}

void DialogWin::ClearVfx() {
    ReleaseSparkles();
    sk::Destroy(screenShot.get());
    screenShot = nullptr;
    if (UIManager* ui = UIManager::Required())
        if (sk::Node* banner = ui->levelCleared.get()) banner->SetActive(false);
}

// Closing for good: the picture copy and the level-cleared banner go with the sparkles.
void DialogWin::OnHomePressed() {
    ClearVfx();
    node()->SetActive(false);
    if (UIManager* ui = UIManager::Required()) ui->BackHome();
}

// The won level is the last of the first theme (or beyond it, when the catalogue shrank):
// Play is labelled "home" then and leads home rather than to a level that does not exist.
void DialogWin::OnPlayPressed() {
    ClearVfx();
    Play(&AudioManager::btnPressed);
    GameManager* gm = GameManager::Required();
    // A current level equal to the count is already the last one: with 20 levels, 19 loads level
    // 20, while 20 goes home.
    if (!gm || gm->currentLevel >= gm->LevelCount()) {
        if (UIManager* ui = UIManager::Required()) ui->BackHome();
    } else {
        gm->LoadLevel(0, gm->currentLevel + 1);
    }
    node()->SetActive(false);
}

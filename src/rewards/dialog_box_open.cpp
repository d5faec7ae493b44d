/*
 * Sweeps a pointer over a row of marks to pick a multiplier for a coin reward, paid after a video,
 * or pays the plain reward. Update moves the pointer and keeps claim in step while isStop is
 * false; a press sets isStop, which freezes claim and blocks a second press. Both ways store the
 * coins first, then start the coin flight through a routine and fade the dialog with Hide. The
 * first video callback to find rewardPending_ set settles the press.
 */
#include "rewards/dialog_box_open.h"

#include <algorithm>
#include <cstdint>

#include "core/level_hooks.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/animator.h"
#include "platform/scene/bind.h"
#include "platform/tween/tween.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_win.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

DialogBoxOpen::DialogBoxOpen(const DialogBoxOpen& o) : ComponentT(o) {}

DialogBoxOpen::~DialogBoxOpen() {
    ReleaseInstance();
}

DialogBoxOpen* DialogBoxOpen::Instance() {
    if (DialogBoxOpen* self = SingleInstance::Instance()) return self;
    DialogBoxOpen* d = UIManager::FindOnCanvas<DialogBoxOpen>("Canvas/DialogBoxOpen");
    if (d) d->Bind();
    return d;
}

void DialogBoxOpen::Bind() {
    if (bound_) return;
    bound_ = true;
    RegisterInstance();
    Dialog::Awake();
    sk::Binder b(node(), "DialogBoxOpen");
    if (positionTransforms.empty())
        if (sk::Node* marks = b.NodeAt("Content/Scale/Marks"))
            for (const auto& m : marks->children()) positionTransforms.emplace_back(m.get());
    // Eight marks fence off seven zones, matching claims[0] to claims[6].
    if (positionTransforms.size() < 8)
        sk::LogError("DialogBoxOpen: " + std::to_string(positionTransforms.size()) +
                     " marks under \"Content/Scale/Marks\", expected at least 8");
    point = b.NodeAt("Content/Scale/point");
    lbClaim = b.Get<sk::Text>("Content/lbClaim");
    lbButtonCoin = b.Get<sk::Text>("Content/btnReward/lbButtonCoin");
    lbBaseCoin = b.Get<sk::Text>("Content/BaseCoin/lbBaseCoin");
    flyStart = b.NodeAt("Content/flyStart");
    canvasGroup = node()->GetComponent<sk::CanvasGroup>();
    if (!canvasGroup) canvasGroup = node()->AddComponent<sk::CanvasGroup>();
    sk::Ref<DialogBoxOpen> self = this;
    auto wire = [&](const char* path, void (DialogBoxOpen::*handler)()) {
        if (sk::Button* btn = b.Get<sk::Button>(path)) {
            btn->RemoveAllListeners();
            btn->AddListener([self, handler] {
                if (DialogBoxOpen* d = self.get()) (d->*handler)();
            });
        }
    };
    wire("Content/btnReward", &DialogBoxOpen::OnRewardPressed);
    wire("Content/btnNormal", &DialogBoxOpen::OnNormalRewardPressed);
}

void DialogBoxOpen::Show(int _baseRewardCoin, const std::string& _missionName) {
    Bind();
    missionName = _missionName;
    baseRewardCoin = _baseRewardCoin;
    if (sk::Text* lb = lbBaseCoin.get()) lb->text = std::to_string(baseRewardCoin);
    isStop = false;
    rewardPending_ = false;
    // Undoes the last Hide, which faded the group to 0 and switched the node off.
    if (sk::CanvasGroup* g = canvasGroup.get()) g->alpha = 1;
    node()->SetActive(true);
    Dialog::Show(0.5f);
}

// Marks are expected in rising x order. With marks at 0, 100 ... 700 and the point at 250, the
// loop passes 100 and 200 and stops at i = 2, as 250 < 300, giving claims[2]. A point exactly on
// an inner mark counts to the zone on its right.
int DialogBoxOpen::GetClaim() const {
    const size_t n = positionTransforms.size();
    const sk::Node* p = point.get();
    if (n < 2 || !p) return 0;
    const float x = p->position().x;
    auto markX = [&](size_t i) {
        const sk::Node* m = positionTransforms[i].get();
        return m ? m->position().x : 0.0f;
    };
    if (x < markX(1)) return claims[0];
    if (x > markX(n - 2)) return claims[6];
    for (size_t i = 0; i < claims.size() && i + 1 < n; ++i)
        if (x < markX(i + 1)) return claims[i];
    return 0;
}

void DialogBoxOpen::Update(float dt) {
    if (isStop) return;
    sk::Node* p = point.get();
    const size_t n = positionTransforms.size();
    if (!p || n < 2) return;
    const sk::Node* first = positionTransforms.front().get();
    const sk::Node* last = positionTransforms.back().get();
    if (!first || !last) return;
    const sk::Vec3 at = p->position();
    const float x = at.x + dt * moveSpeed * static_cast<float>(moveDir);
    // A step past an end turns the direction and drops the move: with the last mark at 700, the
    // point at 695 and a step of 10, it stays at 695 this frame and goes to 685 on the next.
    if (x > last->position().x) {
        moveDir = -1;
        return;
    }
    if (x < first->position().x) {
        moveDir = 1;
        return;
    }
    p->SetPosition({x, at.y, 0});
    claim = GetClaim();
    if (sk::Text* lb = lbClaim.get()) lb->text = Localization::GetString("claim", claim);
    if (sk::Text* lb = lbButtonCoin.get()) lb->text = "+" + std::to_string(claim * baseRewardCoin);
}

void DialogBoxOpen::OnNormalRewardPressed() {
    if (isStop) return;
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipOpenGiftBox);
    isStop = true;
    const int old = DataManager::GetCoin();
    AsyncShowCoinFly(old, DataManager::AddCoin(baseRewardCoin), 0);
    Hide(0.8f);
}

void DialogBoxOpen::OnRewardPressed() {
    if (isStop) return;
    isStop = true;
    rewardPending_ = true;
    sk::Ref<DialogBoxOpen> self = this;
    // Without a video to show, the ads manager only puts up its notice and answers nothing:
    // the sweep goes on at once.
    const bool willAnswer = LevelHooks::RewardedWillAnswer();
    // The first callback handles the closed video, the second the granted reward. The grant has to
    // come first to be paid, since ResumeSweep clears rewardPending_.
    LevelHooks::ShowRewarded(
        [self] {
            if (DialogBoxOpen* d = self.get()) d->ResumeSweep();
        },
        [self] {
            DialogBoxOpen* d = self.get();
            if (!d || !d->rewardPending_) return;
            d->rewardPending_ = false;
            d->SendReward();
        });
    if (!willAnswer) ResumeSweep();
}

// Runs when the video closes; after a granted reward it finds nothing pending and does nothing.
void DialogBoxOpen::ResumeSweep() {
    if (!rewardPending_) return;
    rewardPending_ = false;
    isStop = false;
}

void DialogBoxOpen::SendReward() {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipOpenGiftBox);
    const int old = DataManager::GetCoin();
    // Multiplied in 64 bits and cut to the int range: 10 times 300000000 is 3000000000, passed on
    // as 2147483647 instead of overflowing.
    const int now = DataManager::AddCoin(static_cast<int>(std::clamp<long long>(1LL * claim * baseRewardCoin, 0, INT32_MAX)));
    AsyncShowCoinFly(old, now, 1.5f);
    // Starts the fade 0.8 s after the coin flight opens, as the normal reward does (0 and 0.8
    // there, 1.5 and 2.3 here). The flight's wait runs on this dialog, so it has to end before
    // Hide switches the node off.
    Hide(2.3f);
}

// The values go in as parameters, which a coroutine copies into its own frame; captures would live
// in the temporary lambda and be gone after the first wait.
void DialogBoxOpen::AsyncShowCoinFly(int oldCoin, int newCoin, float delay) {
    sk::Ref<sk::Node> from = flyStart;
    // A delay of 0 still waits for the next frame.
    sk::StartRoutine(this, [](float wait, int a, int b, sk::Ref<sk::Node> at) -> sk::Routine {
        if (wait > 0)
            co_await sk::Wait(wait);
        else
            co_await sk::NextFrame();
        if (CoinFly* fly = CoinFly::Instance()) {
            const sk::Node* start = at.get();
            fly->Show(a, b, start ? start->position() : sk::Vec3{}, nullptr);
        }
    }(delay, oldCoin, newCoin, from));
}

// Runs as one sequence on the node: wait, fade over 1 s, switch off, then reset the win dialog's
// box. Hide(0.8f) thus ends after about 1.8 s; without a canvas group the fade is left out.
void DialogBoxOpen::Hide(float delay) {
    DialogWin* win = nullptr;
    if (UIManager* ui = UIManager::Required()) win = ui->dialogWin.get();
    if (win)
        if (sk::Animator* a = win->animator.get()) a->SetEnabled(false);
    sk::Ref<DialogBoxOpen> self = this;
    // The win dialog may be freed during the wait, so the callback holds a Ref and checks it.
    sk::Ref<DialogWin> winRef = win;
    sk::Sequence seq(node());
    seq.AppendInterval(delay);
    if (sk::CanvasGroup* g = canvasGroup.get()) seq.Append(sk::FadeGroup(g, 0, 1.0f));
    seq.AppendCallback([self, winRef] {
        if (DialogBoxOpen* d = self.get()) d->node()->SetActive(false);
        if (DialogWin* w = winRef.get()) w->ResetBox();
    });
}

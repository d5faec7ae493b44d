/*
 * Pays the reward between two stages. SetState must come before Show, because it decides which
 * buttons Show reveals. A press, or a granted video, ends in Claim, which blocks further claims,
 * schedules the closing and has AddCoin store the coins. The next stage's icons are created after
 * the coin count-up, independently of the dialog closing.
 */
#include "rewards/small_box.h"

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/level_hooks.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/bind.h"
#include "platform/scene/particles.h"
#include "platform/tween/tween.h"
#include "rewards/coin_fly.h"
#include "ui/audio_manager.h"

namespace {
constexpr float kRevealDelay = 0.5f;  // s after opening before the first button fades in
constexpr float kRevealTime = 0.5f;   // s of each button's fade

sk::CanvasGroup* Group(const sk::Ref<sk::Button>& b) {
    sk::Button* button = b.get();
    return button ? button->node()->GetComponent<sk::CanvasGroup>() : nullptr;
}
}  // namespace

void SmallBox::Bind() {
    if (bound_) return;
    bound_ = true;
    // Awake is overridden to call only Bind, so the base class gets its own set-up from here,
    // once.
    Dialog::Awake();
    sk::Binder b(node(), "SmallBox");
    btnReward = b.Get<sk::Button>("Content/btnReward");
    btnNormal = b.Get<sk::Button>("Content/btnNormal");
    btnNormalx100 = b.Get<sk::Button>("Content/btnNormalx100");
    lbClear = b.Get<sk::Text>("Content/lbClear");
    imageSomeCoins = b.NodeAt("Content/imageSomeCoins");
    if (sk::Node* fx = node()->Find("Content/CoinParticles")) {
        std::vector<sk::ParticleSystem*> found;
        fx->GetComponentsInChildren(found, true);
        for (sk::ParticleSystem* p : found) coinParticles.emplace_back(p);
    }
    sk::Ref<SmallBox> self = this;
    auto wire = [&](const sk::Ref<sk::Button>& button, void (SmallBox::*handler)()) {
        if (sk::Button* btn = button.get()) {
            btn->RemoveAllListeners();
            btn->AddListener([self, handler] {
                if (SmallBox* box = self.get()) (box->*handler)();
            });
        }
    };
    wire(btnReward, &SmallBox::OnRewardPressed);
    wire(btnNormal, &SmallBox::OnNormalPressed);
    wire(btnNormalx100, &SmallBox::OnNormalPressed);
}

void SmallBox::SetState(int _stage) {
    Bind();
    stage = _stage;
    GameManager* gm = GameManager::Required();
    // Without a GameManager this is false, and the ordinary pair of buttons is shown.
    is1_1 = gm && gm->currentLevel == 1 && stage == 1;
    if (sk::Text* lb = lbClear.get()) lb->text = Localization::GetString("gift_box_content", stage);
}

void SmallBox::Show() {
    Bind();
    claimed = false;
    // Marks this opening, so that a video asked for in an earlier one can be told apart.
    ++opened_;
    // A claim leaves a 0.5 s closing timer running. If the dialog is reopened 0.3 s after a claim,
    // that timer would close it again 0.2 s later.
    hide_.Stop();
    Dialog::Show(0.2f);
    Localization::Translate(node());
    for (const auto& p : coinParticles)
        if (sk::ParticleSystem* ps = p.get()) ps->Play();

    // The last opening may have switched some buttons off, so all start active and transparent
    // before the unused ones are hidden.
    for (const auto* b : {&btnReward, &btnNormal, &btnNormalx100})
        if (sk::Button* btn = b->get()) {
            btn->node()->SetActive(true);
            if (sk::CanvasGroup* g = Group(*b)) g->alpha = 0;
        }
    auto reveal = [](const sk::Ref<sk::Button>& b, float at) {
        if (sk::CanvasGroup* g = Group(b)) sk::FadeGroup(g, 1, kRevealTime).SetDelay(at);
    };
    if (is1_1) {
        if (sk::Button* b = btnReward.get()) b->node()->SetActive(false);
        if (sk::Button* b = btnNormal.get()) b->node()->SetActive(false);
        reveal(btnNormalx100, kRevealDelay);
    } else {
        if (sk::Button* b = btnNormalx100.get()) b->node()->SetActive(false);
        reveal(btnReward, kRevealDelay);
        // Starts when the first fade ends: the video button fades in from 0.5 to 1.0 s, the free
        // one from 1.0 to 1.5 s.
        reveal(btnNormal, kRevealDelay + kRevealTime);
    }
}

void SmallBox::HideCoin() {
    Bind();
    if (sk::Node* c = imageSomeCoins.get()) c->SetActive(false);
}

void SmallBox::ShowCoin() {
    Bind();
    sk::Node* c = imageSomeCoins.get();
    if (!c) return;
    c->SetActive(true);
    c->SetUniformScale(0);
    sk::ScaleTo(c, 1.2f, 0.25f).SetEase(sk::Ease::OutBack);
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipBoxOpen);
}

void SmallBox::OnNormalPressed() {
    if (claimed || !node()->activeInHierarchy()) return;
    Claim(is1_1 ? kFirstStageCoins : kFreeCoins);
}

// A video closed without its reward, or no video at all, leaves the dialog open and both
// buttons working; only a granted reward spends the dialog.
void SmallBox::OnRewardPressed() {
    if (claimed || !node()->activeInHierarchy()) return;
    sk::Ref<SmallBox> self = this;
    const unsigned opened = opened_;
    // The answer can come much later, so everything is checked again: the dialog must exist, be
    // visible, be unclaimed and be in the same opening. Asked for in opening 3 and granted in
    // opening 4, the video pays nothing.
    LevelHooks::ShowRewarded([] {}, [self, opened] {
        SmallBox* box = self.get();
        if (!box || box->claimed || box->opened_ != opened || !box->node()->activeInHierarchy()) return;
        box->Claim(kVideoCoins);
    });
}

void SmallBox::Claim(int coinNum) {
    // Set before any coins are added, so a second press or a late video finds the claim already
    // spent.
    claimed = true;
    sk::Ref<SmallBox> self = this;
    hide_ = sk::DelayedCall(this, kHideDelay, [self] {
        if (SmallBox* box = self.get()) box->Hide();
    });
    AddCoin(coinNum);
}

// Pays on every call; the guard against paying twice lies in the callers that test claimed.
void SmallBox::AddCoin(int coinNum) {
    const int old = DataManager::GetCoin();
    // The coins and the group they finish are one write: a kill during the count-up can
    // neither lose the reward nor pay it again.
    int now = old;
    DataManager::Transaction([&] {
        // The new total drives the count-up: 50 coins and a free claim of 10 run from 50 to 60.
        now = DataManager::AddCoin(coinNum);
        if (GameManager* gm = GameManager::Instance()) gm->SaveFinishedGroup();
    });
    auto nextStage = [] {
        if (GameMenu* menu = GameMenu::Required()) menu->CreateStateIcons(true);
    };
    // With no CoinFly the next stage starts at once, so the game goes on without the animation.
    if (CoinFly* fly = CoinFly::Instance())
        fly->Show(old, now, node()->position(), nextStage);
    else
        nextStage();
    // Called right away, before the count-up has ended and before the dialog has closed.
    if (GameManager* gm = GameManager::Required()) gm->OnSmallBoxClose();
}

void SmallBox::OnDisable() {
    if (GameMenu* menu = GameMenu::Instance()) menu->RefreshMag();
}

/*
 * Plays a burst of coin sprites that fly into a counter icon and raise its number, then closes and
 * hands control back to the caller. Show resets the state and starts Fly for the sprites; a
 * sprite's first sequence builds a second one for the way home, whose end calls Arrive. The last
 * arrival schedules Close. The steps that fly home, arrive or close carry the showing_ value they
 * were made under, so those left from an earlier Show do nothing.
 */
#include "rewards/coin_fly.h"

#include <cmath>
#include <numbers>
#include <string>

#include "core/hud/pool_manager.h"
#include "data/home_screen.h"
#include "platform/core/random.h"
#include "platform/registry/services.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/bind.h"
#include "platform/services/haptics.h"
#include "platform/tween/tween.h"
#include "rewards/dialog_win.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
constexpr int kBurstPool = 1;
constexpr float kBurstRadius = 200;  // world units
}  // namespace

// Members are left at their defaults rather than copied: with bound_ false the copy looks up its
// own children, and it holds no handles to the original's flights.
CoinFly::CoinFly(const CoinFly& o) : ComponentT(o) {}

CoinFly::~CoinFly() {
    ReleaseInstance();
}

CoinFly* CoinFly::Instance() {
    if (CoinFly* self = SingleInstance::Instance()) return self;
    CoinFly* c = UIManager::FindOnCanvas<CoinFly>("Canvas/CoinFly");
    if (c) c->Bind();
    return c;
}

void CoinFly::Awake() { Bind(); }

void CoinFly::Bind() {
    if (bound_) return;
    // Set before the work, so that an Awake or Show coming after Instance has bound an unwoken
    // dialog does not register it or run Dialog::Awake a second time.
    bound_ = true;
    RegisterInstance();
    Dialog::Awake();
    sk::Binder b(node(), "CoinFly");
    if (!target) target = b.NodeAt("Content/CoinBar/target");
    if (!lbCoin) lbCoin = b.Get<sk::Text>("Content/CoinBar/lbCoin");
    if (stars.empty())
        if (sk::Node* coins = b.NodeAt("Coins"))
            for (const auto& c : coins->children()) stars.emplace_back(c.get());
    if (stars.size() != kCoinCount)
        sk::LogError("CoinFly: " + std::to_string(stars.size()) + " coin sprites under \"Coins\", expected 15");
}

void CoinFly::Show(int start, int end, sk::Vec3 center, std::function<void()> _callFunc) {
    Bind();
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipCoinShow);
    // Killed without completion, old flights run none of their remaining callbacks. A delayed
    // Close is not in flights_; raising showing_ below is what stops that one.
    for (const sk::TweenHandle& f : flights_) f.Kill();
    flights_.clear();
    ++showing_;
    callFunc = std::move(_callFunc);
    Dialog::Show();
    startCoin = start;
    arriveIndex = 0;
    if (sk::Text* lb = lbCoin.get()) lb->text = std::to_string(start);
    endCoin = end;
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
        sk::Node* coin = stars[static_cast<size_t>(i)].get();
        if (!coin) continue;
        // Invisible at scale 0 until the first callback in Fly, 0.05 s in, sets 1.2.
        coin->SetUniformScale(0);
        coin->SetPosition(center);
        coin->SetActive(true);
        Fly(i);
    }
    // Without sprites nothing would ever arrive; close as the last arrival would.
    if (stars.empty()) Close();
}

void CoinFly::Fly(int i) {
    sk::Node* coin = stars[static_cast<size_t>(i)].get();
    const float angle = static_cast<float>(sk::Rand().Range(0, 360)) * std::numbers::pi_v<float> / 180.0f;
    const float r1 = sk::Rand().Value();
    const float r2 = sk::Rand().Value();
    const sk::Vec3 from = coin->position();
    // Separate factors for x and y scatter the coins inside the circle instead of along its rim:
    // angle 90 with r1 0.5 gives x + 100 and leaves y about unchanged.
    const sk::Vec3 burst{from.x + std::sin(angle) * r1 * kBurstRadius, from.y + std::cos(angle) * r2 * kBurstRadius, 0};
    // Coins 0, 5, 10 go first, then 4, 9, 14 after 0.1 s ... 1, 6, 11 after 0.4 s.
    const float hold = static_cast<float>((kCoinCount - i) % 5) * 0.1f;
    sk::Ref<CoinFly> self = this;
    sk::Ref<sk::Node> ref = coin;
    const unsigned showing = showing_;
    sk::Sequence seq(coin);
    seq.AppendInterval(0.05f)
        .AppendCallback([ref] {
            if (sk::Node* c = ref.get()) c->SetUniformScale(1.2f);
        })
        .Append(sk::MoveTo(coin, burst, 0.3f))
        .AppendInterval(hold)
        .AppendCallback([self, ref, showing] {
            CoinFly* fly = self.get();
            sk::Node* c = ref.get();
            if (!fly || !c || fly->showing_ != showing) return;
            // The flight ends where the icon is now, should it have moved since the burst.
            sk::Node* icon = fly->target.get();
            const sk::Vec3 to = icon ? icon->position() : c->position();
            sk::Sequence home(c);
            home.Append(sk::MoveTo(c, to, 0.5f).SetEase(sk::Ease::InBack))
                .Join(sk::ScaleTo(c, 0.5f, 0.5f))
                .AppendCallback([self, ref, showing] {
                    CoinFly* f = self.get();
                    if (f && f->showing_ == showing) f->Arrive(ref.get());
                });
            // The first sequence ends with this callback, so its handle no longer stops the coin;
            // the new one must be listed for Show to kill it.
            fly->flights_.push_back(home);
        });
    flights_.push_back(seq);
}

void CoinFly::Arrive(sk::Node* coin) {
    if (!coin) return;
    coin->SetActive(false);
    if (sk::IHaptics* h = sk::Svc().haptics) h->LightPulse();
    ++arriveIndex;
    const float share = static_cast<float>(arriveIndex) / static_cast<float>(stars.size());
    // The cast drops the fraction: going from 100 to 110, the fourth of 15 arrivals adds 2 (2.67
    // cut) and shows 102. At the last one share is exactly 1, so the whole difference is added.
    const int shown = startCoin + static_cast<int>(share * static_cast<float>(endCoin - startCoin));
    if (sk::Text* lb = lbCoin.get()) lb->text = std::to_string(shown);
    if (arriveIndex == 1)
        if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipCoinCollect);
    if (arriveIndex == static_cast<int>(stars.size())) {
        const unsigned showing = showing_;
        sk::Ref<CoinFly> self = this;
        sk::DelayedCall(this, kCloseDelay, [self, showing] {
            if (CoinFly* f = self.get(); f && f->showing_ == showing) f->Close();
        });
    }
    PoolManager* pools = PoolManager::Required();
    Pool* pool = pools ? pools->GetPool(kBurstPool) : nullptr;
    sk::Node* icon = target.get();
    if (!pool || !icon) return;
    sk::Node* burst = pool->Get();
    if (!burst) return;
    burst->SetParent(icon, false);
    burst->SetUniformScale(1);
    burst->SetPosition(coin->position());
    // Owned by the pool manager: this dialog closes (and would freeze the call) before 1 s.
    sk::Ref<sk::Node> b = burst;
    sk::Ref<Pool> p = pool;
    sk::DelayedCall(pools, 1.0f, [b, p] {
        sk::Node* n = b.get();
        if (!n) return;
        // A pool that went away during the 1 s wait cannot take the node back, so the node is
        // destroyed instead.
        if (Pool* q = p.get())
            q->Return(n);
        else
            sk::Destroy(n);
    });
}

void CoinFly::Close() {
    Hide();
    if (HomeScreen* home = HomeScreen::Instance()) home->FlushCoin();
    if (UIManager* ui = UIManager::Required())
        if (DialogWin* win = ui->dialogWin.get()) win->SyncCoin();
    if (callFunc) {
        // Moved out and cleared before the call, so that a completion that calls Show again can
        // store a new callFunc without this Close wiping it.
        std::function<void()> done = std::move(callFunc);
        callFunc = nullptr;
        done();
    }
}

// The found item's flight into the strip, and the stage and gift icons' flight onto the track.
#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/gift_box.h"
#include "core/hud/pool_manager.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "ui/audio_manager.h"

namespace {
// Both ids go through PoolById, which reads them as the 1-based ids of PoolManager::GetPool.
constexpr int kBurstPool = 1, kSparklePool = 3;

// The clip comes in as a pointer to a member, so its string is read only once a manager is known
// to exist. Without a manager the call is silent.
void PlayClip(std::string AudioManager::*clip) {
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->*clip);
}

// Null both when no manager exists and when the id has no pool, so callers test the result once.
Pool* PoolById(int id) {
    PoolManager* pm = PoolManager::Required();
    return pm ? pm->GetPool(id) : nullptr;
}

// A sparkle at a world position under `parent`, back in its pool after 3 s.
void Sparkle(sk::Node* parent, sk::Vec3 at) {
    Pool* pool = PoolById(kSparklePool);
    sk::Node* s = pool && parent ? pool->GetObject() : nullptr;
    if (!s) return;
    s->SetParent(parent, false);
    s->SetUniformScale(1);
    s->SetPosition(at);
    if (CustomParticle* p = s->GetComponent<CustomParticle>())
        p->Play();
    else
        PlayParticles(s);
    // The callback runs long after this call returns, so it holds refs and tests both before the
    // release. The pool owns the wait, not the parent the sparkle was shown under.
    sk::Ref<sk::Node> ref = s;
    sk::Ref<Pool> poolRef = pool;
    sk::Engine::Get().routines.DelayedCall(pool, 3.0f, [ref, poolRef] {
        if (Pool* p = poolRef.get())
            if (sk::Node* n = ref.get()) p->Release(n);
    });
}
}  // namespace

// Takes an icon from the flying-icon pool, gives it the item's picture and leaves the rest to
// FlyRoutine. Both the flight and the fallback look the strip slot up by sprite after a wait,
// since the strip can change meanwhile.
void GameMenu::CreateFlyIcon(Item& item) {
    PoolManager* pm = PoolManager::Required();
    Pool* pool = pm ? pm->standAloneFlyIconPool.get() : nullptr;
    sk::Node* root = flyIconRoot.get();
    sk::Node* obj = pool && root ? pool->GetObject() : nullptr;
    FlyIcon* icon = obj ? obj->GetComponent<FlyIcon>() : nullptr;
    if (!icon) {
        // Without the flying icon the find still lands: the slot plays its found animation.
        sk::LogError("GameMenu: no flying icon pool; the find lands without its flight");
        // An object that lacks the FlyIcon component was still taken out of the queue, so it has
        // to go back.
        if (obj) pool->Release(obj);
        item.node()->SetActive(item.menuIcon != item.menuActiveIcon);
        sk::Ref<GameMenu> self = this;
        // The sprite is kept instead of the item, so the slot can be found a second later even if
        // the item is gone by then.
        sk::SpritePtr sprite = item.menuIcon;
        sk::Engine::Get().routines.DelayedCall(this, 1.0f, [self, sprite] {
            GameMenu* m = self.get();
            if (!m) return;
            if (UiItem* slot = m->GetUiItem(sprite)) slot->SetFinished();
            m->RefreshProgress();
        });
        return;
    }
    obj->SetParent(root, false);
    obj->SetUniformScale(1);
    // Init must follow SetParent, because it hangs the trail under the icon's current parent, and
    // must follow the scale reset, because it starts the swelling tween.
    icon->Init(item);
    obj->SetPosition(item.node()->position());
    item.node()->SetActive(item.menuIcon != item.menuActiveIcon);
    Sparkle(root, obj->position());
    sk::Engine::Get().routines.Start(this, FlyRoutine(icon, &item));
}

// The waits add up to one second: 0.5 s for the swell, then 0.2 s and 0.3 s that together cover
// the 0.5 s hop. The fallback in CreateFlyIcon waits the same second. Icon, item and slot are held
// as refs and fetched again after a wait, since each may be gone when the routine resumes.
sk::Routine GameMenu::FlyRoutine(sk::Ref<FlyIcon> iconRef, sk::Ref<Item> itemRef) {
    co_await sk::Wait(0.5f);
    FlyIcon* icon = iconRef.get();
    if (!icon) co_return;
    Item* item = itemRef.get();
    UiItem* found = item ? GetUiItem(item->menuIcon) : nullptr;
    if (!found) {
        // Nothing to land in (the strip moved on or the level went away): back to the pool now.
        PoolManager* pm = PoolManager::Required();
        if (Pool* pool = pm ? pm->standAloneFlyIconPool.get() : nullptr)
            pool->Release(icon->node());
        else
            sk::Destroy(icon->node());
        co_return;
    }
    sk::Ref<UiItem> slot = found;
    sk::Node* fly = icon->node();
    if (sk::Node* tail = icon->tail.get()) {
        // The trail is moved to the icon before it is switched on, so its particles start there
        // and not where the trail was last used.
        tail->SetPosition(fly->position());
        tail->SetActive(true);
        PlayParticles(tail);
    }
    const sk::Vec3 target = found->node()->position();
    const float c = canvas ? canvas->lossyScale().x : 1.0f;
    const float dy = std::fabs(fly->position().y - target.y);
    // The hop gets higher with the vertical distance, up to a limit at 1200. With a canvas scale
    // of 1, a distance of 0 gives 400 * 0.73 = 292, 600 gives 800 * 0.73 = 584, and 1200 or more
    // gives 876.
    const float height = (std::min(dy / 1200.0f, 1.0f) * 800.0f + 400.0f) * std::pow(c, 0.9f) * 0.73f;
    sk::JumpTo(fly, target, height, 0.5f).SetEase(sk::Ease::Linear);
    const float w1 = found->menuIcon ? found->menuIcon->node()->rect().width : 0;
    const float w2 = icon->image ? icon->image->node()->rect().width : 0;
    // Shrinks or grows the icon to the width of the slot's picture: a slot 90 wide and an image
    // 180 wide give 0.5. The test keeps a missing or empty image from dividing by zero.
    if (w2 > 0) sk::ScaleTo(fly, w1 / w2, 0.5f).SetEase(sk::Ease::InBack);

    co_await sk::Wait(0.2f);
    static const char* const kLookDown[] = {"hint_zuoxiakan", "hint_xiakan", "hint_youxiakan"};
    if (Item* it = itemRef.get()) {
        // Only positions 0 to 2 have an animation, so the range test also guards the array index.
        // Other positions get no reaction.
        const int at = GetItemMenuPosition(*it);
        if (at >= 0 && at <= 2) PlayAnim(kLookDown[at], 1.6f, false);
    }

    co_await sk::Wait(0.3f);
    PlayClip(&AudioManager::clipItem_finish);
    // The icon goes back to its pool 3 s from now, which leaves its trail time to fade while the
    // slot already plays its finish.
    if (FlyIcon* i = iconRef.get()) i->DestorySelf(3);
    if (UiItem* s = slot.get()) {
        s->SetFinished();
        Sparkle(flyIconRoot.get(), s->node()->position());
    }
    RefreshProgress();
}

// The sound comes before the pool is asked, so a landing is heard even when no burst can be had.
void GameMenu::CreateFlyEndParticle(sk::Vec3 position) {
    PlayClip(&AudioManager::clipGiftbox_down);
    Pool* pool = PoolById(kBurstPool);
    sk::Node* burst = pool ? pool->GetObject() : nullptr;
    if (!burst) return;
    burst->SetParent(node(), false);
    burst->SetUniformScale(1);
    burst->SetPosition(position);
    PlayParticles(burst);
    sk::Ref<sk::Node> ref = burst;
    sk::Engine::Get().routines.DelayedCall(this, 2.0f, [ref] { sk::Destroy(ref.get()); });
}

void GameMenu::SetLevelState(int group) {
    if (LevelState* t = levelState.get()) t->SetState(group);
}

void GameMenu::SetLevelStateOnlyFinish(int group) {
    if (LevelState* t = levelState.get()) t->SetStateOnlyFinish(group);
    PlayClip(&AudioManager::clipStar_down);
}

void GameMenu::CreateStateIcons(bool needCheckGroupFinish) {
    sk::Engine::Get().routines.Start(this, CreateStateIconsCO(needCheckGroupFinish));
}

sk::Node* GameMenu::GetStateIconMoveTarget() const {
    GameManager* gm = GameManager::Required();
    LevelState* track = levelState.get();
    if (!gm || !track) return nullptr;
    // Keeps the index inside the track: with four nodes, group 6 aims at node 4 (index 3) and
    // group 0 at node 1 (index 0).
    const int n = std::clamp(gm->currentGroup, 1, static_cast<int>(track->stateNodes.size()));
    StateNode* s = track->stateNodes[static_cast<size_t>(n - 1)].get();
    return s ? s->node() : nullptr;
}

// Two flights overlap here. The stage icon grows, rests and flies, landing after 0.3 + 0.3 + 0.5 =
// 1.1 s. The gift starts 0.1 s later, lands at 1.2 s and settles until 1.7 s, when SetGamePlay is
// called.
sk::Routine GameMenu::CreateStateIconsCO(bool needCheckGroupFinish) {
    GameManager* gm = GameManager::Required();
    if (!gm) co_return;
    if (needCheckGroupFinish) gm->CheckGroupFinish();
    gm->FlushUiItems();
    RefreshProgress();
    PlayClip(&AudioManager::clipGiftbox_show);
    sk::Node* root = flyIconRoot.get();
    sk::Node* target = GetStateIconMoveTarget();
    sk::Ref<GameMenu> self = this;
    // Read after CheckGroupFinish and FlushUiItems, so the number on the icon and the star flag
    // use the value those calls leave behind.
    const int group = gm->currentGroup;
    const bool star = group >= gm->GroupCount();

    if (sk::Node* tmpl = stateIconStart.get(); tmpl && root && target) {
        sk::Node* icon = root->AddChild(tmpl->Clone());
        icon->SetActive(true);
        if (StateNode* s = icon->GetComponentInChildren<StateNode>()) s->SetString(group);
        icon->SetUniformScale(0);
        const sk::Vec3 to = target->position();
        sk::Ref<sk::Node> ref = icon;
        sk::Sequence(icon)
            .Append(sk::ScaleTo(icon, 2, 0.3f).SetEase(sk::Ease::OutBack))
            .AppendInterval(0.3f)
            .Append(sk::MoveTo(icon, to, 0.5f).SetEase(sk::Ease::InBack))
            .Join(sk::ScaleTo(icon, 0.6f, 0.5f).SetEase(sk::Ease::InBack))
            .AppendCallback([self, ref, to] {
                GameMenu* m = self.get();
                if (!m) return;
                PlayClip(&AudioManager::clipStar_down);
                // The track takes the group current at landing, not the number captured when the
                // icon set off. It changes only now, so the node pops as the icon reaches it.
                if (GameManager* g = GameManager::Required()) m->SetLevelState(g->currentGroup);
                sk::Destroy(ref.get());
                m->CreateFlyEndParticle(to);
            });
    }

    co_await sk::Wait(0.1f);
    sk::Node* end = giftIconEnd.get();
    sk::Node* tmpl = giftIconStart.get();
    // Fetched again because the root may have gone during the wait.
    root = flyIconRoot.get();
    if (!end || !tmpl || !root) {
        // With no gift to fly there is no sequence to call SetGamePlay at its end, so it is called
        // here.
        if (GameManager* g = GameManager::Required()) g->SetGamePlay();
        co_return;
    }
    sk::Node* gift = root->AddChild(tmpl->Clone());
    // The resting gift is hidden while its copy flies, and the last callback shows it again with
    // the same star flag.
    end->SetActive(false);
    gift->SetActive(true);
    if (GiftBox* g = gift->GetComponent<GiftBox>()) g->SetAsStar(star);
    gift->SetUniformScale(0);
    const sk::Vec3 to = end->position();
    sk::Ref<sk::Node> giftRef = gift;
    sk::Ref<sk::Node> endRef = end;
    sk::Sequence(gift)
        .Append(sk::ScaleTo(gift, 2, 0.3f).SetEase(sk::Ease::OutBack))
        .AppendInterval(0.3f)
        .Append(sk::MoveTo(gift, to, 0.5f).SetEase(sk::Ease::InBack))
        .Join(sk::ScaleTo(gift, 0.6f, 0.5f).SetEase(sk::Ease::InBack))
        .AppendCallback([self, to] {
            if (GameMenu* m = self.get()) m->CreateFlyEndParticle(to);
        })
        .Append(sk::ScaleTo(gift, 1, 0.5f).SetEase(sk::Ease::OutBack))
        .AppendCallback([giftRef, endRef, star] {
            if (sk::Node* e = endRef.get()) {
                e->SetActive(true);
                if (GiftBox* g = e->GetComponent<GiftBox>()) g->SetAsStar(star);
            }
            // Removing the copy and calling SetGamePlay do not depend on the resting gift, so play
            // goes on even if that node has gone.
            sk::Destroy(giftRef.get());
            if (GameManager* gm = GameManager::Required()) gm->SetGamePlay();
        });
}

// Level controller: items built from element names, tap resolution, collection, the hint.
#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <unordered_map>

#include "core/game_manager.h"

#include "core/error_tip.h"
#include "core/hud/game_menu.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "core/level_move_controller.h"
#include "core/tutorial.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/input/pointer.h"
#include "platform/registry/services.h"
#include "platform/services/haptics.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"

namespace {
// The loop runs one step past the end so that the last piece is pushed too; an empty string
// therefore yields one empty piece, and back() on the result is valid. The pieces are views into
// the argument, which must outlive them.
std::vector<std::string_view> Split(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '_') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Accepts a string only if the whole of it is a number in range: "12" passes, "12a", an empty
// string and an overflowing value fail. After a failure out may already have been written, as with
// "12a".
bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}
}  // namespace

// Works in two passes: first every image is collected by name, then items are built, since an
// item's icon, mask and shadow may be listed after it. For "a_b_1_2_prop" the group is 1 and the
// index 2; its icon is "a_b_1_2_ui", its mask "a_b_1_2_prop_mask" and its shadow
// "a_b_1_2_prop_sd".
void GameManager::AddItemComponent(sk::Node* levelRoot) {
    setUpError_.clear();
    std::vector<std::pair<std::string, sk::Image*>> ordered;
    std::unordered_map<std::string, sk::Image*> byName;
    auto add = [&](sk::Node* n) {
        sk::Image* img = n->GetComponent<sk::Image>();
        // Nodes without an image are dropped before the name check, so they may share names.
        if (!img) return;
        if (!byName.emplace(n->name, img).second) {
            if (setUpError_.empty()) setUpError_ = "element name \"" + n->name + "\" is used twice";
            return;
        }
        ordered.emplace_back(n->name, img);
    };
    // Only direct children of the level root and of its first child, the picture, are looked at;
    // anything nested deeper is not found.
    for (const auto& c : levelRoot->children()) add(c.get());
    if (sk::Node* picture = levelRoot->child(0))
        for (const auto& c : picture->children()) add(c.get());
    if (!setUpError_.empty()) return;

    auto find = [&](const std::string& name) -> sk::Image* {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    };
    // Goes through the list instead of the map to keep the scene's order, so the first bad name
    // reported is the same on each run.
    for (const auto& [name, img] : ordered) {
        std::vector<std::string_view> pieces = Split(name);
        if (pieces.back() == "prop") {
            int group = 0, index = 0;
            if (pieces.size() < 4 || !ParseInt(pieces[2], group) || !ParseInt(pieces[3], index)) {
                // Items handled before this one already have their components, so the caller has
                // to look at setUpError_ and not at whether items exist.
                setUpError_ = "item \"" + name + "\" has no numeric group and index";
                return;
            }
            Item* item = img->node()->GetComponent<Item>();
            if (!item) item = img->node()->AddComponent<Item>();
            if (sk::Image* icon = find(ReplaceAll(name, "_prop", "_ui"))) {
                item->menuIcon = icon->sprite;
                item->menuActiveIcon = icon->sprite;
                // The icon element lies in the level only to supply its sprite, so it is hidden
                // there.
                icon->node()->SetActive(false);
            }
            item->maskImage = find(name + "_mask");
            item->shadowImage = find(name + "_sd");
            item->group = group;
            item->indexInGroup = index;
            item->itemImage = img;
        }
        // This matches "_bg" anywhere in the name, not just as the last piece. The component check
        // keeps a node that already has a mover from getting a second.
        if (name.find("_bg") != std::string::npos && !img->node()->GetComponent<LevelMoveController>())
            img->node()->AddComponent<LevelMoveController>();
    }
}

namespace {
// The sprites the three strip slots show, read once per tap.
std::array<const sk::Sprite*, 3> ShownSprites() {
    // A slot without an item, or a missing menu, leaves null, which the readers must skip. The
    // menu's uiItems needs at least three entries.
    std::array<const sk::Sprite*, 3> shown{};
    if (GameMenu* menu = GameMenu::Required())
        for (size_t i = 0; i < shown.size(); ++i)
            if (UiItem* s = menu->uiItems[i].get()) shown[i] = s->sprite();
    return shown;
}

bool Shows(const std::array<const sk::Sprite*, 3>& shown, const Item& item) {
    const sk::Sprite* icon = item.menuIcon.get();
    // The null test comes first because an item without an icon would otherwise match an empty
    // slot.
    return icon && (shown[0] == icon || shown[1] == icon || shown[2] == icon);
}
}  // namespace

bool GameManager::ItemCanPress(const Item& item) const { return Shows(ShownSprites(), item); }

// Once the group's last item is found the picture takes nothing more: a miss in the moment a
// partly revealed item fills in (0.5 s) would otherwise lose a level that is already done.
bool GameManager::CanNotTouch() const {
    // Outside play all taps are refused. In play, one active, uncollected item of the current
    // group is enough to allow them; inactive items do not count.
    if (gameState != GameState::GAME_PLAY) return true;
    for (const auto& ref : items)
        if (const Item* it = ref.get())
            if (it->group == currentGroup && !it->isCollected && it->node()->activeInHierarchy()) return false;
    return true;
}

// Has to run again whenever items or their icons change, because ItemAt relies on both the order
// and the stored indices. Items without an icon are left out and so cannot be tapped.
void GameManager::IndexItemIcons() {
    itemIcons_.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (const Item* it = items[i].get(); it && it->menuIcon) itemIcons_.push_back({it->menuIcon.get(), i});
    std::sort(itemIcons_.begin(), itemIcons_.end(), [](const IconEntry& x, const IconEntry& y) {
        // std::less gives unrelated pointers a consistent order, which a plain < does not promise.
        // Equal icons are ordered by index, which lets ItemAt stop early.
        return x.icon != y.icon ? std::less<>()(x.icon, y.icon) : x.index < y.index;
    });
}

Item* GameManager::ItemAt(sk::Vec2 point) const {
    const auto shown = ShownSprites();
    // Of the items the strip shows, the first listed that holds the point. Items share a
    // parent (the picture): the point is brought into a parent's space once.
    size_t best = items.size();
    const sk::Node* parent = nullptr;
    sk::Vec2 inParent = point;
    bool mapped = false;
    for (const sk::Sprite* icon : shown) {
        if (!icon) continue;
        auto lo = std::lower_bound(itemIcons_.begin(), itemIcons_.end(), icon,
                                   [](const IconEntry& e, const sk::Sprite* v) { return std::less<>()(e.icon, v); });
        // best is the lowest index hit so far, and items.size() means none. Entries of one icon
        // rise by index, so the scan ends at the first that cannot improve it: with best at 7 and
        // entries 3 and 9, 3 is tested and 9 ends the loop.
        for (auto e = lo; e != itemIcons_.end() && e->icon == icon && e->index < best; ++e) {
            Item* it = items[e->index].get();
            if (!it || it->isCollected) continue;
            const sk::Node* n = it->node();
            // The mapped flag is needed besides the parent comparison, because parent starts as
            // null and a node without a parent would look already converted.
            if (!mapped || n->parent() != parent) {
                parent = n->parent();
                inParent = parent && !parent->isSceneRoot() ? parent->InverseTransformPoint(point) : point;
                mapped = true;
            }
            if (it->GetRect().Contains(n->ParentToLocal(inParent))) best = e->index;
        }
    }
    return best < items.size() ? items[best].get() : nullptr;
}

// A tap ends as a hit, a miss that costs a heart, or, during the tutorial, a miss that has no
// effect. Only the first two raise clickCount, and the comparison with before further down tells
// them from the third.
void GameManager::CheckItemClick(const sk::PointerEventData& eventData) {
    if (CanNotTouch()) return;
    const int before = clickCount;
    const sk::Vec2 point = eventData.position;
    Item* found = ItemAt(point);
    const bool hit = found != nullptr;
    if (found) {
        CollectItem(*found);
        ++clickCount;
    }
    if (!hit && !tutorial) {
        if (ErrorTip* tip = errorTip.get()) {
            tip->node()->SetPosition({point.x, point.y, 0});
            tip->Show();
        }
        AudioManager::Cue(&AudioManager::PlayErrorSound);
        if (sk::IHaptics* h = sk::Svc().haptics) h->HeavyPulse();
        ReduceHP();
        ++clickCount;
    }
    if (clickCount != before) {
        if (LogManager* log = LogManager::Instance()) {
            log->LogItemClick(hit);
            if (clickCount == 1) log->LogFirstClick();
        }
        // Reset after logging, so dragCount covers the drags since the last counted tap.
        dragCount = 0;
    }
}

void GameManager::CollectItem(Item& item) {
    item.Collect();
    if (GameMenu* menu = GameMenu::Required()) {
        // Each find puts the hint off by a random 7 to 10 s: at time 100 it lands between 107 and
        // 110.
        menu->hintTime = sk::Engine::Get().time.time + sk::Rand().Range(7.0f, 10.0f);
        menu->magTime = 0;
    }
    if (LSEventManager* hub = LSEventManager::Instance())
        hub->LogMenuEvent("游戏中", std::to_string(item.group) + "-" + std::to_string(item.indexInGroup) + "物品找到");
}

// The pulse, the tutorial step and the menu react at once; the sound, the flying icon and the
// completion checks wait for the delay. The item is held by reference because the level can be
// unloaded during that wait.
sk::Routine GameManager::OnItemCollected(sk::Ref<Item> item, float delay) {
    if (sk::IHaptics* h = sk::Svc().haptics) h->LightPulse();
    if (Tutorial* t = tutorial.get())
        if (t->currentStep == 1) t->Next();
    if (GameMenu* menu = GameMenu::Required()) menu->OnItemPressed();
    co_await sk::Wait(delay);
    AudioManager::Cue(&AudioManager::PlayCollectSound);
    Item* it = item.get();
    if (!it) co_return;  // the level was unloaded meanwhile
    if (GameMenu* menu = GameMenu::Required()) menu->CreateFlyIcon(*it);
    const int count = GetCollectedCount();
    const int g1 = ItemNumInGroup(1), g2 = ItemNumInGroup(2), g3 = ItemNumInGroup(3), g4 = ItemNumInGroup(4);
    int finishedGroup = 0;
    // The count is compared with running totals. With groups of 3, 4 and 5 items, 3, 7 and 12
    // finish groups 1, 2 and 3, and 5 finishes none. A missing group adds 0, so the lower group
    // must be tested first: here 12 also equals the total for group 4.
    if (count == g1)
        finishedGroup = 1;
    else if (count == g1 + g2)
        finishedGroup = 2;
    else if (count == g1 + g2 + g3)
        finishedGroup = 3;
    else if (count == g1 + g2 + g3 + g4)
        finishedGroup = 4;
    // Two finds close together both see the group complete; it is reported once.
    if (finishedGroup > reportedGroups_) {
        reportedGroups_ = finishedGroup;
        OnGroupFinishedImmediate(finishedGroup);
    }
    // The state is checked because the level may have been lost during the delay, and a lost level
    // must not turn into a win.
    if (count >= static_cast<int>(items.size()) && gameState == GameState::GAME_PLAY) Win();
}

// Since items is ordered by group and index, the first uncollected one belongs to the earliest
// unfinished group. It is marked as target even if the picture cannot be moved; in that case no
// use is counted.
void GameManager::FindItem(bool addCount) {
    Item* target = nullptr;
    for (const auto& ref : items)
        if (Item* it = ref.get(); it && !it->isCollected) {
            target = it;
            break;
        }
    if (!target) return;
    target->SetAsTarget();
    sk::Node* picture = Picture();
    if (!picture || !bottomLeft || !topRight) return;
    const sk::Vec3 scale = picture->localScale;
    // The item's position depends on the picture's scale, so it is measured at scale 2 and the old
    // scale is put back before the animation starts from it.
    picture->localScale = {2, 2, 2};
    const sk::Vec2 bl = bottomLeft->position().xy();
    const sk::Vec2 tr = topRight->position().xy();
    const sk::Vec2 itemPos = target->node()->position().xy();
    picture->localScale = scale;
    // The shift takes the item to the middle of the view area: with corners (0, 0) and (10, 20)
    // and the item at (8, 4) it is (-3, 6).
    StartRoutine(MoveBy((bl + tr) * 0.5f - itemPos));
    AudioManager::Cue(&AudioManager::PlayHint);
    if (addCount) {
        ++magUseCount;
        if (LSEventManager* hub = LSEventManager::Instance()) hub->LogMenuEvent("游戏中", "使用放大镜道具");
    }
}

// Eases the picture by delta while zooming to 2.5. x is the part still to go and shrinks by 8% per
// 1/60 s frame: 1, 0.92, 0.8464, so p runs 0.08, 0.1536 and on. At that rate it takes 83 frames,
// about 1.4 s.
sk::Routine GameManager::MoveBy(sk::Vec2 delta) {
    sk::Ref<sk::Node> picture = Picture();
    if (!picture) co_return;
    const float startScale = picture->localScale.x;
    float p0 = 0;
    float x = 1;
    while (true) {
        x *= 1 - 0.08f * sk::Engine::Get().time.deltaTime * 60;
        co_await sk::NextFrame();
        // Fetched again after each wait, because the picture may have been unloaded between
        // frames.
        sk::Node* pic = picture.get();
        if (!pic) co_return;
        const float p = sk::Clamp01(1 - x);
        pic->SetUniformScale(startScale + (2.5f - startScale) * p);
        // Move gets only this frame's share, the difference between two progress values, so the
        // steps add up to nearly the whole delta. A frame longer than about 0.21 s makes x
        // negative; the clamps then hold progress at 1 and the loop ends.
        if (auto* mover = pic->GetComponent<LevelMoveController>()) mover->Move(delta * (p - sk::Clamp01(p0)), true);
        p0 = 1 - x;
        if (x <= 0.001f) break;
    }
}

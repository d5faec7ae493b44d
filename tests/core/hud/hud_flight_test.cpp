// The found item's flight into the strip, the pools it draws on, and the strip's refill.
#include <gtest/gtest.h>

#include <set>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/pool_manager.h"
#include "core/hud/ui_item.h"
#include "core/item.h"
#include "hud_support.h"

using hudtest::FlyIconPool;
using hudtest::FlyingIcons;
using hudtest::Hud;

namespace {
// The strip's slot by index, counted from 0 while items count from 1. The index isn't checked, so
// it must be below the number of slots.
UiItem& Slot(size_t i) { return *GameMenu::Instance()->uiItems[i].get(); }
}  // namespace

TEST(Flight, TheIconLandsOneSecondAfterTakeOffAndTheSlotFinishesAtOnce) {
    Hud h;
    Item* item = h.game.FindItem(1, 2);
    const int slot = h.menu().GetItemMenuPosition(*item);
    ASSERT_EQ(slot, 1);
    h.game.Tap(h.game.ItemScreen(1, 2));
    // FramesUntil gives the frames it took; a negative result means the sound never came.
    const int toCollect = h.FramesUntil([&] { return h.game.EffectCount("clipCollect") == 1; });
    ASSERT_GE(toCollect, 0);
    EXPECT_FALSE(item->node()->activeSelf());  // the picture's item left with its icon
    ASSERT_EQ(FlyingIcons().size(), 1u);
    const int toLand = h.FramesUntil([&] { return h.game.EffectCount("clipItem_finish") == 1; });
    // Ten frames of 0.1 s are the one-second flight, with one frame of leeway either way.
    EXPECT_NEAR(toLand, 10, 1);
    EXPECT_FLOAT_EQ(Slot(1).menuIcon->color.a, 0.5f);
    // The icon's node may outlast the landing, but then its image must already be switched off.
    EXPECT_TRUE(FlyingIcons().empty() || !FlyingIcons()[0]->FindChild("Image")->GetComponent<sk::Image>()->enabled());
}

TEST(Flight, TenFindsWithinFourSecondsLeaveTenIdleIconsOnceLandedAndFaded) {
    Hud h;
    for (int k = 0; k < 10; ++k) {
        // The items go round 1, 2, 3, 1 and so on, as CreateFlyIcon can be called again for the
        // same item. The ten flights start from 0 to 3.6 s.
        h.menu().CreateFlyIcon(*h.game.FindItem(1, 1 + k % 3));
        h.game.Step(4);  // 0.4 s between finds
    }
    h.game.Step(45);
    EXPECT_EQ(FlyIconPool().freeCount(), 10u);
    EXPECT_TRUE(FlyingIcons().empty());
}

TEST(Flight, TwoFindsWithinHalfASecondFlyTwoIconsEachWithItsOwnTrailAndSparkles) {
    Hud h;
    h.menu().CreateFlyIcon(*h.game.FindItem(1, 1));
    h.game.Step(3);
    h.menu().CreateFlyIcon(*h.game.FindItem(1, 3));
    // The first icon is now 0.8 s into its flight and the second 0.5 s, so neither has landed.
    h.game.Step(5);  // both are hopping now
    const auto icons = FlyingIcons();
    ASSERT_EQ(icons.size(), 2u);
    std::set<sk::Node*> tails;
    for (sk::Node* n : icons) {
        sk::Node* tail = n->GetComponent<FlyIcon>()->tail.get();
        ASSERT_NE(tail, nullptr);
        EXPECT_TRUE(tail->activeSelf());
        // A set, so two icons sharing one trail would leave a single entry.
        tails.insert(tail);
    }
    EXPECT_EQ(tails.size(), 2u);
    int sparkles = 0;
    // Sparkles are children of the same root as the icons, so they are told apart by their
    // CustomParticle component.
    sk::Node* root = h.menu().flyIconRoot.get();
    for (size_t i = 0; i < root->childCount(); ++i)
        if (root->child(i)->activeSelf() && root->child(i)->GetComponent<CustomParticle>()) ++sparkles;
    EXPECT_EQ(sparkles, 2);  // the take-off sparkle of each
    // Brings the flights to 1.4 s and 1.1 s, both past landing. Items 1 and 3 finish slots 0 and
    // 2.
    h.game.Step(6);
    EXPECT_EQ(h.game.EffectCount("clipItem_finish"), 2);
    EXPECT_FLOAT_EQ(Slot(0).menuIcon->color.a, 0.5f);
    EXPECT_FLOAT_EQ(Slot(2).menuIcon->color.a, 0.5f);
}

TEST(Flight, AnIconWithNoSlotToLandInGoesBackToItsPoolAtOnce) {
    Hud h;
    const size_t idle = FlyIconPool().freeCount();
    h.menu().CreateFlyIcon(*h.game.FindItem(2, 1));  // group 2 is not in the strip
    h.game.Step(6);
    EXPECT_TRUE(FlyingIcons().empty());
    // If the pool began empty, the clone made for this call is now its one idle icon; otherwise
    // the count is back where it was.
    EXPECT_EQ(FlyIconPool().freeCount(), std::max<size_t>(idle, 1));
    EXPECT_EQ(h.game.EffectCount("clipItem_finish"), 0);
}

TEST(Flight, AnEmptyPoolHandsOutAFreshClone) {
    Hud h;
    Pool& pool = *PoolManager::Instance()->GetPool(1);
    std::vector<sk::Node*> taken;
    // Nothing is released between the three calls, so each must give a different node.
    for (int i = 0; i < 3; ++i) taken.push_back(pool.GetObject());
    EXPECT_EQ(std::set<sk::Node*>(taken.begin(), taken.end()).size(), 3u);
    for (sk::Node* n : taken) {
        EXPECT_TRUE(n->activeSelf());
        pool.Release(n);
    }
    EXPECT_EQ(pool.freeCount(), 3u);
    EXPECT_EQ(pool.GetObject(), taken[0]);  // first in, first out
}

// Group 1 has five items; the strip shows the first three.
TEST(Strip, FreedSlotsTakeTheFirstUnlistedItemsAndAnEmptiedSlotStaysAtScaleZero) {
    Hud h({5, 3, 3});
    GameManager& gm = h.game.gm();
    Item* a = h.game.FindItem(1, 1);
    Item* b = h.game.FindItem(1, 2);
    // Both items are marked collected before their icons fly, so neither is a candidate when the
    // slots are refilled.
    a->Collect();
    b->Collect();
    h.menu().CreateFlyIcon(*a);
    h.menu().CreateFlyIcon(*b);  // both slots free up in the same frame
    // Two seconds cover the flights and the refill. Items 4 and 5 take slots 0 and 1 in that
    // order, as item 3 is still listed in slot 2.
    h.game.Step(20);
    EXPECT_EQ(Slot(0).sprite(), h.game.FindItem(1, 4)->menuIcon.get());
    EXPECT_EQ(Slot(1).sprite(), h.game.FindItem(1, 5)->menuIcon.get());
    EXPECT_FALSE(Slot(0).finished);
    // The new icon grows into its slot, so its full scale is checked a little later than its
    // picture.
    h.game.Step(5);
    EXPECT_FLOAT_EQ(Slot(0).node()->localScale.x, 1.0f);

    Item* c = h.game.FindItem(1, 3);
    c->Collect();
    h.menu().CreateFlyIcon(*c);
    // Items 1 and 2 are collected and 4 and 5 already listed, so nothing is left for slot 2. The
    // group stays at 1 because 4 and 5 are still to be found.
    h.game.Step(30);
    EXPECT_TRUE(Slot(2).finished);
    EXPECT_FLOAT_EQ(Slot(2).node()->localScale.x, 0.0f);
    EXPECT_EQ(gm.currentGroup, 1);
}

TEST(Strip, ALevelResumedWithFewerThanThreeItemsLeftHidesTheSpareSlot) {
    // Starts in group 3, which has two items for three slots. Items of other groups have no place
    // in the strip, hence the -1 and the null below.
    Hud h({3, 3, 2}, 3);
    EXPECT_EQ(Slot(0).sprite(), h.game.FindItem(3, 1)->menuIcon.get());
    EXPECT_EQ(Slot(1).sprite(), h.game.FindItem(3, 2)->menuIcon.get());
    EXPECT_FALSE(Slot(2).node()->activeSelf());
    EXPECT_EQ(h.menu().GetItemMenuPosition(*h.game.FindItem(1, 1)), -1);
    EXPECT_EQ(h.menu().GetUiItem(h.game.FindItem(1, 1)->menuIcon), nullptr);
}

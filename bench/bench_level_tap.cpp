// A tap on a level of 200 items in 10 groups. Resolution (which item the point falls on,
// through the level controller) is measured beside a floor that does the same work as a
// plain program: only the candidates the game tests (the items the strip shows, at most
// three), the point brought into the picture's space by composing the plain affine
// transforms of the picture's parents and inverting the product, then one box test per
// candidate in its own space. Cases: a miss, a hit half-way through the level (group 6 of
// 10, the strip showing items 101-103) and a hit at the level's start (the third item).
// A full scan of all 200 items (precomputed world-to-item transforms, stopping at the first
// hit) is measured on its own, for the day the game needs one; nothing in the game does it.
// The whole tap (resolution plus the find or the miss: sound, haptics, hearts, telemetry
// record) is measured too, without a floor.
// GCC 12 at -O3 reports a false -Wrestrict inside std::string concatenation (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <cstdio>
#include <map>

#include "game_fixture/fixture.cpp"  // NOLINT: the headless level fixture, compiled into this program
#include "core/game_manager.h"
#include "data/data_manager.h"
#include "core/item.h"
#include "support/png.cpp"  // NOLINT
#include "platform/input/pointer.h"

namespace {

constexpr int kGroups = 10, kPerGroup = 20;

coretest::LevelSpec BigLevel() {
    coretest::LevelSpec s;
    s.psb = 3;
    s.itemPixels[0] = 2048;
    s.itemPixels[1] = 8;
    for (int g = 1; g <= kGroups; ++g)
        for (int i = 1; i <= kPerGroup; ++i)
            s.items.push_back({g, i, -1100.0f + static_cast<float>(i - 1) * 115, -630.0f + static_cast<float>(g - 1) * 140, 60, 60});
    return s;
}

struct Level {
    coretest::Game game{true, [](coretest::Game& g) { coretest::WriteLevel(g.content, BigLevel()); }};
    Level() {
        if (!game.Load(3)) std::fprintf(stderr, "level did not load\n");
    }
};

Level& Shared() {
    static Level level;
    return level;
}

void BM_TapHit(benchmark::State& state) {
    Level& l = Shared();
    GameManager& gm = l.game.gm();
    Item* target = l.game.FindItem(1, 3);  // the third listed item
    sk::PointerEventData e;
    e.position = target->node()->position().xy();
    for (auto _ : state) {
        gm.CheckItemClick(e);
        state.PauseTiming();
        if (!target->isCollected) state.SkipWithError("the tap missed");
        l.game.Step();  // runs the collection step once
        target->isCollected = false;
        target->node()->SetActive(true);
        gm.clickCount = 0;
        l.game.audio.effects.clear();
        state.ResumeTiming();
    }
}

void BM_TapMiss(benchmark::State& state) {
    Level& l = Shared();
    GameManager& gm = l.game.gm();
    sk::PointerEventData e;
    e.position = {1000, 1650};  // inside the view, between items
    for (auto _ : state) {
        gm.CheckItemClick(e);
        state.PauseTiming();
        if (gm.HP != 4) state.SkipWithError("the tap did not miss");
        gm.HP = 5;
        gm.clickCount = 0;
        l.game.Step();
        l.game.audio.effects.clear();
        state.ResumeTiming();
    }
}

void BM_ResolveHit(benchmark::State& state) {
    GameManager& gm = Shared().game.gm();
    Item* target = Shared().game.FindItem(1, 3);
    const sk::Vec2 p = target->node()->position().xy();
    if (gm.ItemAt(p) != target) state.SkipWithError("the point is not on the item");
    for (auto _ : state) benchmark::DoNotOptimize(gm.ItemAt(p));
}

void BM_ResolveMiss(benchmark::State& state) {
    GameManager& gm = Shared().game.gm();
    if (gm.ItemAt({1000, 1650})) state.SkipWithError("the point is on an item");
    for (auto _ : state) benchmark::DoNotOptimize(gm.ItemAt({1000, 1650}));
}

// Reloads the level at a saved group 6: groups 1-5 found, the strip showing group 6.
Item* MidLevelTarget() {
    static Item* target = [] {
        DataManager::SetGameGroup(6);
        if (!Shared().game.Load(3)) std::fprintf(stderr, "level did not reload\n");
        return Shared().game.FindItem(6, 3);
    }();
    return target;
}

void BM_ResolveHitMidLevel(benchmark::State& state) {
    Item* target = MidLevelTarget();
    const sk::Vec2 p = target->node()->position().xy();
    if (Shared().game.gm().ItemAt(p) != target) state.SkipWithError("the point is not on the item");
    for (auto _ : state) benchmark::DoNotOptimize(Shared().game.gm().ItemAt(p));
}

// The floor's scene: the picture's parents as plain local affines (outermost first) and the
// shown candidates as plain boxes with their picture-to-item transforms.
struct Candidates {
    std::vector<sk::Affine> parents;
    struct Box {
        sk::Affine toItem;
        sk::Rect rect;
        int index;
    };
    std::vector<Box> shown;
};

Candidates SameCandidates() {
    Candidates c;
    GameManager& gm = Shared().game.gm();
    const sk::Node* picture = nullptr;
    for (size_t i = 0; i < gm.items.size(); ++i) {
        Item* it = gm.items[i].get();
        if (!it || it->isCollected || !gm.ItemCanPress(*it)) continue;
        picture = it->node()->parent();
        c.shown.push_back({it->node()->LocalToWorld().Inverse() * picture->LocalToWorld(), it->GetRect(), static_cast<int>(i)});
    }
    std::vector<const sk::Node*> chain;
    for (const sk::Node* n = picture; n && !n->isSceneRoot(); n = n->parent()) chain.insert(chain.begin(), n);
    sk::Affine outer;
    for (const sk::Node* n : chain) {
        const sk::Affine world = n->LocalToWorld();
        c.parents.push_back(outer.Inverse() * world);
        outer = world;
    }
    return c;
}

int FirstShownHit(const Candidates& c, sk::Vec2 p) {
    sk::Affine world;
    for (const sk::Affine& a : c.parents) world = world * a;
    const sk::Vec2 inPicture = world.Inverse().Apply(p);
    for (const Candidates::Box& b : c.shown)
        if (b.rect.Contains(b.toItem.Apply(inPicture))) return b.index;
    return -1;
}

void BM_FloorSameCandidatesHit(benchmark::State& state) {
    const Candidates c = SameCandidates();
    const sk::Vec2 p = Shared().game.FindItem(1, 3)->node()->position().xy();
    if (c.shown.size() != 3 || FirstShownHit(c, p) < 0) state.SkipWithError("the floor does not find the item");
    for (auto _ : state) benchmark::DoNotOptimize(FirstShownHit(c, p));
}

void BM_FloorSameCandidatesMiss(benchmark::State& state) {
    const Candidates c = SameCandidates();
    if (FirstShownHit(c, {1000, 1650}) >= 0) state.SkipWithError("the point is on an item");
    for (auto _ : state) benchmark::DoNotOptimize(FirstShownHit(c, {1000, 1650}));
}

void BM_FloorSameCandidatesHitMidLevel(benchmark::State& state) {
    const sk::Vec2 p = MidLevelTarget()->node()->position().xy();
    const Candidates c = SameCandidates();
    if (c.shown.size() != 3 || FirstShownHit(c, p) != 102) state.SkipWithError("the floor does not find the item");
    for (auto _ : state) benchmark::DoNotOptimize(FirstShownHit(c, p));
}

struct FlatBox {
    sk::Affine toLocal;
    sk::Rect box;
};

std::vector<FlatBox> Flat() {
    std::vector<FlatBox> out;
    for (const auto& ref : Shared().game.gm().items)
        if (Item* it = ref.get()) out.push_back({it->node()->WorldToLocal(), it->GetRect()});
    return out;
}

int FirstHit(const std::vector<FlatBox>& boxes, sk::Vec2 p) {
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].box.Contains(boxes[i].toLocal.Apply(p))) return static_cast<int>(i);
    return -1;
}

void BM_FullScanOf200Miss(benchmark::State& state) {
    const std::vector<FlatBox> boxes = Flat();
    for (auto _ : state) benchmark::DoNotOptimize(FirstHit(boxes, {1000, 1650}));
}

BENCHMARK(BM_ResolveHit);
BENCHMARK(BM_FloorSameCandidatesHit);
BENCHMARK(BM_ResolveMiss);
BENCHMARK(BM_FloorSameCandidatesMiss);
BENCHMARK(BM_FullScanOf200Miss);
BENCHMARK(BM_TapHit);
BENCHMARK(BM_TapMiss);
BENCHMARK(BM_ResolveHitMidLevel);  // reloads the level: after every case that wants it fresh
BENCHMARK(BM_FloorSameCandidatesHitMidLevel);

}  // namespace

int main(int argc, char** argv) {
    return sk::bench::RunWithRatios(argc, argv, {{"BM_ResolveMiss", "BM_FloorSameCandidatesMiss", 0},
                                                   {"BM_ResolveHitMidLevel", "BM_FloorSameCandidatesHitMidLevel", 0},
                                                   {"BM_ResolveHit", "BM_FloorSameCandidatesHit", 0}});
}

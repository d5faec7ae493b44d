// One engine frame of a busy screen: 2,000 nodes (a tree four levels deep, each with an
// Image) and 500 running tweens. The frame the game runs is Engine::Step and building the
// draw list (BM_EngineFrame); its floor is a flat loop over plain structs doing the same
// work: the same 500 eased interpolations and position writes, then every node's world
// transform from its parent's and its quad's six vertices into one vertex array, as a
// plain program would (BM_FloorFrame). Goal: <= 3x. Engine::Step alone (which visits no
// node) is measured beside the eases alone, for reference.
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/tween/tween.h"

namespace {

constexpr int kNodes = 2000;
constexpr int kTweens = 500;
constexpr float kDt = 1.0f / 64;

struct PlainNode {
    sk::Vec2 anchored;
    sk::Vec3 scale{1, 1, 1};
};
struct PlainSprite {
    int parent;  // index of an earlier sprite, -1 for the canvas
    sk::Vec2 pos, size{100, 100}, pivot{0.5f, 0.5f};
    float rotation = 0;
    sk::Vec2 scale{1, 1};
    sk::Color color{1, 1, 1, 1};
};
struct PlainTween {
    PlainNode* node;
    float from[2], to[2];
    float duration, elapsed;
    sk::Ease ease;
};

void BM_Floor(benchmark::State& state) {
    std::vector<PlainNode> nodes(kNodes);
    std::vector<PlainTween> tweens;
    for (int i = 0; i < kTweens; ++i)
        tweens.push_back({&nodes[static_cast<size_t>(i * 4)], {0, 0}, {100, 50}, 1e9f, 0, sk::Ease::OutQuad});
    for (auto _ : state) {
        for (PlainTween& t : tweens) {
            t.elapsed += kDt;
            float e = sk::Evaluate(t.ease, t.elapsed / t.duration);
            t.node->anchored = {t.from[0] + (t.to[0] - t.from[0]) * e, t.from[1] + (t.to[1] - t.from[1]) * e};
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void BM_FloorFrame(benchmark::State& state) {
    // The same tree as Build, flattened parents first.
    std::vector<PlainSprite> sprites;
    while (static_cast<int>(sprites.size()) < kNodes) {
        const int a = static_cast<int>(sprites.size());
        sprites.push_back({-1, {}});
        for (int j = 0; j < 20 && static_cast<int>(sprites.size()) < kNodes; ++j) {
            const int b = static_cast<int>(sprites.size());
            sprites.push_back({a, {}});
            for (int k = 0; k < 19 && static_cast<int>(sprites.size()) < kNodes; ++k) sprites.push_back({b, {}});
        }
    }
    std::vector<PlainTween> tweens;
    std::vector<PlainNode> targets(kTweens);
    for (int i = 0; i < kTweens; ++i) tweens.push_back({&targets[static_cast<size_t>(i)], {0, 0}, {100, 50}, 1e9f, 0, sk::Ease::OutQuad});
    std::vector<sk::Affine> world(sprites.size());
    sk::DrawList list;
    for (auto _ : state) {
        for (size_t i = 0; i < tweens.size(); ++i) {
            PlainTween& t = tweens[i];
            t.elapsed += kDt;
            float e = sk::Evaluate(t.ease, t.elapsed / t.duration);
            sprites[i * 4].pos = {t.from[0] + (t.to[0] - t.from[0]) * e, t.from[1] + (t.to[1] - t.from[1]) * e};
        }
        list.Clear();
        sk::DrawItem item;
        for (size_t i = 0; i < sprites.size(); ++i) {
            const PlainSprite& s = sprites[i];
            const sk::Affine local = sk::Affine::TRS(s.pos, s.rotation, s.scale);
            world[i] = s.parent < 0 ? local : world[static_cast<size_t>(s.parent)] * local;
            const sk::Vec2 lo{-s.size.x * s.pivot.x, -s.size.y * s.pivot.y}, hi{lo.x + s.size.x, lo.y + s.size.y};
            const sk::Vec2 c[4] = {world[i].Apply(lo), world[i].Apply({hi.x, lo.y}), world[i].Apply(hi), world[i].Apply({lo.x, hi.y})};
            static constexpr sk::Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k : {0, 1, 2, 0, 2, 3}) list.vertices.push_back({c[k], uv[k], s.color});
        }
        item.vertexCount = static_cast<uint32_t>(list.vertices.size());
        list.items.push_back(item);
        benchmark::DoNotOptimize(list.vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}

// Depth 4 below the canvas: 5 x 20 x 20 = 2,000 leaves... 5 + 100 + 1,895 with the rest.
void Build(sk::Node* canvas, std::vector<sk::Node*>& all) {
    while (static_cast<int>(all.size()) < kNodes) {
        sk::Node* a = canvas->CreateChild("A");
        a->AddComponent<sk::Image>();
        all.push_back(a);
        for (int j = 0; j < 20 && static_cast<int>(all.size()) < kNodes; ++j) {
            sk::Node* b = a->CreateChild("B");
            b->AddComponent<sk::Image>();
            all.push_back(b);
            for (int k = 0; k < 19 && static_cast<int>(all.size()) < kNodes; ++k) {
                sk::Node* c = b->CreateChild("C");
                c->AddComponent<sk::Image>();
                all.push_back(c);
            }
        }
    }
}

// The measured scene: the tree of Build under one canvas, every fourth node of the first ones
// moving under a tween that never ends.
void Populate(sk::Engine& engine) {
    sk::Scene* scene = engine.scenes.CreateScene("Bench");
    sk::Node* canvas = scene->root().CreateChild("Canvas");
    canvas->AddComponent<sk::Canvas>();
    std::vector<sk::Node*> all;
    Build(canvas, all);
    for (int i = 0; i < kTweens; ++i)
        (void)sk::MoveAnchoredTo(all[static_cast<size_t>(i * 4)], {100, 50}, 1e9f);
}

void BM_EngineStep(benchmark::State& state) {
    sk::Engine engine;
    Populate(engine);
    sk::InputFrame input;
    engine.Step(kDt, input);
    for (auto _ : state) engine.Step(kDt, input);
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.counters["tweens"] = static_cast<double>(engine.tweens.activeCount());
}

void BM_EngineFrame(benchmark::State& state) {
    sk::Engine engine;
    engine.SetScreenSize({1080, 1920});
    Populate(engine);
    sk::InputFrame input;
    sk::DrawList list;
    engine.Step(kDt, input);
    engine.BuildDrawList(list);
    for (auto _ : state) {
        engine.Step(kDt, input);
        engine.BuildDrawList(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}

}  // namespace

BENCHMARK(BM_Floor);
BENCHMARK(BM_EngineStep);
BENCHMARK(BM_FloorFrame);
BENCHMARK(BM_EngineFrame);

int main(int argc, char** argv) {
    return sk::bench::RunWithRatios(argc, argv, {{"BM_EngineFrame", "BM_FloorFrame", 3}, {"BM_EngineStep", "BM_Floor", 0}});
}

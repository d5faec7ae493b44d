// One engine frame of a busy screen: 2,000 nodes (a tree four levels deep, each with an
// Image) and 500 running tweens, beside its floor: the same 500 eased interpolations and
// transform writes as a flat loop over plain structs. Prints the ratio; the goal is <= 3x.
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

void BM_EngineStep(benchmark::State& state) {
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("Bench");
    sk::Node* canvas = scene->root().CreateChild("Canvas");
    canvas->AddComponent<sk::Canvas>();
    std::vector<sk::Node*> all;
    Build(canvas, all);
    for (int i = 0; i < kTweens; ++i)
        (void)sk::MoveAnchoredTo(all[static_cast<size_t>(i * 4)], {100, 50}, 1e9f);
    sk::InputFrame input;
    engine.Step(kDt, input);
    for (auto _ : state) engine.Step(kDt, input);
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.counters["tweens"] = static_cast<double>(engine.tweens.activeCount());
}

}  // namespace

BENCHMARK(BM_Floor);
BENCHMARK(BM_EngineStep);

int main(int argc, char** argv) { return sk::bench::RunWithRatios(argc, argv, {{"BM_EngineStep", "BM_Floor", 3}}); }

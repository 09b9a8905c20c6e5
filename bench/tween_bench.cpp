// Tween system: one frame's advance of 10,000 running tweens (floats, node moves, sequences).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {
constexpr int kCount = 10000;
// The step is a constant, not measured time, so each iteration advances the tweens by the same
// 1/60 s however long it takes.
constexpr float kDt = 1.0f / 60.0f;
} // namespace

static void BM_AdvanceFloatTweens(benchmark::State& state) {
    World w;
    TweenManager& tm = TweenManager::Of(w);
    std::vector<float> values(kCount, 0.0f);
    // Sized once and never resized, because the tween callbacks keep raw pointers into its
    // elements.
    for (int i = 0; i < kCount; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        // Durations run from 0.5 s (i = 0) to 1.4999 s (i = 9999), so the turning points spread
        // over many frames. Endless yoyo loops keep the load from draining away during the run.
        tm.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + 0.0001f * static_cast<float>(i))
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) {
        tm.Advance(kDt);
        benchmark::DoNotOptimize(values.data());
    }
    // Read after the timed loop, so it reports how many tweens are still active at the end.
    state.counters["tweens"] = static_cast<double>(tm.ActiveCount());
}
BENCHMARK(BM_AdvanceFloatTweens)->Unit(benchmark::kMicrosecond);

static void BM_AdvanceNodeMoveTweens(benchmark::State& state) {
    World w;
    TweenManager& tm = TweenManager::Of(w);
    Node* root = w.CreateNode("root");
    for (int i = 0; i < kCount; ++i) {
        Node* n = w.CreateNode("n", root);
        tween::LocalMove(n, {1, 2, 0}, 0.5f + 0.0001f * static_cast<float>(i)).SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) tm.Advance(kDt);
    state.counters["tweens"] = static_cast<double>(tm.ActiveCount());
}
BENCHMARK(BM_AdvanceNodeMoveTweens)->Unit(benchmark::kMicrosecond);

static void BM_AdvanceSequences(benchmark::State& state) {
    // 1,000 looping sequences of 10 steps each: 10,000 tweens driven through sequences.
    World w;
    TweenManager& tm = TweenManager::Of(w);
    std::vector<float> values(kCount, 0.0f);
    for (int s = 0; s < kCount / 10; ++s) {
        Sequence seq = tm.NewSequence();
        for (int k = 0; k < 10; ++k) {
            // Each step gets its own float: s = 999, k = 9 gives index 9999, the last one.
            float* v = &values[static_cast<size_t>(s * 10 + k)];
            // Ten steps of 0.05 s make a 0.5 s pass, about 30 frames at kDt.
            seq.Append(tm.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.05f));
        }
        seq.SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) {
        tm.Advance(kDt);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_AdvanceSequences)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

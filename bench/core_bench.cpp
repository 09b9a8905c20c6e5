// Node tree: every world transform of a 2,000-node tree read after the root turned.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

using namespace engine;

// Each branch is 1 + 6 + 6 * 7 = 49 nodes, so the tree holds 41 * 49 + 1 = 2010 with the root.
// Building it stays outside the timed loop.
static void BM_WorldTransformsAfterRootRotation(benchmark::State& state) {
    World w;
    Node* root = w.CreateNode("root");
    // Parents enter this list before their children, so the reads below go down the tree from the
    // root.
    std::vector<Node*> all{root};
    // A maze-like shape: 41 branches of 49 nodes, three levels deep.
    for (int b = 0; b < 41; ++b) {
        Node* branch = w.CreateNode("b", root);
        branch->SetLocalPosition({static_cast<float>(b) * 0.1f, 0, 0});
        all.push_back(branch);
        for (int i = 0; i < 6; ++i) {
            Node* mid = w.CreateNode("m", branch);
            mid->SetLocalPosition({0, static_cast<float>(i) * 0.2f, 0});
            all.push_back(mid);
            for (int k = 0; k < 7; ++k) {
                Node* leaf = w.CreateNode("l", mid);
                leaf->SetLocalPosition({static_cast<float>(k) * 0.05f, 0, 0});
                all.push_back(leaf);
            }
        }
    }
    float angle = 0;
    for (auto _ : state) {
        angle += 1.0f;
        // The angle differs in each iteration, so every pass reads positions under a rotation not
        // used in the pass before.
        root->SetLocalEuler({0, 0, angle});
        Vec3 sum{0, 0, 0};
        for (Node* n : all) sum += n->Position();
        // Without a use of the sum the compiler could drop the reads being timed.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes"] = static_cast<double>(all.size());
}
BENCHMARK(BM_WorldTransformsAfterRootRotation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

// The physics limit, side by side: the same pile of balls in a square container, built with raw
// Box2D calls and through nodes and components, static and turning; medians per step, their
// ratio, heap allocations per step; then the full-count no-tunnelling check.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "../tests/physics/maze_scene.h"
#include "box2d_pile.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

#include "alloc_count.h"

namespace {

using namespace engine;
constexpr float kDt = 0.02f;
// At 0.02 s a step, 250 steps let the pile fall and settle for 5 simulated seconds; the 150
// measured ones cover 3 more.
constexpr int kSettle = 250;
constexpr int kMeasure = 150;

using pile::SideOf;
using pile::Spawns;

// Takes a copy because it sorts. The samples must not be empty; for an even count it gives the
// upper middle one, index 75 of 150.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The time is a median over the measured steps, the allocations a mean, so a single allocating
// step still shows.
struct Result {
    double ms;
    double allocs;
};

Result RunRaw(int n, bool turning) {
    b2World w({0, -9.81f});
    pile::BuildRaw(w, n, turning);
    for (int i = 0; i < kSettle; ++i) w.Step(kDt, 8, 3);
    std::vector<double> ms;
    // Reserved before the counter is read, so that storing the samples adds no allocations to the
    // result.
    ms.reserve(kMeasure);
    long long a0 = g_allocs;
    for (int i = 0; i < kMeasure; ++i) {
        auto s = std::chrono::steady_clock::now();
        w.Step(kDt, 8, 3);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
    }
    return {Median(ms), static_cast<double>(g_allocs - a0) / kMeasure};
}

// Turns the container at a constant rate, as the maze's controller does every physics step.
class Spin : public Component {
public:
    void PhysicsStep(float dt) override {
        // One radian per second, the speed BuildRaw gives its kinematic box: 0.02 s adds about
        // 1.146 degrees.
        angle_ += dt * kRad2Deg;
        GetNode()->SetLocalEuler({0, 0, angle_});
    }

private:
    float angle_ = 0;
};

// Rebuilds the BuildRaw scene from nodes and components, then settles and measures it as RunRaw
// does. With carried set the balls are children of the container instead of top-level nodes;
// escaped, if given, receives the number of balls outside at the end.
Result RunOurs(int n, bool turning, bool carried, int* escaped = nullptr) {
    World world;
    world.AddSystem<PhysicsWorld>()->Native().SetAllowSleeping(false);
    float half = 0.5f * SideOf(n);
    Node* box = world.CreateNode("box");
    if (turning) box->AddComponent<Spin>();
    const float t = 0.1f;
    // Takes full sizes, where SetAsBox in BuildRaw takes half extents. For n = 100 the side is 5
    // and half is 2.5, so the top wall is 5.2 by 0.1 centred at y = 2.55, its inner face at 2.5.
    auto wall = [&](Vec2 c, Vec2 size) {
        Node* w = world.CreateNode("wall", box);
        w->SetLocalPosition({c.x, c.y, 0});
        w->AddComponent<BoxCollider>(size);
    };
    wall({0, half + t / 2}, {2 * half + 2 * t, t});
    wall({0, -half - t / 2}, {2 * half + 2 * t, t});
    wall({half + t / 2, 0}, {t, 2 * half + 2 * t});
    wall({-half - t / 2, 0}, {t, 2 * half + 2 * t});
    std::vector<Node*> balls;
    for (auto& p : Spawns(n)) {
        // No frame has run yet and the container sits unrotated at the origin, so the same local
        // positions put the balls at the same world spots with either parent.
        Node* b = world.CreateNode("ball", carried ? box : nullptr);
        b->SetLocalPosition({p.x, p.y, 0});
        auto* rb = b->AddComponent<RigidBody>();
        rb->SetDetection(CollisionDetection::Continuous);
        auto* c = b->AddComponent<CircleCollider>(0.1f);
        c->SetFriction(0.3f);
        c->SetRestitution(0.2f);
        balls.push_back(b);
    }
    // Frames as long as the 0.02 s physics step, so that one frame here stands against one raw
    // Step call.
    for (int i = 0; i < kSettle; ++i) world.Frame(kDt);
    std::vector<double> ms;
    ms.reserve(kMeasure);
    long long a0 = g_allocs;
    for (int i = 0; i < kMeasure; ++i) {
        auto s = std::chrono::steady_clock::now();
        world.Frame(kDt);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
    }
    // Taken before the escape check, which therefore adds nothing to the allocation count.
    Result r{Median(ms), static_cast<double>(g_allocs - a0) / kMeasure};
    if (escaped) {
        *escaped = 0;
        for (auto* b : balls) {
            // Measured in the container's own frame, because by now it may have turned: 400 steps
            // make about 458 degrees. A ball counts as escaped once its centre passes the inner
            // face of a wall.
            Vec3 p = box->InverseTransformPoint(b->Position());
            if (std::fabs(p.x) > half || std::fabs(p.y) > half) ++*escaped;
        }
    }
    return r;
}

void PrintTable() {
    for (int n : {100, 300, 1000}) {
        for (bool turning : {false, true}) {
            Result raw = RunRaw(n, turning);
            Result ours = RunOurs(n, turning, false);
            std::printf("physics: n=%d mode=%s raw_ms=%.3f ours_ms=%.3f ratio=%.2f allocs_per_step=%.2f", n,
                        turning ? "turning" : "static", raw.ms, ours.ms, ours.ms / raw.ms, ours.allocs);
            // The line is printed in pieces: turning rows get the carried fields in the middle,
            // and the raw allocation count ends every row.
            if (turning) {
                // The game's case: balls parented to the turning container, carried by it.
                int escaped = 0;
                Result carried = RunOurs(n, true, true, &escaped);
                std::printf(" carried_ms=%.3f carried_ratio=%.2f carried_allocs_per_step=%.2f carried_escaped=%d",
                            carried.ms, carried.ms / raw.ms, carried.allocs, escaped);
            }
            std::printf(" raw_allocs_per_step=%.2f\n", raw.allocs);
            std::fflush(stdout);
        }
    }
}

// The no-tunnelling property at full count: 500 balls, thin walls, turned back and forth at up
// to 720 degrees per second for 60 simulated seconds.
void TunnelCheck() {
    World w;
    auto* pw = w.AddSystem<PhysicsWorld>();
    auto maze = maze_scene::Build(w, 500, 3.5f, 0.04f, 720);
    std::vector<double> ms;
    // 50 steps a second for 60 seconds, 3000 in all, with no settling phase left out of the
    // median.
    for (int i = 0; i < 50 * 60; ++i) {
        auto s = std::chrono::steady_clock::now();
        w.Frame(kDt);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
    }
    std::printf("physics: tunnel n=500 seconds=60 peak_deg_per_s=720 escaped=%d ms_per_step=%.3f continuous_steps=%lld/%lld\n",
                maze_scene::Escaped(maze), Median(ms), static_cast<long long>(pw->ContinuousSteps()),
                static_cast<long long>(pw->Steps()));
}

// The library's own time covers building and settling as well, so the figure for a single step is
// the counter.
void BM_OursCarriedTurning(benchmark::State& state) {
    for (auto _ : state) {
        Result r = RunOurs(static_cast<int>(state.range(0)), true, true);
        state.counters["ms_per_step"] = r.ms;
    }
}
// One iteration is already a full run of 400 steps.
BENCHMARK(BM_OursCarriedTurning)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Both reports run before the library reads its flags, so a benchmark filter does not skip
    // them.
    PrintTable();
    TunnelCheck();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

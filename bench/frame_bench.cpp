// One frame of the game on its heaviest scene: the boss level with N balls in play, whole frames
// at 60 Hz (game, physics and everything headless runs; drawing is measured by bench_render_bench),
// and the heap allocations a frame makes in steady play. One line per case:
//   frame: n=N motion=M ms_step_frame=X ms_other_frame=Y allocs_per_frame=A balls_built=B
// balls_built counts balls the pool had to build while measuring (copies from bars with no idle
// ball to reuse): those allocate, and are the level growing, not the frame.
// --only N:MOTION (300:rocking) runs one case, for a profiler. The _old cases run the step the
// game had before the lean one (ContinuousPolicy::WhenNeeded, every body sub-stepped), for the
// before/after figures.
// frame_parts: the same case inside Box2D, medians per step: the world's own solve (own_world_ms,
// its time-of-impact pass own_toi_ms, sub-steps own_substeps on average) and the maze frame's
// (frame_world_ms and its parts); continuous is the share of steps that ran Box2D's pass in any
// world, swept/caught_per_step the bodies the frame's own sweep checked and stopped.
// ms_step_frame is the median of frames that ran a physics step, ms_other_frame of those that did
// not (60 frames, 50 steps a second). Run it on one core: taskset -c 3 bench_frame_bench [--quick]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "boss_scene.h"
#include "engine/core/log.h"

#include "alloc_count.h"

namespace {
using namespace boss_scene;

int Clones(BossScene& scene) {
    auto* pool = scene.GetGame().gm().BallsPool;
    return static_cast<int>(pool->TakenCount() + pool->IdleCount());
}

struct Case {
    const char* name;
    FingerMotion motion;
    bool old = false;  // Box2D's time-of-impact pass whenever a ball could pass a wall, every body sub-stepped
};

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // --only N:MOTION runs one case (for a profiler).
    const char* only = argc > 2 && std::strcmp(argv[1], "--only") == 0 ? argv[2] : nullptr;
    const int steps = quick ? 40 : 150;
    const std::vector<int> counts = quick ? std::vector<int>{300} : std::vector<int>{300, 1000};
    const Case cases[] = {{"still", {}},
                          {"rocking", {FingerMotion::Rocking, 0}},
                          {"spin720", {FingerMotion::Spin, 720}},
                          {"rocking_old", {FingerMotion::Rocking, 0}, true},
                          {"spin720_old", {FingerMotion::Spin, 720}, true}};
    for (int n : counts)
        for (const Case& c : cases) {
            if (only && std::to_string(n) + ":" + c.name != only) continue;
            BossScene scene(c.motion, n, n > 300 ? 600 : kSettleSteps, c.old);
            std::vector<double> stepFrames, otherFrames;
            std::vector<BossScene::StepParts> parts;
            stepFrames.reserve(static_cast<size_t>(4 * steps));  // the bench's own vectors must not count
            otherFrames.reserve(static_cast<size_t>(4 * steps));
            parts.reserve(static_cast<size_t>(2 * steps));
            for (int i = 0; i < 50; ++i) scene.Step(nullptr, nullptr);
            const int made0 = Clones(scene);
            const long long a0 = g_allocs;
            const int64_t cont0 = scene.Physics().ContinuousSteps();
            const int64_t swept0 = scene.Physics().SweptBodies(), caught0 = scene.Physics().SweepCatches();
            scene.RecordParts(&parts);
            int frames = 0;
            for (int i = 0; i < steps; ++i) {
                const size_t before = stepFrames.size() + otherFrames.size();
                scene.Step(&stepFrames, &otherFrames);
                frames += static_cast<int>(stepFrames.size() + otherFrames.size() - before);
            }
            const double allocs = static_cast<double>(g_allocs - a0) / frames;
            const int made = Clones(scene) - made0;
            scene.RecordParts(nullptr);
            std::printf("frame: n=%d motion=%s ms_step_frame=%.2f ms_other_frame=%.2f allocs_per_frame=%.2f balls_built=%d\n",
                        n, c.name, Median(stepFrames), Median(otherFrames), allocs, made);
            // Where the step's time goes inside Box2D (medians of each part on its own).
            auto part = [&](double BossScene::StepParts::*m) {
                std::vector<double> v;
                for (const auto& p : parts) v.push_back(p.*m);
                return Median(v);
            };
            double subs = 0;
            for (const auto& p : parts) subs += static_cast<double>(p.ownSubSteps);
            std::printf(
                "frame_parts: n=%d motion=%s own_world_ms=%.2f own_toi_ms=%.2f own_substeps=%.2f frame_world_ms=%.2f "
                "frame_collide_ms=%.2f "
                "frame_solve_ms=%.2f frame_toi_ms=%.2f frame_broadphase_ms=%.2f continuous=%.2f swept_per_step=%.2f "
                "caught_per_step=%.2f\n",
                n, c.name, part(&BossScene::StepParts::ownMs), part(&BossScene::StepParts::ownToiMs),
                parts.empty() ? 0.0 : subs / static_cast<double>(parts.size()), part(&BossScene::StepParts::frameMs),
                part(&BossScene::StepParts::collideMs), part(&BossScene::StepParts::solveMs),
                part(&BossScene::StepParts::toiMs), part(&BossScene::StepParts::broadphaseMs),
                static_cast<double>(scene.Physics().ContinuousSteps() - cont0) / steps,
                static_cast<double>(scene.Physics().SweptBodies() - swept0) / steps,
                static_cast<double>(scene.Physics().SweepCatches() - caught0) / steps);
            std::fflush(stdout);
        }
    return 0;
}

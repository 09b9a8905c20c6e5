// The whole game against the physics it stands on: one physics step of a boss level with 300
// balls in play (the real Main stage, balls, volumes, caps, camera follow, tweens, screens; whole
// frames at 60 Hz) next to the raw Box2D pile of the same count as bench_physics_bench builds it,
// and how fast the autoplay bot gets through the shipped levels (simulated seconds per wall
// second). Run it on one core: taskset -c 3 bench_game_bench.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/engine_setup.h"
#include "app/stages.h"
#include "boss_scene.h"
#include "box2d_pile.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_components.h"
#include "engine/storage/storage.h"
#include "game/balls/ball.h"
#include "game/base/game_storage.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"

namespace {

using namespace boss_scene;
constexpr int kBalls = 300;
constexpr float kDt = 0.02f;
constexpr int kMeasureSteps = 150;

// Bodies, fixtures and contacts (touching / all) of a Box2D world, for telling scenes apart.
std::string Census(b2World& w) {
    int fixtures = 0, touching = 0;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    for (b2Contact* c = w.GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
    char buf[160];
    std::snprintf(buf, sizeof buf, "bodies=%d fixtures=%d contacts=%d/%d", w.GetBodyCount(), fixtures, touching,
                  w.GetContactCount());
    return buf;
}

// ---- The raw Box2D anchor: bench_physics_bench's pile (bench/box2d_pile.h), 8/3 iterations,
// settled for 250 steps.
class RawPile {
public:
    RawPile(int n, bool turning) : w_({0, -9.81f}) {
        pile::BuildRaw(w_, n, turning);
        for (int i = 0; i < kSettleSteps; ++i) w_.Step(kDt, 8, 3);
    }
    double Step() {
        auto s = Clock::now();
        w_.Step(kDt, 8, 3);
        return MsSince(s);
    }
    b2World& World() { return w_; }

private:
    b2World w_;
};

void PrintTables() {
    for (bool rocking : {false, true}) {
        RawPile pile(kBalls, rocking);
        std::string rawCensus = Census(pile.World());
        BossScene scene(rocking ? FingerMotion{FingerMotion::Rocking} : FingerMotion{}, kBalls);
        std::string ourCensus;
        for (int i = 0; i < scene.Physics().NativeCount(); ++i)
            ourCensus += (i ? " + frame " : "") + Census(scene.Physics().Native(i));
        int ballsBefore = BallsInPlay(scene.GameWorld());
        int64_t cont0 = scene.Physics().ContinuousSteps();
        double turned0 = scene.Turned();
        scene.Box2dMs().clear();
        // Interleaved, so a busy machine slows both sides alike.
        std::vector<double> stepFrames, otherFrames, rawMs;
        for (int i = 0; i < kMeasureSteps; ++i) {
            rawMs.push_back(pile.Step());
            scene.Step(&stepFrames, &otherFrames);
        }
        double raw = Median(rawMs);
        double framesPerStep = static_cast<double>(stepFrames.size() + otherFrames.size()) / kMeasureSteps;
        // A step's frame plus its share of the frames between steps (60 Hz frames, 50 Hz steps).
        double ours = Median(stepFrames) + Median(otherFrames) * (framesPerStep - 1);
        double mean = 0;
        for (double v : stepFrames) mean += v;
        for (double v : otherFrames) mean += v;
        mean /= kMeasureSteps;
        // Box2D's share of our step: what the game and the layer add on top of the engine.
        double box2d = Median(scene.Box2dMs());
        std::printf("game: boss n=%d mode=%s ours_ms=%.3f ours_mean_ms=%.3f raw_ms=%.3f ratio=%.2f raw_mode=%s "
                    "box2d_in_ours_ms=%.3f over_box2d=%.2f "
                    "balls=%d->%d in_maze=%d maze_deg_per_s=%.0f continuous_steps=%.2f camera_drop=%.2f\n",
                    kBalls, rocking ? "rocking" : "still", ours, mean, raw, ours / raw, rocking ? "turning" : "static",
                    box2d, ours / box2d,
                    ballsBefore, BallsInPlay(scene.GameWorld()), scene.InMaze(),
                    (scene.Turned() - turned0) / (kMeasureSteps * kDt),
                    static_cast<double>(scene.Physics().ContinuousSteps() - cont0) / kMeasureSteps,
                    scene.CameraDrop());
        std::printf("game: boss box2d census mode=%s ours %s raw %s\n", rocking ? "rocking" : "still", ourCensus.c_str(),
                    rawCensus.c_str());
        std::fflush(stdout);
    }
}

// The bot through levels 1 to 33 of a fresh save: the five start levels, the regular list's
// first periods and three boss levels, each line with its own speed: simulated seconds (from the
// level's build to its end) per wall second. One core: run under taskset.
void PrintAutoplay() {
    constexpr int kLevels = 33;
    Game g(1);
    app::BotSettings bot;
    std::vector<double> speeds;
    double simAll = 0, wallAll = 0;
    for (int i = 0; i < kLevels; ++i) {
        auto t0 = Clock::now();
        double sim0 = g.world.GetTime().time;
        if (i > 0) g.gm().NextLevel();
        if (!app::WaitForLevelReady(g.world, bot)) {
            std::printf("game: autoplay stopped: no playable level %d\n", i + 1);
            break;
        }
        app::LevelRun r = app::PlayCurrentLevel(g.world, bot);
        double sim = g.world.GetTime().time - sim0;
        double wall = MsSince(t0) / 1000.0;
        speeds.push_back(sim / wall);
        simAll += sim;
        wallAll += wall;
        std::printf("game: autoplay level=%d template=%s boss=%d result=%s sim_s=%.2f wall_ms=%.1f sim_per_wall=%.0f\n",
                    r.level, r.templateName.c_str(), r.boss ? 1 : 0, r.result.c_str(), sim, wall * 1000, sim / wall);
    }
    if (speeds.empty()) return;
    std::printf("game: autoplay levels=%zu sim_per_wall_median=%.0f min=%.0f max=%.0f overall=%.0f sim_s=%.1f wall_s=%.2f\n",
                speeds.size(), Median(speeds), *std::min_element(speeds.begin(), speeds.end()),
                *std::max_element(speeds.begin(), speeds.end()), simAll / wallAll, simAll, wallAll);
    std::fflush(stdout);
}

// One physics step of the boss scene per iteration, for profiling (perf record ... 
// --benchmark_filter=BM_BossStep).
void BM_BossStep(benchmark::State& state) {
    // One scene for all of the library's trial runs of a mode, so a profile shows play, not
    // boot; one game at a time (its singletons are process-wide).
    static std::unique_ptr<BossScene> scene;
    static int mode = -1;
    if (mode != state.range(0)) {
        scene.reset();
        scene = std::make_unique<BossScene>(state.range(0) != 0 ? FingerMotion{FingerMotion::Rocking} : FingerMotion{}, kBalls);
        mode = static_cast<int>(state.range(0));
    }
    for (auto _ : state) scene->Step(nullptr, nullptr);
    state.counters["balls"] = BallsInPlay(scene->GameWorld());
}
BENCHMARK(BM_BossStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    // --no-tables: the registered benchmarks only (profiling); --tables-only: the tables only.
    bool tables = true, benchmarks = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-tables") tables = false;
        else if (a == "--tables-only") benchmarks = false;
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (tables) {
        PrintTables();
        PrintAutoplay();
    }
    if (benchmarks) benchmark::RunSpecifiedBenchmarks();
    return 0;
}

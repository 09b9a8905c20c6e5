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
#include "box2d_pile.h"
#include "app/engine_setup.h"
#include "app/stages.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_components.h"
#include "engine/storage/storage.h"
#include "game/balls/ball.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_storage.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBalls = 300;
constexpr float kDt = 0.02f;
constexpr int kSettleSteps = 250;
constexpr int kMeasureSteps = 150;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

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

// ---- The game, booted headless from the loading stage as the runner does it.
class Game {
public:
    explicit Game(int startLevel, uint32_t seed = 1) {
        std::string dir = (std::filesystem::temp_directory_path() / "ballmaze-game-bench").string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        storage.Open(dir + "/progress.db");
        storage.Keys().SetInt("current_level", startLevel);
        GameStorage::Install(&storage);
        PublisherKit::Install(std::make_unique<ScriptedPublisherKit>());
        engine::Random::Shared().Seed(seed);
        app::EngineSetup setup;
        setup.headless = true;
        app::AddEngineSystems(world, setup);
        app::RegisterStages(world);
        world.LoadStageNow("Loading");
        world.RunFrames(3);
    }
    ~Game() {
        PublisherKit::Install(nullptr);
        GameStorage::Install(nullptr);
    }
    GameManager& gm() { return *GameManager::instance(); }
    Level* level() { return LevelManager::instance()->CurrentLevel; }

    engine::Storage storage;
    engine::World world;
};

int BallsInPlay() {
    GameManager* gm = GameManager::instance();
    return gm && gm->BallsPool ? static_cast<int>(gm->BallsPool->TakenCount()) : 0;
}

// Boss level (11 on a fresh save), play started with a tap, the maze filled to 300 balls taken
// from the ball pool (so every ball is counted, followed by the camera and capped as in play).
// `rocking`: the finger, held 4 units from the pivot, rocks the maze at about 1 rad/s as the bot
// does (2 s each way); otherwise the maze stands still and the pile rests in it.
class BossScene {
public:
    explicit BossScene(bool rocking) : g_(11), rocking_(rocking) {
        finger_ = g_.world.GetSystem<engine::Finger>();
        physics_ = g_.world.GetSystem<engine::PhysicsWorld>();
        app::BotSettings bot;
        if (!app::WaitForLevelReady(g_.world, bot) || !LevelManager::instance()->isBossLevel) {
            std::fprintf(stderr, "game bench: level 11 is not a boss level on the main screen\n");
            std::exit(1);
        }
        engine::Vec2 screen = engine::Camera::ScreenSize();
        engine::Vec2 tap{screen.x * 0.5f, screen.y * 0.4f};
        finger_->PointerDown(tap);
        g_.world.RunFrames(1);
        finger_->PointerUp(tap);
        g_.world.RunFrames(3);
        if (!g_.gm().GameStarted) g_.gm().StartPlay();

        LevelLayout* layout = g_.level()->GetNode()->GetComponent<LevelLayout>();
        maze_ = layout->maze;
        const float radius = layout->source->maze.spaceRadius;
        engine::Vec3 pivot = maze_->Position();
        // A hexagonal lattice over the inside of the maze, clear of its walls, filled from the
        // bottom; what does not fit waits in a column above the top gap and pours in.
        std::vector<engine::Vec3> spots;
        const float pitch = 0.205f;
        for (int row = -20; row <= 20; ++row)
            for (int col = -20; col <= 20; ++col) {
                float x = (static_cast<float>(col) + (row % 2 ? 0.5f : 0.0f)) * pitch;
                float y = static_cast<float>(row) * pitch * 0.866f;
                float d = std::sqrt(x * x + y * y);
                if (d > radius - 0.55f) continue;
                if (d > 0.8f && d < 1.2f) continue;  // the inner ring
                spots.push_back(pivot + engine::Vec3(x, y, 0));
            }
        std::sort(spots.begin(), spots.end(), [](const engine::Vec3& a, const engine::Vec3& b) { return a.y < b.y; });
        int need = kBalls - BallsInPlay();
        for (int i = 0; i < need; ++i) {
            engine::Vec3 p = i < static_cast<int>(spots.size())
                                 ? spots[static_cast<size_t>(i)]
                                 : pivot + engine::Vec3(0.21f * static_cast<float>(i % 7 - 3),
                                                        radius + 0.3f + 0.21f * static_cast<float>(i / 7), 0);
            g_.gm().BallsPool->Take(p, engine::Identity(), g_.level()->BallsIn);
        }
        cam_ = engine::Camera::Main(g_.world);
        camY0_ = g_.gm().MainCam->Position().y;
        while (physics_->Steps() < kSettleSteps) Frame();
    }
    ~BossScene() {
        if (down_) finger_->PointerUp(finger_->ScreenPosition());
    }

    // Frames at 60 Hz up to and including the next one with a physics step; the time of each.
    void Step(std::vector<double>* stepFrames, std::vector<double>* otherFrames) {
        while (true) {
            int64_t before = physics_->Steps();
            engine::Quat q = maze_->Rotation();
            auto s = Clock::now();
            Frame();
            double ms = MsSince(s);
            turned_ += engine::AngleBetween(q, maze_->Rotation());
            bool stepped = physics_->Steps() > before;
            if (auto* out = stepped ? stepFrames : otherFrames) out->push_back(ms);
            if (stepped) {
                box2dMs_.push_back(physics_->Native().GetProfile().step);
                return;
            }
        }
    }

    engine::PhysicsWorld& Physics() { return *physics_; }
    // Box2D's own time inside the steps so far (its profile), ms per step.
    std::vector<double>& Box2dMs() { return box2dMs_; }
    double Turned() const { return turned_; }
    float CameraDrop() { return camY0_ - g_.gm().MainCam->Position().y; }
    int InMaze() {
        int n = 0;
        for (engine::Node* b : g_.gm().BallsPool->Taken())
            if (Ball* ball = b->GetComponent<Ball>()) n += ball->inMaze;
        return n;
    }

private:
    engine::Vec2 ScreenOf(const engine::Vec3& p) {
        engine::Vec3 s = cam_->View().WorldToScreen(p);
        return {s.x, s.y};
    }
    void Frame() {
        if (rocking_) {
            engine::Vec2 c = ScreenOf(maze_->Position());
            float px = glm::length(ScreenOf(maze_->Position() + engine::Vec3(4, 0, 0)) - c);
            legLeft_ -= 1.0 / 60;
            if (legLeft_ <= 0) {
                dir_ = -dir_;
                legLeft_ = 2.0;
            }
            if (down_ && finger_->CapturedByUi()) {
                // Pressed on a control: lift and press again further round, as the bot does.
                finger_->PointerUp(finger_->ScreenPosition());
                down_ = false;
                phase_ += 75;
            } else {
                if (down_) phase_ += dir_ * kRad2DegPerSecond / 60.0f;
                float a = phase_ * engine::kDeg2Rad;
                engine::Vec2 at = c + px * engine::Vec2(std::sin(a), std::cos(a));
                if (!down_) finger_->PointerDown(at);
                else finger_->PointerMove(at);
                down_ = true;
            }
        }
        g_.world.Frame(1.0f / 60.0f);
    }

    static constexpr float kRad2DegPerSecond = 57.2958f;
    Game g_;
    bool rocking_;
    engine::Finger* finger_ = nullptr;
    engine::PhysicsWorld* physics_ = nullptr;
    engine::Node* maze_ = nullptr;
    engine::Camera* cam_ = nullptr;
    float camY0_ = 0;
    float phase_ = 180;  // finger angle about the pivot, clockwise from screen up
    double legLeft_ = 1.0;
    float dir_ = 1;
    bool down_ = false;
    double turned_ = 0;
    std::vector<double> box2dMs_;
};

void PrintTables() {
    for (bool rocking : {false, true}) {
        RawPile pile(kBalls, rocking);
        std::string rawCensus = Census(pile.World());
        BossScene scene(rocking);
        std::string ourCensus = Census(scene.Physics().Native());
        int ballsBefore = BallsInPlay();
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
                    ballsBefore, BallsInPlay(), scene.InMaze(), (scene.Turned() - turned0) / (kMeasureSteps * kDt),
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
        scene = std::make_unique<BossScene>(state.range(0) != 0);
        mode = static_cast<int>(state.range(0));
    }
    for (auto _ : state) scene->Step(nullptr, nullptr);
    state.counters["balls"] = BallsInPlay();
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

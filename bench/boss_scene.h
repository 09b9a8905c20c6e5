// A boss level of the real game, booted headless as the runner does it and filled with balls,
// for the benchmarks that measure the game on its heaviest scene (bench_game_bench,
// bench_spin_bench). One scene at a time: the game's singletons are process-wide.
#pragma once
#include <box2d/box2d.h>
#include <unistd.h>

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
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"

namespace boss_scene {

using Clock = std::chrono::steady_clock;
constexpr int kSettleSteps = 250;
constexpr const char* kBenchBoss = "boss_01";  // the scene of every figure in docs/physics.md

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- The game, booted headless from the loading stage as the runner does it.
class Game {
public:
    explicit Game(int startLevel, uint32_t seed = 1) {
        // One directory per process: two benchmarks may run side by side.
        std::string dir = (std::filesystem::temp_directory_path() / ("ballmaze-game-bench-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        storage.Open(dir + "/progress.db");
        storage.Keys().SetInt("current_level", startLevel);
        GameStorage::Install(world, &storage);
        PublisherKit::Install(std::make_unique<ScriptedPublisherKit>());
        world.GetRandom().Seed(seed);
        app::EngineSetup setup;
        setup.headless = true;
        app::AddEngineSystems(world, setup);
        app::RegisterStages(world);
        world.LoadStageNow("Loading");
        world.RunFrames(3);
    }
    GameManager& gm() { return *GameManager::instance(world); }
    Level* level() { return LevelManager::instance(world)->CurrentLevel; }

    engine::Storage storage;
    engine::World world;
};

inline int BallsInPlay(engine::World& world) {
    GameManager* gm = GameManager::instance(world);
    return gm && gm->BallsPool ? static_cast<int>(gm->BallsPool->TakenCount()) : 0;
}

// How the finger moves in a boss scene: not at all, rocking at about 1 rad/s as the bot does (2 s
// each way), or spinning one way at a given speed.
struct FingerMotion {
    enum Kind { Still, Rocking, Spin } kind = Still;
    float degPerSecond = 0;  // Spin
};

// Boss level (11 on a fresh save), play started with a tap, the maze filled to `balls` balls taken
// from the ball pool (so every ball is counted, followed by the camera and capped as in play),
// settled with the maze still for `settleSteps` physics steps; from then on the finger, held 4
// units from the pivot, moves as `motion` says.
class BossScene {
public:
    // oldStep: the step the game had before the lean one (Box2D's time-of-impact pass whenever a
    // ball could pass a wall, every body sub-stepped), from the start, for before/after figures.
    explicit BossScene(FingerMotion motion, int balls = 300, int settleSteps = kSettleSteps, bool oldStep = false)
        : g_(11), motion_(motion) {
        finger_ = g_.world.GetSystem<engine::Finger>();
        physics_ = g_.world.GetSystem<engine::PhysicsWorld>();
        if (oldStep) {
            physics_->SetContinuousPolicy(engine::ContinuousPolicy::WhenNeeded);
            physics_->SetSubStepNearWallsOnly(false);
        }
        app::BotSettings bot;
        if (!app::WaitForLevelReady(g_.world, bot) || !LevelManager::instance(g_.world)->isBossLevel) {
            std::fprintf(stderr, "game bench: level 11 is not a boss level on the main screen\n");
            std::exit(1);
        }
        // Always the same boss, whatever the list's order: the figures compare across changes to
        // the level set.
        if (!PinBoss(kBenchBoss) || !app::WaitForLevelReady(g_.world, bot) ||
            g_.level()->GetNode()->GetComponent<LevelLayout>()->source->name != kBenchBoss) {
            std::fprintf(stderr, "game bench: no boss level %s\n", kBenchBoss);
            std::exit(1);
        }
        engine::Vec2 screen = engine::Camera::ScreenSize(g_.world);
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
                if (TouchesWall(engine::Vec2(pivot) + engine::Vec2(x, y))) continue;
                spots.push_back(pivot + engine::Vec3(x, y, 0));
            }
        std::sort(spots.begin(), spots.end(), [](const engine::Vec3& a, const engine::Vec3& b) { return a.y < b.y; });
        int need = balls - BallsInPlay(g_.world);
        for (int i = 0; i < need; ++i) {
            engine::Vec3 p = i < static_cast<int>(spots.size())
                                 ? spots[static_cast<size_t>(i)]
                                 : pivot + engine::Vec3(0.21f * static_cast<float>(i % 7 - 3),
                                                        radius + 0.3f + 0.21f * static_cast<float>(i / 7), 0);
            g_.gm().BallsPool->Take(p, engine::Identity(), g_.level()->BallsIn);
        }
        box2dMs_.reserve(8192);  // benchmarks count allocations per frame
        cam_ = engine::Camera::Main(g_.world);
        camY0_ = g_.gm().MainCam->Position().y;
        const FingerMotion keep = motion_;
        motion_ = {};
        while (physics_->Steps() < settleSteps) Frame();
        motion_ = keep;
    }
    // A ball (radius 0.1) at p would overlap a solid wall.
    bool TouchesWall(engine::Vec2 p) const {
        for (engine::Vec2 d : {engine::Vec2(0, 0), engine::Vec2(0.1f, 0), engine::Vec2(-0.1f, 0), engine::Vec2(0, 0.1f),
                               engine::Vec2(0, -0.1f), engine::Vec2(0.07f, 0.07f), engine::Vec2(-0.07f, 0.07f),
                               engine::Vec2(0.07f, -0.07f), engine::Vec2(-0.07f, -0.07f)})
            if (physics_->OverlapPoint(p + d)) return true;
        return false;
    }
    bool PinBoss(const char* name) {
        LevelManager* lm = LevelManager::instance(g_.world);
        for (const LevelTemplate* t : LevelLibrary::Get(g_.world).List("BossLevelTemplates"))
            if (t->name == name) {
                if (g_.level()->GetNode()->GetComponent<LevelLayout>()->source == t) return true;
                lm->BossLevelTemplates = {t};
                g_.gm().GoToLevel(11);
                g_.gm().Reset();
                return true;
            }
        return false;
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
                double box2d = 0;  // the world's own Box2D world and the maze frame's
                for (int i = 0; i < physics_->NativeCount(); ++i) box2d += physics_->Native(i).GetProfile().step;
                box2dMs_.push_back(box2d);
                if (parts_) {
                    // Box2D's profile holds the last sub-step only: the frames never sub-step
                    // with the maze's walls still in them.
                    const b2Profile& own = physics_->Native(0).GetProfile();
                    StepParts p;
                    p.ownMs = own.step;
                    // (Box2D leaves the pass's last time in its profile when the pass is off.)
                    p.ownToiMs = physics_->Native(0).GetContinuousPhysics() ? own.solveTOI : 0;
                    p.ownSubSteps = physics_->LastSubSteps();
                    for (int i = 1; i < physics_->NativeCount(); ++i) {
                        const b2Profile& f = physics_->Native(i).GetProfile();
                        if (physics_->Native(i).GetContinuousPhysics()) p.toiMs += f.solveTOI;
                        p.frameMs += f.step;
                        p.collideMs += f.collide;
                        p.solveMs += f.solve;
                        p.broadphaseMs += f.broadphase;
                    }
                    parts_->push_back(p);
                }
                return;
            }
        }
    }

    // Where a step's time goes inside Box2D: the world's own solve and the frames' (their parts).
    struct StepParts {
        double ownMs = 0, ownToiMs = 0, frameMs = 0, collideMs = 0, solveMs = 0, toiMs = 0, broadphaseMs = 0;
        int ownSubSteps = 1;
    };
    void RecordParts(std::vector<StepParts>* out) { parts_ = out; }

    engine::PhysicsWorld& Physics() { return *physics_; }
    engine::World& GameWorld() { return g_.world; }
    engine::Node* Maze() { return maze_; }
    Game& GetGame() { return g_; }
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
        if (motion_.kind != FingerMotion::Still) {
            engine::Vec2 c = ScreenOf(maze_->Position());
            float px = glm::length(ScreenOf(maze_->Position() + engine::Vec3(4, 0, 0)) - c);
            legLeft_ -= 1.0 / 60;
            if (legLeft_ <= 0 && motion_.kind == FingerMotion::Rocking) {
                dir_ = -dir_;
                legLeft_ = 2.0;
            }
            const float speed = motion_.kind == FingerMotion::Spin ? motion_.degPerSecond : kRad2DegPerSecond;
            if (down_ && finger_->CapturedByUi()) {
                // Pressed on a control: lift and press again further round, as the bot does.
                finger_->PointerUp(finger_->ScreenPosition());
                down_ = false;
                phase_ += 75;
            } else {
                if (down_) phase_ += dir_ * speed / 60.0f;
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
    FingerMotion motion_;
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
    std::vector<StepParts>* parts_ = nullptr;
};

} // namespace boss_scene

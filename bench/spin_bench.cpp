// A fast spin on the real boss level: N balls in the maze, the finger turning one way at a
// speed, ms per physics step next to the same scene with the maze still, and balls through the
// walls. One line per case:
//   spin: n=N deg_s=D lean=L ms_step=X still_ms=Y ratio=X/Y escapes=E maze_deg_s=M continuous=C
// deg_s is the finger's speed about the pivot; maze_deg_s how fast the maze turned (the
// controller's damping lags it); escapes counts, after every step, ball centres that crossed a
// wall outline in the maze's own frame; continuous is the share of steps that ran Box2D's
// time-of-impact pass; substeps the world's own solve's sub-steps a step, bodies_substepped the
// awake bodies they stepped (a step, on average) and bodies_substepped_near_walls those of them
// with a moving wall near them (a contact). Run it on one core: taskset -c 3 bench_spin_bench [--quick]
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/play_checks.h"
#include "boss_scene.h"
#include "engine/core/log.h"
#include "game/level/level_template.h"

namespace {
using namespace boss_scene;

constexpr int kWarmSteps = 50;

// Ball centres crossing the maze's walls, followed step by step in the maze's frame.
class EscapeCount {
public:
    explicit EscapeCount(BossScene& scene) : scene_(scene) {
        auto* layout = scene.GetGame().level()->GetNode()->GetComponent<LevelLayout>();
        std::vector<std::vector<engine::Vec2>> outlines;
        for (const WallShape& w : layout->source->maze.walls) {
            outlines.push_back(WallOutline(w));
            for (engine::Vec2 p : outlines.back()) reach_ = std::max(reach_, glm::length(p));
        }
        walls_.Build(outlines);
    }
    void AfterStep() {
        engine::Node* maze = scene_.Maze();
        for (engine::Node* n : scene_.GetGame().gm().BallsPool->Taken()) {
            engine::Vec3 l = maze->InverseTransformPoint(n->Position());
            engine::Vec2 p{l.x, l.y};
            auto [it, fresh] = last_.try_emplace(n, p);
            const bool inside = glm::length(p) <= reach_ + 0.5f || glm::length(it->second) <= reach_ + 0.5f;
            if (!fresh && inside && glm::length(p - it->second) < 1.0f && walls_.Crosses(it->second, p)) {
                ++escapes_;
                if (std::getenv("SPIN_ESCAPES"))
                    std::fprintf(stderr, "escape: (%.2f,%.2f) -> (%.2f,%.2f)\n", it->second.x, it->second.y, p.x, p.y);
            }
            it->second = p;
        }
    }
    int Escapes() const { return escapes_; }

private:
    BossScene& scene_;
    app::WallGrid walls_;
    std::unordered_map<engine::Node*, engine::Vec2> last_;
    int escapes_ = 0;
    float reach_ = 0;
};

struct Measured {
    double msStep = 0;
    int escapes = 0;
    double mazeDegPerSecond = 0;
    double continuous = 0;
    double subSteps = 0;        // the world's own solve, a step on average
    double subStepped = 0;      // bodies stepped in sub-steps, a step on average
    double subSteppedNear = 0;  // those of them near a moving wall
};

// Physics steps of the scene: the whole frame that ran each (the game's step as the player's
// machine pays for it), their median.
Measured Measure(BossScene& scene, int steps) {
    EscapeCount escapes(scene);
    std::vector<double> stepFrames, otherFrames;
    for (int i = 0; i < kWarmSteps; ++i) {
        scene.Step(nullptr, nullptr);
        escapes.AfterStep();
    }
    const int64_t cont0 = scene.Physics().ContinuousSteps();
    const int64_t sub0 = scene.Physics().SubSteppedBodies(), near0 = scene.Physics().SubSteppedNearWalls();
    double subSteps = 0;
    const double turned0 = scene.Turned();
    for (int i = 0; i < steps; ++i) {
        scene.Step(&stepFrames, &otherFrames);
        escapes.AfterStep();
        subSteps += scene.Physics().LastSubSteps();
    }
    Measured m;
    m.subSteps = subSteps / steps;
    m.subStepped = static_cast<double>(scene.Physics().SubSteppedBodies() - sub0) / steps;
    m.subSteppedNear = static_cast<double>(scene.Physics().SubSteppedNearWalls() - near0) / steps;
    m.msStep = Median(stepFrames);
    m.escapes = escapes.Escapes();  // the warm-up's escapes count too
    m.mazeDegPerSecond = (scene.Turned() - turned0) / (steps * 0.02);
    m.continuous = static_cast<double>(scene.Physics().ContinuousSteps() - cont0) / steps;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int steps = quick ? 40 : 150;
    const std::vector<int> counts = quick ? std::vector<int>{300} : std::vector<int>{300, 1000};
    const std::vector<float> speeds = {0, 180, 360, 720, 1440};
    for (int n : counts) {
        const int settle = n > 300 ? 600 : kSettleSteps;
        // lean=0: the step the game had before the lean one (Box2D's time-of-impact pass whenever a
        // ball could pass a wall, every body sub-stepped); lean=1: the game's own (the frame's own
        // sweep of fast bodies, sub-steps only near moving walls). Each against its own still maze.
        double stills[2] = {0, 0};
        for (int lean = 0; lean < 2; ++lean) {
            BossScene scene(FingerMotion{}, n, settle, lean == 0);
            stills[lean] = Measure(scene, steps).msStep;
        }
        for (int lean = 0; lean < 2; ++lean)
            for (float speed : speeds) {
                if (!lean && speed < 720) continue;
                const double still = stills[lean];
                BossScene scene(speed == 0 ? FingerMotion{} : FingerMotion{FingerMotion::Spin, speed}, n, settle, lean == 0);
                const Measured m = Measure(scene, steps);
                std::printf(
                    "spin: n=%d deg_s=%.0f lean=%d ms_step=%.2f still_ms=%.2f ratio=%.2f escapes=%d maze_deg_s=%.0f "
                    "continuous=%.2f substeps=%.2f bodies_substepped=%.1f bodies_substepped_near_walls=%.1f\n",
                    n, speed, lean, m.msStep, still, m.msStep / still, m.escapes, m.mazeDegPerSecond, m.continuous,
                    m.subSteps, m.subStepped, m.subSteppedNear);
                std::fflush(stdout);
            }
    }
    return 0;
}

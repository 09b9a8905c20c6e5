// ?bench=still|rocking: one physics step of the boss level with 300 balls, measured in the
// page the way bench_game_bench measures it natively (a step's frame plus its share of the
// frames between steps, medians), printed as one console line.
#include <string>
#include <vector>

#include "../../bench/boss_scene.h"

int RunBossBench(const std::string& mode) {
    using namespace boss_scene;
    constexpr int kBalls = 300, kMeasureSteps = 300;
    const bool rocking = mode == "rocking";
    BossScene scene(rocking ? FingerMotion{FingerMotion::Rocking} : FingerMotion{}, kBalls);
    std::vector<double> stepFrames, otherFrames;
    for (int i = 0; i < kMeasureSteps; ++i) scene.Step(&stepFrames, &otherFrames);
    const double framesPerStep = static_cast<double>(stepFrames.size() + otherFrames.size()) / kMeasureSteps;
    const double ours = Median(stepFrames) + Median(otherFrames) * (framesPerStep - 1);
    std::printf("bench: boss n=%d mode=%s ours_ms=%.3f balls=%d in_maze=%d\n", kBalls, rocking ? "rocking" : "still",
                ours, BallsInPlay(), scene.InMaze());
    std::fflush(stdout);
    return 0;
}

// ?bench=still|rocking: one physics step of the boss level with 300 balls, measured in the
// page the way bench_game_bench measures it natively (a step's frame plus its share of the
// frames between steps, medians), printed as one console line.
#include <string>
#include <vector>

#include "../../bench/boss_scene.h"

int RunBossBench(const std::string& mode) {
    using namespace boss_scene;
    constexpr int kBalls = 300, kMeasureSteps = 150;  // as bench_game_bench
    const bool rocking = mode == "rocking";
    BossScene scene(rocking ? FingerMotion{FingerMotion::Rocking} : FingerMotion{}, kBalls);
    std::vector<double> stepFrames, otherFrames;
    // The browser's clock is coarse (0.1 ms): the mean comes from the whole run's time.
    const auto t0 = Clock::now();
    for (int i = 0; i < kMeasureSteps; ++i) scene.Step(&stepFrames, &otherFrames);
    const double mean = MsSince(t0) / kMeasureSteps;
    const double framesPerStep = static_cast<double>(stepFrames.size() + otherFrames.size()) / kMeasureSteps;
    const double ours = Median(stepFrames) + Median(otherFrames) * (framesPerStep - 1);
    std::printf("bench: boss n=%d mode=%s ours_ms=%.3f ours_mean_ms=%.3f balls=%d in_maze=%d\n", kBalls,
                rocking ? "rocking" : "still", ours, mean, BallsInPlay(scene.GameWorld()), scene.InMaze());
    std::fflush(stdout);
    return 0;
}

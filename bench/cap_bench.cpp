// The ball cap: a template the loader accepts whose bars make more balls than a level may hold
// (bench/cap_levels/cap_01.json: 8 balls over stacked x21, x3 and x21 bars could make 10,584; 1,200 are
// ever alive at once), played to its end by each bot style, as a regular level (1) and as a boss
// level (11). Whole headless frames (game and physics, no drawing). Figures over the busy frames,
// those with at least half the level's most balls in play: median, 90th percentile, and the
// slowest frame of the whole level. One line per case:
//   cap: level=L bot=B checks=0|1 ms_frame=X ms_frame_p90=Y ms_frame_max=Z busy_frames=F
//        max_in_play=M result=R sim_s=S wall_ms=W
// checks=1 also runs the play checks (the autoplay's rule watcher) as --autoplay does; the frame
// budget is for checks=0. Run it on one core: taskset -c 3 bench_cap_bench [--quick]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/engine_setup.h"
#include "app/play_checks.h"
#include "app/stages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/storage.h"
#include "game/balls/ball.h"
#include "game/base/game_storage.h"
#include "game/flow/game_manager.h"
#include "game/level/level_loader.h"
#include "game/level/level_template.h"
#include "game/publisher/publisher_kit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Pct(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

int InPlay(engine::World& world) {
    GameManager* gm = GameManager::instance(world);
    return gm && gm->BallsPool ? static_cast<int>(gm->BallsPool->TakenCount()) : 0;
}

void Run(app::BotStyle style, bool checks, int levelNumber) {
    std::string dir = (std::filesystem::temp_directory_path() / ("ballmaze-cap-bench-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::pair<int, double>> frames;  // balls in play, ms
    int maxInPlay = 0;
    app::LevelRun r;
    {
        engine::Storage storage;
        engine::World world;
        storage.Open(dir + "/progress.db");
        storage.Keys().SetInt("current_level", levelNumber);
        GameStorage::Install(world, &storage);
        PublisherKit::Install(std::make_unique<ScriptedPublisherKit>());
        LevelLibrary lib;
        std::string error;
        if (!lib.LoadFrom(BENCH_DIR "/cap_levels", &error)) {
            std::fprintf(stderr, "cap bench: %s\n", error.c_str());
            std::exit(1);
        }
        LevelLibrary::Install(world, std::move(lib));
        world.GetRandom().Seed(1);
        app::EngineSetup setup;
        setup.headless = true;
        app::AddEngineSystems(world, setup);
        app::RegisterStages(world);
        if (checks) app::PlayChecks::Install(world, stderr);
        world.LoadStageNow("Loading");
        world.RunFrames(3);
        app::BotSettings bot;
        bot.style = style;
        bot.frame = [&](engine::World& w) {
            auto s = Clock::now();
            w.Frame(1.0f / 60.0f);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - s).count();
            int n = InPlay(w);
            maxInPlay = std::max(maxInPlay, n);
            frames.push_back({n, ms});
        };
        if (!app::WaitForLevelReady(world, bot)) {
            std::fprintf(stderr, "cap bench: no playable level\n");
            std::exit(1);
        }
        frames.reserve(1 << 16);
        r = app::PlayCurrentLevel(world, bot);
    }
    std::filesystem::remove_all(dir);
    std::vector<double> busy, all;
    for (auto [n, ms] : frames) {
        all.push_back(ms);
        if (2 * n >= maxInPlay) busy.push_back(ms);
    }
    std::printf("cap: level=%d bot=%s checks=%d ms_frame=%.2f ms_frame_p90=%.2f ms_frame_max=%.2f busy_frames=%zu max_in_play=%d result=%s sim_s=%.2f wall_ms=%.0f\n",
                levelNumber, app::BotStyleName(style), checks ? 1 : 0, Pct(busy, 0.5), Pct(busy, 0.9), Pct(all, 1.0), busy.size(), maxInPlay,
                r.result.c_str(), r.simSeconds, r.wallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    for (app::BotStyle s : {app::BotStyle::Calm, app::BotStyle::Fast, app::BotStyle::Jitter}) {
        for (int level : {1, 11}) {
            Run(s, false, level);
            if (!quick) Run(s, true, level);
        }
    }
    return 0;
}

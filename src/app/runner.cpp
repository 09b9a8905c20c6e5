#include "app/runner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/options.h"
#include "app/stages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"

namespace app {
namespace {

size_t CountNodes(const std::vector<engine::Node*>& nodes) {
    size_t n = 0;
    for (auto* x : nodes) n += 1 + CountNodes(x->Children());
    return n;
}

void AddEngineSystems(engine::World& world) { world.AddSystem<engine::Finger>(); }

int RunHeadless(engine::World& world, const Options& o) {
    auto t0 = std::chrono::steady_clock::now();
    int frames = o.frames > 0 ? o.frames : 600;
    world.RunFrames(frames);
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("ballmaze: stage=%s frames=%lld sim_s=%.2f physics_steps=%lld nodes=%zu wall_ms=%.1f\n",
                world.CurrentStage().c_str(), static_cast<long long>(world.GetTime().frameCount),
                world.GetTime().time, static_cast<long long>(world.GetTime().physicsStepCount),
                CountNodes(world.Roots()), wallMs);
    return 0;
}

} // namespace

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult pr = ParseOptions(args);
    if (!pr.error.empty()) {
        std::fprintf(stderr, "ballmaze: %s\n%s", pr.error.c_str(), UsageText().c_str());
        return 2;
    }
    const Options& o = pr.options;
    if (o.help) {
        std::printf("%s", UsageText().c_str());
        return 0;
    }
    if (o.version) {
        std::printf("ballmaze %s\n", BALLMAZE_VERSION);
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "ballmaze: cannot create data directory %s: %s\n", o.dataDir.c_str(), ec.message().c_str());
        return 2;
    }
    engine::Random::Shared().Seed(o.seed);

    engine::World world;
    AddEngineSystems(world);
    RegisterStages(world);
    if (!world.HasStage(o.stage)) {
        std::fprintf(stderr, "ballmaze: unknown stage '%s'\n", o.stage.c_str());
        return 2;
    }
    world.LoadStageNow(o.stage);
    return RunHeadless(world, o);
}

} // namespace app

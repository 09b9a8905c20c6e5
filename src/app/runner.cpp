#include "app/runner.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace app {
int Run(int, char**) {
    engine::World world;
    world.RegisterStage("Main", [](engine::World& w) { w.CreateNode("Main"); });
    world.LoadStageNow("Main");
    world.RunFrames(60);
    engine::Log::Info("ok");
    return 0;
}
} // namespace app

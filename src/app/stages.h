// Stage builders of the game ("Loading", "Main", "Demo"), registered on a world by name. What the
// stages hold is the game's design data: which objects exist and how they are wired.
#pragma once
#include "engine/core/world.h"
#include "game/base/ab_test_variables.h"

namespace app {

struct StageOptions {
    ABTestFlags flags;  // the build's experiment flags; only tests pass others
};

void RegisterStages(engine::World& world, const StageOptions& options = {});

} // namespace app

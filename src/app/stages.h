// Stage builders of the game ("Loading", "Main"), registered on a world by name.
#pragma once
#include "engine/core/world.h"

namespace app {
void RegisterStages(engine::World& world);
}

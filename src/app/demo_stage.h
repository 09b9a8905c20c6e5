// The demo stage: a toon-shaded maze ring turning, a few hundred balls pouring out of it into a
// box, world labels, and a UI panel. Shows the engine working end to end.
#pragma once
#include "engine/core/world.h"

namespace app {
void BuildDemoStage(engine::World& world, int balls = 300);
}

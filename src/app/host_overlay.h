// Draws what the simulated Android host shows over the game in windowed runs: the banner strip,
// the splash, interstitials, the rewarded video with its countdown, and the policy pages.
#pragma once
#include "engine/core/world.h"

class SimulatedAndroidHost;

namespace app {
// Builds the overlay (a top canvas that survives stage loads) for the given host.
void BuildHostOverlay(engine::World& world, SimulatedAndroidHost* host);
}

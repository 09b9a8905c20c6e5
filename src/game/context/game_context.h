// Where the game's services and singletons live: a world's context, so each world has its own and
// a fresh world starts from fresh state. Game code reaches it through its own world
// (world.Context(), the services' world forms); nothing in the game calls what is below.
#pragma once
#include "engine/core/world.h"

// The running world's context (World::Current()), behind the services' forms without a world, which
// only tests and loader-only tools use. Outside any world one context of the process stands in, with
// a warning the first time.
engine::WorldContext& AmbientGameContext();

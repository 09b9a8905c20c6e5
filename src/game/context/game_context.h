// Where the game's services and singletons live: the context of the world the game runs in
// (World::Current()), so each world has its own and a fresh world starts from fresh state.
#pragma once
#include "engine/core/world.h"

// The running world's context. Outside any world (loader-only tools and tests) one context of
// the process stands in, with a warning the first time.
engine::WorldContext& GameContext();

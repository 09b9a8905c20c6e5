// Where the game's services and singletons live: a world's context, so each world has its own and
// a fresh world starts from fresh state. Components and the singletons reach it through their own
// world (world.Context()); this is only for the static service calls that take no world yet.
#pragma once
#include "engine/core/world.h"

// The running world's context (World::Current()). Outside any world (loader-only tools and tests)
// one context of the process stands in, with a warning the first time.
engine::WorldContext& GameContext();

/*
 * Picks the context for callers without a world: the current world's if one runs, otherwise a
 * lazily made one that persists.
 */
#include "game/context/game_context.h"

#include "engine/core/log.h"

engine::WorldContext& AmbientGameContext() {
    if (engine::World* w = engine::World::Current()) return w->Context();
    static bool warned = false;
    if (!warned) {
        warned = true;
        engine::Log::Warning("game services used outside any world: they are kept for the process");
    }
    static engine::WorldContext outside;
    return outside;
}

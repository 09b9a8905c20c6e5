/*
 * Finds the storage for a world or for the ambient game context: the installed one if set,
 * otherwise an in-memory fallback made on first use.
 */
#include "game/base/game_storage.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/context/game_context.h"

namespace {
struct StorageSlot {
    // Not owned; whoever installs it must keep it alive while it is set.
    engine::Storage* installed = nullptr;
    std::unique_ptr<engine::Storage> fallback;
};

engine::Storage& FromContext(engine::WorldContext& context) {
    StorageSlot& s = context.Get<StorageSlot>();
    if (s.installed) return *s.installed;
    // Made once and then kept, so the warning appears once per context and later calls see the
    // same data.
    if (!s.fallback) {
        engine::Log::Warning("GameStorage: no storage installed; progress is kept in memory only");
        s.fallback = std::make_unique<engine::Storage>();
        s.fallback->OpenInMemory();
    }
    return *s.fallback;
}
} // namespace

engine::Storage& GameStorage::Get() { return FromContext(AmbientGameContext()); }

engine::Storage& GameStorage::Get(engine::World& world) { return FromContext(world.Context()); }

void GameStorage::Install(engine::World& world, engine::Storage* storage) {
    // Nothing is copied from a fallback already in use; installing null returns to it.
    world.Context().Get<StorageSlot>().installed = storage;
}

void GameStorage::Install(engine::Storage* storage) { AmbientGameContext().Get<StorageSlot>().installed = storage; }

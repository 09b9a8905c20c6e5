/*
 * Resolves the storage on each call: an installed pointer wins, otherwise one in-memory fallback
 * is built on the first call that needs it and kept from then on.
 */
#include "game/flow/game_storage.h"

#include <memory>

#include "engine/core/log.h"

namespace {
engine::Storage* g_storage = nullptr;
std::unique_ptr<engine::Storage> g_fallback;
} // namespace

engine::Storage& GameStorage::Get() {
    if (g_storage) return *g_storage;
    if (!g_fallback) {
        engine::Log::Warning("GameStorage: no storage installed; progress is kept in memory only");
        g_fallback = std::make_unique<engine::Storage>();
        g_fallback->OpenInMemory();
    }
    return *g_fallback;
}

void GameStorage::Install(engine::Storage* storage) { g_storage = storage; }

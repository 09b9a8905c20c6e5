// The storage the game's progress and statistics live in (one SQLite file in the data directory).
// The app opens it at start-up and installs it in its world; game code reaches the running world's
// through Get().
#pragma once
#include "engine/storage/storage.h"

namespace engine {
class World;
}

class GameStorage {
public:
    // The running world's storage. Without one installed (a test that forgot), an in-memory store
    // is made for that world, with a warning.
    static engine::Storage& Get();
    static engine::KeyValueStore& Keys() { return Get().Keys(); }
    static engine::SaveFileStore& Saves() { return Get().Saves(); }
    // The given world's storage (the same fallback without one installed).
    static engine::Storage& Get(engine::World& world);
    static engine::KeyValueStore& Keys(engine::World& world) { return Get(world).Keys(); }
    static engine::SaveFileStore& Saves(engine::World& world) { return Get(world).Saves(); }
    // Not owned: it must outlive the world (or be uninstalled with null first).
    static void Install(engine::World& world, engine::Storage* storage);
    // Install into the running world.
    static void Install(engine::Storage* storage);
};

// The storage the game's progress and statistics live in (one SQLite file in the data directory).
// The app opens it at start-up and installs it here; game code reaches it through Get().
#pragma once
#include "engine/storage/storage.h"

class GameStorage {
public:
    // The installed storage. Without one (a test that forgot), an in-memory store is made, with a warning.
    static engine::Storage& Get();
    static engine::KeyValueStore& Keys() { return Get().Keys(); }
    static engine::SaveFileStore& Saves() { return Get().Saves(); }
    // Not owned; null uninstalls.
    static void Install(engine::Storage* storage);
};

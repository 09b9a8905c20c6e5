// The local event log fed by AdControl::SendEvent: counts per event key (and per label), written
// to the save "UmengSave.dat" after every event; plus a diagnostic that prints a stored log.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/host/host_text.h"

namespace engine {
class World;
}

class UMCheck {
public:
    struct UmengSave {
        InsertionMap<InsertionMap<int32_t>> umengKeyLabel;  // key -> label -> count
        InsertionMap<int32_t> umengKey;                     // key -> count (events without a label)
        bool operator==(const UmengSave&) const = default;
    };

    static constexpr const char* kSaveId = "UmengSave.dat";

    // The store of this run (the world's); it starts empty (the game never loads the saved one).
    static UmengSave& Store(engine::World& world);
    // The event counts, written to the world's save files.
    static void SaveUmeng(engine::World& world, const std::string& key);
    static void SaveUmeng(engine::World& world, const std::string& key, const std::string& label);
    // The same for the running world (tests).
    static UmengSave& Store();
    static void SaveUmeng(const std::string& key);
    static void SaveUmeng(const std::string& key, const std::string& label);
    static void SaveUmengLocalData();

    // Diagnostic: loads the world's saved store and, half a second of its game time later, makes
    // it current and prints it with printJson2.
    static void Init(engine::World& world);
    static void printJson();
    static void printJson2();

    // Text form of a store, and back (nothing for malformed text; bad entries are logged and skipped).
    static std::string ToText(const UmengSave& save);
    static std::optional<UmengSave> FromText(const std::string& text);
    // Forgets this run's counts (tests start a new run with it).
    static void ResetForNewRun();
};

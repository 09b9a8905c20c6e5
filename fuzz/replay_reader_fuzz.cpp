// A recording as `--replay` reads it: whatever the text, the reader answers with a replay or a
// message, within its bounds; an accepted one's start keys go into a progress store as a replay
// would put them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/replay_format.h"
#include "engine/core/log.h"
#include "engine/storage/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        if (!std::getenv("BALLMAZE_FUZZ_LOG")) engine::Log::SetLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    app::Replay replay;
    std::string error;
    if (!app::ParseReplay(text, "fuzz.replay", "0.1.0", replay, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (replay.frames < 0 || replay.start.version != "0.1.0") std::abort();
    engine::Storage storage;
    storage.OpenInMemory();
    app::RestoreKeys(replay.start.keys, storage.Keys());
    (void)app::KeysOf(storage.Keys());
    return 0;
}

// A recording's contents and its reader: what `--replay` reads before anything plays. Kept apart
// from the recorder and the player so the reader builds on its own (its fuzz target links it and
// the storage library, nothing of the app). The format is in docs/replay.md.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class KeyValueStore;
}

namespace app {

inline constexpr int kReplayFormat = 1;
// A reader holds the whole file and its records in memory: bounds keep a device, a pipe or a
// damaged file from taking the machine's memory. 64 MiB is some seven hours of play; no line the
// recorder writes comes near 1 MiB (a key line of a longer stored value is refused when recording).
inline constexpr size_t kReplayMaxFileBytes = size_t{64} << 20;
inline constexpr size_t kReplayMaxLineBytes = size_t{1} << 20;
// Screen sizes a recording may set, in pixels.
inline constexpr float kReplayMaxScreenSide = 16384;

// What a run starts from.
struct ReplayStart {
    std::string version;
    uint32_t seed = 1;
    int64_t tickStartMs = 0;
    std::string platform = "other";
    struct Key {
        std::string name;
        std::string json;  // the value as a JSON literal: integer, number with a point, or string
    };
    std::vector<Key> keys;  // the progress store at the start
};

// One thing that happens before a frame, or the frame itself.
struct ReplayItem {
    enum Kind { Frame, Pointer, Size, Back, Focus, Call } kind = Frame;
    int64_t frame = 0;      // frames run before it
    float dt = 0;           // Frame
    double realDt = 0;      // Frame
    int pointer = 0;        // Pointer: 0 down, 1 move, 2 up
    engine::Vec2 at{0, 0};  // Pointer: screen position; Size: width and height
    bool on = false;        // Focus
    std::string name, arg;  // Call
};

struct Replay {
    ReplayStart start;
    std::vector<ReplayItem> items;
    int64_t frames = 0;
};

// Reads a recording; false with a message naming the file, the line and what is wrong (not a
// regular file, too large, a damaged or truncated file, another format or another version).
bool ReadReplay(const std::string& path, const std::string& gameVersion, Replay& out, std::string& error);
// The same from the file's text; `name` starts the messages.
bool ParseReplay(std::string_view text, const std::string& name, const std::string& gameVersion, Replay& out,
                 std::string& error);

// The checksum of the end line: CRC-32 of every line before it (with its newline).
uint32_t ReplayCrc32(uint32_t crc, std::string_view s);

// The progress store as start keys, and back.
std::vector<ReplayStart::Key> KeysOf(const engine::KeyValueStore& store);
void RestoreKeys(const std::vector<ReplayStart::Key>& keys, engine::KeyValueStore& store);

} // namespace app

// Recording a run's input and playing it back. A run is a pure function of the build, the data,
// the seed, the progress it starts from and its input: so the file holds those (all but the
// build, which it names) and every frame's time step, pointer event, key and bot call, and a
// replay feeds them into a fresh world in the same order. The format is in docs/replay.md.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {
class KeyValueStore;
}

namespace app {

inline constexpr int kReplayFormat = 1;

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

// Reads a recording; false with a message naming the line and what is wrong (a damaged or
// truncated file, another format or another version of the game).
bool ReadReplay(const std::string& path, const std::string& gameVersion, Replay& out, std::string& error);

// Writes the input of the world it is installed in, as it happens.
class ReplayRecorder : public engine::System {
public:
    // Opens `path` and writes the start; null (and a message) when the file cannot be written.
    static ReplayRecorder* Install(engine::World& world, const std::string& path, const ReplayStart& start,
                                   std::string& error);
    static ReplayRecorder* Of(engine::World& world);

    ReplayRecorder(engine::World& world, std::FILE* file);
    ~ReplayRecorder() override;
    void BeginFrame(engine::World& world) override;
    void Focus(bool on);
    void Call(const std::string& name, const std::string& arg);
    // Writes the closing line; the file is complete from then on. Idempotent.
    void Finish();

private:
    void Line(const std::string& text);
    engine::World& world_;
    std::FILE* file_;
    uint32_t crc_ = 0;
    engine::Vec2 size_{-1, -1};
};

// The progress store as start keys, and back.
std::vector<ReplayStart::Key> KeysOf(const engine::KeyValueStore& store);
void RestoreKeys(const std::vector<ReplayStart::Key>& keys, engine::KeyValueStore& store);

// A call of the bot into the game that is no pointer event ("next_level", "start_play",
// "give_up", "player" with the bot's style): done, and recorded when a recorder is installed.
void GameCall(engine::World& world, const std::string& name, const std::string& arg = {});

// Plays `replay` into `world` (set up from its start) through a frame driver: before each
// recorded frame its pointer events, sizes, keys and calls, then the frame with the recorded
// steps. Prints the level lines and a summary to `out` at the end; the feed's exit code is 0,
// or 1 when a play rule broke. `replay` must outlive the feed.
std::unique_ptr<FrameFeed> ReplayFeed(engine::World& world, const Replay& replay, std::FILE* out);
// The same, headless, run to its end.
int RunReplay(engine::World& world, const Replay& replay, std::FILE* out);

} // namespace app

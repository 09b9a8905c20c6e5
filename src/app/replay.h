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
#include "app/replay_format.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace app {

// Writes the input of the world it is installed in, as it happens.
class ReplayRecorder : public engine::System {
public:
    // Opens `path` and writes the start; null (and a message) when the file cannot be written.
    static ReplayRecorder* Install(engine::World& world, const std::string& path, const ReplayStart& start,
                                   std::string& error);
    static ReplayRecorder* Of(engine::World& world);

    ReplayRecorder(engine::World& world, std::FILE* file, std::string path);
    ~ReplayRecorder() override;
    void BeginFrame(engine::World& world) override;
    void Focus(bool on);
    void Call(const std::string& name, const std::string& arg);
    // Writes the closing line and closes the file; false when any write failed, and then
    // Error() says why and the file has no end line, so a replay refuses it. Idempotent.
    bool Finish();
    const std::string& Error() const { return error_; }

private:
    void Line(const std::string& text);
    void Failed(const std::string& why);
    engine::World& world_;
    std::FILE* file_;
    std::string path_;
    std::string error_;
    uint32_t crc_ = 0;
    engine::Vec2 size_{-1, -1};
};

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

// Watches levels from the outside and writes their results: a level opens on the frame its play
// starts and closes on the frame it is completed or failed (or when the bot gives up on it, or a
// player leaves it). Autoplay and replays both take their per-level lines from here, so a replay
// prints exactly what its recorded run printed.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "engine/core/world.h"

class Level;

namespace app {

class LevelWatch : public engine::System {
public:
    using Sink = std::function<void(const LevelRun&)>;
    // Adds the watch to `world` (or returns the one there); `sink` gets every closed level.
    static LevelWatch* Install(engine::World& world, Sink sink = {});
    static LevelWatch* Of(engine::World& world);

    explicit LevelWatch(Sink sink) : sink_(std::move(sink)) {}
    void EndFrame(engine::World& world) override;

    // The bot gave up on the level in play: it closes now as stuck.
    void GiveUp(engine::World& world);
    // Who plays from now on, as the level lines name it ("player" until told).
    void SetPlayer(std::string name) { player_ = std::move(name); }
    bool InPlay() const { return open_; }
    // The level that closed last.
    const LevelRun& Last() const { return last_; }
    int Closed() const { return closed_; }

private:
    void Open(engine::World& world, Level* level);
    void Close(engine::World& world, const char* result);

    Sink sink_;
    std::string player_ = "player";
    bool open_ = false;
    Level* level_ = nullptr;
    std::weak_ptr<void> life_;
    double start_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    LevelRun run_, last_;
    int closed_ = 0;
};

} // namespace app

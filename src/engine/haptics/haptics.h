// Vibration feedback: the pulse types the game asks for, their rumble shapes, and the service that
// sends them to a connected game controller and records every pulse (headless runs, tests).
#pragma once
#include <array>
#include <cstdint>
#include <deque>

#include "engine/core/world.h"

namespace engine {

enum class HapticPulse { Light, Selection, Medium, Heavy, Failure, Success, Warning };
inline constexpr int kHapticPulseCount = 7;

const char* HapticPulseName(HapticPulse p);

// One rumble: motor strengths (0..65535) and length. Patterns (failure, success, warning) are
// approximated by one rumble each, since a controller takes one request at a time.
struct RumbleShape {
    uint16_t lowFrequency;
    uint16_t highFrequency;
    uint32_t milliseconds;
};
RumbleShape RumbleShapeOf(HapticPulse p);

struct PulseRecord {
    HapticPulse type;
    double time;  // world game time
    bool rumbled; // reached a controller
};

class Haptics : public System {
public:
    Haptics();
    ~Haptics() override;

    static Haptics* Of(const World& world) { return world.GetSystem<Haptics>(); }

    // Records the pulse at the current frame's game time and rumbles a controller if one is
    // connected. Controllers are opened here on demand, and only when the window has already
    // initialised SDL's game-controller subsystem: a headless run never touches SDL.
    void Pulse(HapticPulse type);
    void Pulse(HapticPulse type, double time);

    // The latest pulses, oldest first (a long session keeps only the most recent kHistory).
    static constexpr size_t kHistory = 4096;
    const std::deque<PulseRecord>& History() const { return history_; }
    // Every pulse ever sent, by type.
    int CountOf(HapticPulse type) const { return counts_[static_cast<size_t>(type)]; }
    int Total() const;
    int RumbleCount() const { return rumbles_; }
    bool ControllerOpen() const { return controller_ != nullptr; }
    void Clear();  // history and counts

    void BeginFrame(World& w) override { now_ = w.GetTime().time; }

private:
    bool Rumble(const RumbleShape& s);
    void CloseController();

    std::deque<PulseRecord> history_;
    std::array<int, kHapticPulseCount> counts_{};
    int rumbles_ = 0;
    double now_ = 0;
    void* controller_ = nullptr;  // SDL_GameController*, kept out of this header
};

} // namespace engine

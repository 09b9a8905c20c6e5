// Haptics: pulse shapes and controller rumble through SDL.
#include "engine/haptics/haptics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

#include "engine/core/log.h"

namespace engine {

const char* HapticPulseName(HapticPulse p) {
    switch (p) {
    case HapticPulse::Light: return "light";
    case HapticPulse::Selection: return "selection";
    case HapticPulse::Medium: return "medium";
    case HapticPulse::Heavy: return "heavy";
    case HapticPulse::Failure: return "failure";
    case HapticPulse::Success: return "success";
    case HapticPulse::Warning: return "warning";
    }
    return "?";
}

// Phone impacts are a few milliseconds long; a controller motor needs longer to spin up at all,
// so the lengths here are the shortest that still feel distinct on a pad.
RumbleShape RumbleShapeOf(HapticPulse p) {
    switch (p) {
    case HapticPulse::Light: return {0x1800, 0x4000, 30};
    case HapticPulse::Selection: return {0x0000, 0x3000, 20};
    case HapticPulse::Medium: return {0x5000, 0x7000, 45};
    case HapticPulse::Heavy: return {0xB000, 0xA000, 70};
    case HapticPulse::Failure: return {0xC000, 0x6000, 220};
    case HapticPulse::Success: return {0x3000, 0x9000, 140};
    case HapticPulse::Warning: return {0x8000, 0x8000, 170};
    }
    return {0, 0, 0};
}

Haptics::Haptics() = default;
Haptics::~Haptics() { CloseController(); }

void Haptics::Pulse(HapticPulse type) { Pulse(type, now_); }

void Haptics::Pulse(HapticPulse type, double time) {
    bool rumbled = Rumble(RumbleShapeOf(type));
    if (rumbled) ++rumbles_;
    ++counts_[static_cast<size_t>(type)];
    history_.push_back({type, time, rumbled});
    if (history_.size() > kHistory) history_.pop_front();
}

int Haptics::Total() const {
    int n = 0;
    for (int c : counts_) n += c;
    return n;
}

void Haptics::Clear() {
    history_.clear();
    counts_.fill(0);
    rumbles_ = 0;
}

#ifdef __EMSCRIPTEN__
// A phone's browser vibrates instead (where the page may; elsewhere the call does nothing).
void Haptics::CloseController() { controller_ = nullptr; }

bool Haptics::Rumble(const RumbleShape& s) {
    return EM_ASM_INT({ return navigator.vibrate ? (navigator.vibrate($0) ? 1 : 0) : 0; }, s.milliseconds) != 0;
}
#else
void Haptics::CloseController() {
    if (controller_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    controller_ = nullptr;
}

bool Haptics::Rumble(const RumbleShape& s) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        controller_ = nullptr;  // the subsystem went away with its controllers
        return false;
    }
    auto* pad = static_cast<SDL_GameController*>(controller_);
    if (pad && !SDL_GameControllerGetAttached(pad)) {
        CloseController();
        pad = nullptr;
    }
    if (!pad) {
        for (int i = 0, n = SDL_NumJoysticks(); i < n && !pad; ++i)
            if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
        if (!pad) return false;
        controller_ = pad;
        Log::Info("haptics: rumble on \"", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "controller",
                  "\"");
    }
    return SDL_GameControllerRumble(pad, s.lowFrequency, s.highFrequency, s.milliseconds) == 0;
}

#endif

} // namespace engine

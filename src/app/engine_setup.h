// Puts the engine's systems into a world in the order the frame loop needs them.
#pragma once
#include <memory>

#include "app/options.h"
#include "engine/core/world.h"

namespace engine {
class Window;
}

namespace app {

struct EngineSetup {
    bool headless = true;
    engine::Window* window = nullptr;  // windowed runs: the renderer draws into it
    std::string platform = "other";
};

// Finger, UI, host messages, physics, tweens, sound, haptics and (windowed) the renderer and
// the UI drawing after it.
void AddEngineSystems(engine::World& world, const EngineSetup& setup);

} // namespace app

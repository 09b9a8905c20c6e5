// `--screenshot FILE --screen NAME` for the states past the main screen: drives the game to the
// named state the way a player would (the play tap, the bot's drags, the screens' own buttons),
// renders every frame on the way and writes the picture once the state has settled.
#pragma once
#include <string>

#include "app/options.h"

namespace engine {
class Window;
class World;
}

namespace app {

// Screens this handles (main and demo are plain screenshot runs).
bool IsDrivenScreen(const std::string& screen);
// Returns the process exit code: 0 when the screenshot was written.
int RunScreenState(engine::World& world, engine::Window& window, const Options& o);

} // namespace app

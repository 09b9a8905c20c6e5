// `--screenshot FILE --screen NAME` for the states past the main screen: drives the game to the
// named state the way a player would (the play tap, the bot's drags, the screens' own buttons),
// renders every frame on the way and writes the picture once the state has settled. A script
// run by the frame driver, which it steers (presenting, the screenshot frame).
#pragma once
#include <string>

#include "app/frame_driver.h"
#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// Screens this handles (main and demo are plain screenshot runs).
bool IsDrivenScreen(const std::string& screen);
// Its result is the process exit code: 0 when the screenshot was written. `driver` runs it, in
// a window, with the fixed 1/60 s clock.
Script<int> ScreenState(engine::World& world, FrameDriver& driver, Options o);

} // namespace app

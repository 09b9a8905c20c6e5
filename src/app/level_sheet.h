// --level-sheet FILE.png [--list NAME]: every template of a list as it first shows (the main
// screen over the built level), in a grid with each template's name, for a designer to review a
// set at a glance. Needs a window: run under xvfb-run or with SDL_VIDEODRIVER=offscreen.
#pragma once
#include <cstdio>

#include "app/frame_script.h"
#include "app/options.h"

namespace engine {
class Window;
class World;
}

namespace app {
namespace scripts {
// 0 when the sheet was written; 1 when it could not be (no window, no level, write failed); 2
// for an unknown or empty list.
Script<int> LevelSheet(engine::World& world, engine::Window* window, Options o, std::FILE* out);
}
} // namespace app

// The level checker: plays every template of every list several times with the autoplay bot on
// the real Main stage and prints a table; fails when a shipped template is never completed, a
// run gets stuck, or a ball leaves a maze through a wall.
#pragma once
#include <cstdio>

#include "app/autoplay.h"
#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// --check-levels [--runs K]: `world` set up as for RunAutoplay. Returns 0 when every check
// holds, 1 otherwise. Restores the stored progress keys the runs touch.
int RunLevelChecker(engine::World& world, const Options& o, std::FILE* out = stdout, BotSettings s = {});
namespace scripts {
Script<int> RunLevelChecker(engine::World& world, Options o, std::FILE* out, BotSettings s);
}

} // namespace app

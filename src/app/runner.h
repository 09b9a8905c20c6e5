// Command line front end of the game: parses options, builds the world, runs it.
#pragma once

namespace app {
int Run(int argc, char** argv);
}

#include <box2d/b2_timer.h>

#include "app/runner.h"

int main(int argc, char** argv) { return app::Run(argc, argv); }

// Box2D times every step for a profile the game never reads: some 400 clock reads a step, an
// eighth of a headless frame. The game's own program answers them for nothing (the library's
// functions are replaced at load time, as any shared library's exported function can be);
// benchmarks and tests, which read the profile, link the library's own.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }

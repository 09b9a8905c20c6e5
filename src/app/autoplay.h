// The autoplay bot: plays levels through the finger input only (a tap on the play area, then
// drags around the maze's pivot, rocking it so the balls find the exits) and reports each level.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

#include "app/frame_script.h"
#include "app/options.h"

namespace engine {
class Node;
class World;
}

namespace app {

// How one level went.
struct LevelRun {
    int level = 0;
    std::string templateName;
    bool boss = false;
    int balls = 0;     // balls counting at the end
    int filled = 0;
    int complete = 0;  // the level's targets
    int perfect = 0;
    int stars = 0;
    std::string result = "stuck";  // completed, failed or stuck
    double simSeconds = 0;
    double wallMs = 0;
    int wallEscapes = 0;  // balls seen passing through a maze wall (the play checks' wall rule)
    int violations = 0;   // broken play rules during this level (all rules)
    std::string bot = "calm";  // the style that played it
};

// How the bot plays. calm: slow rocking; fast: spins at up to 720 degrees/s, the fastest a finger
// drags; jitter: short legs that reverse often, and taps result buttons while they come in;
// mixed: one of the three per level, drawn from the seed.
enum class BotStyle { Calm, Fast, Jitter, Mixed };
const char* BotStyleName(BotStyle s);
std::optional<BotStyle> ParseBotStyle(const std::string& name);

struct BotSettings {
    double timeLimit = 300;        // simulated seconds before a level counts as stuck
    float sweepSpeed = -110;       // degrees of finger sweep per second; negative: anticlockwise first
    double forwardSeconds = 3.0;   // rocking: this long one way ...
    double backSeconds = 1.2;      // ... then this long the other
    double stallSeconds = 10;      // no ball left the maze for this long: rock the other way round
    BotStyle style = BotStyle::Calm;  // Mixed is resolved per level by RunAutoplay
    uint32_t seed = 1;             // the bot's own draws (jitter legs, mixed styles); never the game's
    // Advances the world by one frame for the blocking forms below (null: one headless frame).
    // The game's frame driver runs the scripts in `scripts` and makes the frames itself.
    std::function<void(engine::World&)> frame;
};

// Stars earned by `filled` balls against the targets: one each at complete, half way to
// perfect, and perfect.
int StarsFor(int completeAmount, int perfectAmount, int filled);

// Runs frames until the Main stage has a level on its main screen; false after maxFrames.
bool WaitForLevelReady(engine::World& world, const BotSettings& s, int maxFrames = 1200);
// Starts the built level with a tap and plays it to its end (or the time limit).
LevelRun PlayCurrentLevel(engine::World& world, const BotSettings& s);

// Taps the middle of `button` through the finger once it has shown at its full size for a moment
// (entrances zoom buttons in and lock them); false when it did not within maxFrames.
bool TapWhenShown(engine::World& world, const BotSettings& s, engine::Node* button, int maxFrames = 600);
// After a level: a completed one goes on through the result screen's next-level button (so the
// gems are paid as for a person); any other result skips to the next level number.
void GoOnAfter(engine::World& world, const BotSettings& s, const LevelRun& r);

std::string FormatLevelLine(const LevelRun& r);

// The same as scripts that wait for frames instead of making them (see frame_script.h): the
// frame driver runs them one frame per step. The blocking forms above run these.
namespace scripts {
Script<bool> WaitForLevelReady(engine::World& world, int maxFrames = 1200);
Script<LevelRun> PlayCurrentLevel(engine::World& world, const BotSettings& s);
Script<bool> TapWhenShown(engine::World& world, engine::Node* button, int maxFrames = 600);
Script<void> GoOnAfter(engine::World& world, const BotSettings& s, const LevelRun& r);
Script<int> RunAutoplay(engine::World& world, Options o, std::FILE* out, BotSettings s);
} // namespace scripts

// --autoplay --levels N: `world` has the engine systems and stages and its first stage loaded
// (as the runner sets it up). Prints one line per level and the summary to `out`. Returns 0, or
// 1 when the game never reached a playable level or a play rule was broken (the world's
// PlayChecks, installed here when missing).
int RunAutoplay(engine::World& world, const Options& o, std::FILE* out = stdout, BotSettings s = {});

} // namespace app

// The command line of ballmaze (a contract: scripts and checks rely on it).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    uint32_t seed = 1;
    bool seedGiven = false;
    std::string dataDir;  // resolved default when not given
    std::string platform = "other";
    int windowWidth = 540;
    int windowHeight = 960;
    int frames = -1;  // -1: until quit (windowed) or the mode's own end
    std::string stage = "Loading";
    bool autoplay = false;
    int levels = 1;
    int startLevel = -1;
    bool checkLevels = false;
    int runs = 5;
    int jobs = 0;                   // --check-levels processes at once; 0: the machine's cores
    std::vector<std::string> only;  // --check-levels of these templates alone
    bool fromProgress = false;      // --check-levels runs start from the stored progress, not the default state
    bool setRules = false;          // --check-levels also fails on the set rules (families, rings, x2 share, order)
    bool writeOrder = false;        // --check-levels rewrites index.json's lists in measured-grade order
    bool writeGrades = false;       // --check-levels sets the grade of templates more than a step off the measured one
    std::string levelSheet;         // a PNG of every template of `sheetList`
    std::string sheetList = "LevelMixedTemplates";
    bool watchLevels = false;       // reload BALLMAZE_LEVELS_DIR's templates when they change
    std::string bot = "calm";  // calm, fast, jitter or mixed
    std::string record;        // write the run's input stream here
    std::string replay;        // play a recorded input stream back
    std::string screenshot;
    std::string screen;
    bool verbose = false;  // every log line on the console, not only warnings and errors
    std::string lang;  // zh or en; empty: the settings' stored choice
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
// --help: every option in one line, grouped by what it is for, and two examples.
std::string HelpText();
// Where a headless run's tick count starts: a function of the seed, so seeds give different runs
// and one seed the same run.
int64_t HeadlessTickStart(uint32_t seed);
// $XDG_DATA_HOME/ballmaze, else ~/.local/share/ballmaze, else ./ballmaze-data.
std::string DefaultDataDir();

} // namespace app

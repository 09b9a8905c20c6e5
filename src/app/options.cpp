/*
 * Turns the command line into an Options value or one error message, and holds the usage and help
 * texts beside it. ParseOptions works in two passes: a loop checks each argument by itself and
 * stores its value, then a run of checks looks at the options together, so their order on the
 * command line does not matter there. The first problem ends the parse. Settings that depend on
 * other options, such as the checker's bot style and headless mode, are filled in during the
 * second pass, and their place among the checks matters.
 */
#include "app/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>

namespace app {
namespace {
// Plain digits only: no sign, no spaces, no "0x".
// 64-bit on every target: a browser's long has 32 bits, too few for a seed.
bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    // Eighteen digits always fit in 64 bits, so the conversion cannot overflow. Leading zeros
    // count towards the limit, and "007" reads as 7. On failure out is left as it was.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // strtoll sets errno on an error but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}
} // namespace

// Written by hand, not derived from the parser: an option added to ParseOptions has to be added
// here and in HelpText as well.
std::string UsageText() {
    return "usage: ballmaze [--headless] [--seed N] [--data-dir DIR] [--platform other|android|ios]\n"
           "                [--window WxH] [--frames N] [--stage NAME]\n"
           "                [--autoplay] [--levels N] [--start-level N]\n"
           "                [--check-levels [--runs K] [--jobs N] [--only NAME[,NAME]] [--from-progress]\n"
           "                 [--set-rules] [--write-grades] [--write-order]]\n"
           "                [--bot calm|fast|jitter|mixed]\n"
           "                [--level-sheet FILE.png [--list NAME]] [--watch-levels]\n"
           "                [--record FILE] [--replay FILE]\n"
           "                [--screenshot FILE.png] [--screen NAME]\n"
           "                [--lang zh|en] [--verbose] [--help] [--version]\n";
}

std::string HelpText() {
    // Kept in step with packaging/ballmaze.6 (a test checks both name every option).
    return "usage: ballmaze [OPTION]...\n"
           "Turn the maze by dragging (mouse or touch) so the balls fall into the bucket.\n"
           "\n"
           "Play:\n"
           "  --window WxH          window size in pixels (default 540x960; sides 64-16384)\n"
           "  --platform NAME       other, android (simulated ads and host pages) or ios\n"
           "                        (default other)\n"
           "  --stage NAME          start in this stage instead of Loading\n"
           "  --start-level N       play from level N\n"
           "  --seed N              random seed, 0 to 4294967295 (default 1)\n"
           "\n"
           "Headless:\n"
           "  --headless            no window, no sound: a simulated clock, as fast as the\n"
           "                        CPU allows\n"
           "  --frames N            stop after N frames\n"
           "  --autoplay            a bot plays; one line per level and a summary\n"
           "  --levels N            how many levels --autoplay plays (default 1)\n"
           "  --bot STYLE           how the bot plays: calm, fast, jitter or mixed\n"
           "                        (default calm; --check-levels: mixed, all styles)\n"
           "  --record FILE         write the run's input to FILE as a replay\n"
           "  --replay FILE         play a recorded run back from its own progress\n"
           "\n"
           "Checks:\n"
           "  --check-levels        play every level template; exit 1 when one is never\n"
           "                        completed, calm completes under 70 percent, or no\n"
           "                        style reaches the perfect target\n"
           "  --runs K              runs of each template for --check-levels (default 5)\n"
           "  --jobs N              templates checked at once, a process each (default:\n"
           "                        the number of cores)\n"
           "  --only NAME[,NAME]    check only these templates\n"
           "  --from-progress       checker runs start from the stored progress, not anew\n"
           "  --set-rules           also fail on the set rules (families, rings, x2, curve)\n"
           "  --write-order         rewrite index.json's lists along the curve\n"
           "  --write-grades        write measured grades where declared ones are off\n"
           "  --watch-levels        windowed: reload the templates folder on a change\n"
           "\n"
           "Pictures:\n"
           "  --screenshot FILE.png render frames in a window and write the last to FILE.png\n"
           "  --screen NAME         what to shoot: main, play, complete, fail, shop,\n"
           "                        settings, nogems, userinfo or demo\n"
           "  --level-sheet FILE.png  draw every template of a list in a grid with its name\n"
           "  --list NAME           the list for --level-sheet (default LevelMixedTemplates)\n"
           "\n"
           "Data and output:\n"
           "  --data-dir DIR        progress and ballmaze.log here\n"
           "                        (default $XDG_DATA_HOME/ballmaze)\n"
           "  --lang zh|en          interface language for this run only (wins over the\n"
           "                        settings screen's choice)\n"
           "  --verbose             every log line on the console, not only warnings\n"
           "                        and errors\n"
           "  --help                this text\n"
           "  --version             the version\n"
           "\n"
           "Examples:\n"
           "  ballmaze                        play in a window\n"
           "  ballmaze --headless --autoplay --levels 5\n"
           "                                  the bot plays five levels, no display needed\n"
           "\n"
           "Exit codes: 0 success, 1 a check failed, 2 bad arguments or bad data.\n"
           "See ballmaze(6).\n";
}

// The same seed gives the same start, which keeps headless runs repeatable. The product is taken
// in 64 bits, because in 32 it would wrap before the remainder. Seed 0 gives 0, and seed 1 gives
// 2654435761 - 30 * 86400000 = 62435761 ms, a little over 17 hours.
int64_t HeadlessTickStart(uint32_t seed) {
    // Spread over a day's worth of milliseconds, as a device's uptime would be.
    return static_cast<int64_t>((static_cast<uint64_t>(seed) * 2654435761u) % 86400000u);
}

// A variable that is set but empty counts as unset, which avoids a path such as "/ballmaze" at the
// root. With neither variable the folder is relative to the working directory.
std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/ballmaze";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/ballmaze";
    return "ballmaze-data";
}

// The arguments must come without the program name, since the first one is already read as an
// option. A repeated option overrides its earlier value. When error is set, the options hold
// whatever was read up to that point.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    std::string optionAsValue;  // the option that stood where a value should have
    std::string current;
    bool levelsGiven = false, runsGiven = false, botGiven = false, jobsGiven = false, listGiven = false;
    // A missing value gets a more exact message than the option's own: "--seed --headless" reports
    // that --seed needs a value but the next argument is the option --headless. A failed value()
    // call leads straight to a return, so optionAsValue cannot leak into a later message.
    auto fail = [&](const std::string& msg) {
        r.error = optionAsValue.empty() ? msg : current + " needs a value, but the next argument is the option " + optionAsValue;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        current = a;
        // Takes the next argument and moves i onto it, so the loop's own step then passes over it.
        // Only a leading "--" marks an option: "-5" is accepted as a value here and left to the
        // option's own check, while a file name that starts with "--" has to be written as
        // "./--name".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            if (args[i + 1].rfind("--", 0) == 0) {
                optionAsValue = args[i + 1];
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        // Flags such as --help and --version are only recorded and parsing goes on, so a bad
        // argument after them is still an error.
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--check-levels") o.checkLevels = true;
        else if (a == "--watch-levels") o.watchLevels = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--version") o.version = true;
        else if (a == "--seed") {
            if (!value(v) || !ParseInt(v, 0, UINT32_MAX, n)) return fail("--seed needs a number from 0 to 4294967295");
            o.seed = static_cast<uint32_t>(n);
            // Lets the caller tell a seed that was asked for from the default, even when the two
            // are equal.
            o.seedGiven = true;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a directory");
            o.dataDir = v;
        } else if (a == "--platform") {
            if (!value(v) || (v != "other" && v != "android" && v != "ios"))
                return fail("--platform must be other, android or ios");
            o.platform = v;
        } else if (a == "--window") {
            if (!value(v)) return fail("--window needs WxH, e.g. 540x960");
            auto x = v.find('x');
            long long w = 0, h = 0;
            // Splits at the first lower-case x, and ParseInt does the rest: "540x" fails on the
            // empty height, and "540x960x2" fails because "960x2" is not all digits.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), 64, 16384, w) || !ParseInt(v.substr(x + 1), 64, 16384, h))
                return fail("--window needs WxH with sides from 64 to 16384, e.g. 540x960");
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else if (a == "--frames") {
            // The upper bound is INT_MAX so that the narrowing below keeps the value; the other
            // counts have smaller limits for their int fields.
            if (!value(v) || !ParseInt(v, 1, INT_MAX, n)) return fail("--frames needs a positive number");
            o.frames = static_cast<int>(n);
        } else if (a == "--stage") {
            if (!value(v) || v.empty()) return fail("--stage needs a stage name");
            o.stage = v;
        } else if (a == "--levels") {
            if (!value(v) || !ParseInt(v, 1, 1000000, n)) return fail("--levels needs a positive number");
            o.levels = static_cast<int>(n);
            levelsGiven = true;
        } else if (a == "--start-level") {
            if (!value(v) || !ParseInt(v, 1, 1000000, n)) return fail("--start-level needs a positive number");
            o.startLevel = static_cast<int>(n);
        } else if (a == "--runs") {
            if (!value(v) || !ParseInt(v, 1, 10000, n)) return fail("--runs needs a positive number");
            o.runs = static_cast<int>(n);
            runsGiven = true;
        } else if (a == "--jobs") {
            if (!value(v) || !ParseInt(v, 1, 1024, n)) return fail("--jobs needs a number from 1 to 1024");
            o.jobs = static_cast<int>(n);
            jobsGiven = true;
        } else if (a == "--only") {
            if (!value(v)) return fail("--only needs template names, e.g. level_03,boss_01");
            // A second --only replaces the first list instead of adding to it.
            o.only.clear();
            // The bound is <= so that an empty last name is seen. For "a,b" the names start at 0
            // and 2, and at then becomes 4, past the size of 3. For "a," at becomes 2, equal to
            // the size, the comma position is clamped to 2 as well, and the empty name is refused.
            for (size_t at = 0; at <= v.size();) {
                size_t comma = std::min(v.find(',', at), v.size());
                if (comma == at) return fail("--only needs template names separated by single commas");
                o.only.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--from-progress") {
            o.fromProgress = true;
        } else if (a == "--set-rules") {
            o.setRules = true;
        } else if (a == "--write-order") {
            o.writeOrder = true;
        } else if (a == "--write-grades") {
            o.writeGrades = true;
        } else if (a == "--level-sheet") {
            if (!value(v) || v.empty()) return fail("--level-sheet needs a file name");
            o.levelSheet = v;
        } else if (a == "--list") {
            if (!value(v) || v.empty()) return fail("--list needs a list name, e.g. BossLevelTemplates");
            o.sheetList = v;
            // The flag is needed because sheetList has a default, so its content does not show
            // whether --list was given.
            listGiven = true;
        } else if (a == "--bot") {
            if (!value(v) || (v != "calm" && v != "fast" && v != "jitter" && v != "mixed"))
                return fail("--bot must be calm, fast, jitter or mixed");
            o.bot = v;
            botGiven = true;
        } else if (a == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file name");
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a file name");
            o.replay = v;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (a == "--screen") {
            if (!value(v) || v.empty()) return fail("--screen needs a screen name");
            o.screen = v;
        } else if (a == "--lang") {
            if (!value(v) || (v != "zh" && v != "en")) return fail("--lang must be zh or en");
            o.lang = v;
        } else {
            // Bare words end up here too, as there are no positional arguments.
            return fail("unknown option '" + a + "'");
        }
    }
    // The same names stand in the error message below and in HelpText; a new screen has to be
    // added in all three.
    static const char* kScreens[] = {"main", "play", "complete", "fail", "shop", "settings", "nogems", "userinfo", "demo"};
    // An empty name can only mean that --screen was not given, because the loop refuses an empty
    // value.
    if (!o.screen.empty()) {
        bool known = false;
        for (auto* s : kScreens) known |= o.screen == s;
        if (!known) return fail("--screen must be one of main, play, complete, fail, shop, settings, nogems, userinfo, demo");
    }
    if (o.autoplay && o.checkLevels) return fail("--autoplay and --check-levels cannot be combined");
    // An option that would do nothing in this mode is a mistake worth saying.
    if (levelsGiven && !o.autoplay) return fail("--levels counts the levels of --autoplay; add --autoplay");
    if (runsGiven && !o.checkLevels) return fail("--runs counts the runs of --check-levels; add --check-levels");
    // Has to come before the --write-order and --write-grades check on o.bot: without --bot the
    // checker passes it as "mixed", while an explicit "--bot calm" is turned down there.
    if (o.checkLevels && !botGiven) o.bot = "mixed";  // the checker plays every style in turn
    if (botGiven && !o.autoplay && !o.checkLevels) return fail("--bot sets how --autoplay or --check-levels plays");
    // The demo screen is the exception that may run without a screenshot.
    if (!o.screen.empty() && o.screen != "demo" && o.screenshot.empty())
        return fail("--screen " + o.screen + " drives the game for --screenshot; add --screenshot FILE.png");
    if (!o.replay.empty() && (o.autoplay || o.checkLevels || !o.record.empty()))
        return fail("--replay plays a recorded run and cannot be combined with --autoplay, --check-levels or --record");
    if (!o.screenshot.empty() && o.headless) return fail("--screenshot renders a window and cannot run with --headless");
    // --only needs no flag of its own, since the loop never accepts an empty list of names.
    if ((jobsGiven || !o.only.empty()) && !o.checkLevels) return fail("--jobs and --only go with --check-levels");
    if ((o.fromProgress || o.setRules || o.writeOrder || o.writeGrades) && !o.checkLevels)
        return fail("--from-progress, --set-rules, --write-order and --write-grades go with --check-levels");
    if ((o.writeOrder || o.writeGrades) && o.bot != "mixed")
        return fail("--write-order and --write-grades measure grades, which takes every bot style: drop --bot");
    // HelpText gives 5 as the default number of runs, so writing grades or order takes an explicit
    // --runs of 10 or more.
    if ((o.writeOrder || o.writeGrades) && o.runs < 10)
        return fail("--write-order and --write-grades measure grades from at least 10 runs a style: add --runs 10");
    // A partial check would leave some templates of a list without a measured place on the curve.
    if (o.writeOrder && !o.only.empty()) return fail("--write-order orders whole lists and cannot be combined with --only");
    if (listGiven && o.levelSheet.empty()) return fail("--list names the list of --level-sheet; add --level-sheet FILE.png");
    // checkLevels is tested by itself because it has not switched headless on yet; at this point
    // headless still says only what the command line said. The same holds for --watch-levels
    // below.
    if (!o.levelSheet.empty() && (o.headless || o.checkLevels || o.autoplay || !o.replay.empty() || !o.screenshot.empty()))
        return fail("--level-sheet draws in a window of its own and cannot be combined with --headless, "
                    "--check-levels, --autoplay, --replay or --screenshot");
    if (o.watchLevels && (o.headless || o.checkLevels || o.autoplay || !o.replay.empty() || !o.levelSheet.empty()))
        return fail("--watch-levels reloads the levels of windowed play and cannot be combined with --headless, "
                    "--check-levels, --autoplay, --replay or --level-sheet");
    // Set after the checks above, so that an error about --headless appears only when the user
    // typed it.
    if (o.checkLevels) o.headless = true;  // the checker only ever runs on the simulated clock
    // The environment is consulted only when --data-dir was not given, so the option wins over
    // both variables.
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    return r;
}

} // namespace app

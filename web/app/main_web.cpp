// The page's program: the URL's options become the command line (the same names and meanings
// as the desktop's), progress lives in /data (the browser's persistent storage, mounted and
// loaded by web/pre.js before main runs), and the run goes on in the page's animation frames.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/runner.h"

int RunBossBench(const std::string& mode);

namespace {

// The page's query string as key=value lines (decoded).
EM_JS(char*, PageQuery, (), {
    const lines = [];
    new URLSearchParams(location.search).forEach(function(value, key) { lines.push(key + "=" + value); });
    return allocateUTF8(lines.join("\n"));
});

// Options that take a value on the command line, as the URL spells them.
const char* const kValued[] = {"seed", "bot", "start-level", "lang", "platform", "frames", "stage", "levels"};
// Switches: "?verbose=1", "?headless=1".
const char* const kSwitches[] = {"verbose", "headless"};

} // namespace

int main() {
    char* raw = PageQuery();
    std::string query = raw;
    free(raw);
    std::vector<std::string> args{"ballmaze", "--data-dir", "/data"};
    bool autoplay = false, watch = false, headless = false, replay = false;
    std::string bench;
    size_t at = 0;
    while (at < query.size()) {
        size_t end = query.find('\n', at);
        if (end == std::string::npos) end = query.size();
        std::string line = query.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "autoplay") {
            // ?autoplay=N plays N levels: --autoplay --levels N.
            autoplay = true;
            args.insert(args.end(), {"--autoplay", "--levels", value.empty() ? "1" : value});
        } else if (key == "replay") {
            // ?replay=URL or a dropped file: web/replay.js has put the recording here.
            replay = true;
            args.insert(args.end(), {"--replay", "/tmp/replay.rec"});
        } else if (key == "record") {
            // ?record=1: the run is written here; the page saves it (web/replay.js).
            if (value != "0") args.insert(args.end(), {"--record", "/tmp/run.rec"});
        } else if (key == "watch") {
            watch = value != "0";
        } else if (key == "bench") {
            bench = value.empty() ? "still" : value;
        } else {
            for (const char* k : kValued)
                if (key == k) args.insert(args.end(), {"--" + key, value});
            for (const char* k : kSwitches)
                if (key == k && value != "0") {
                    args.push_back("--" + key);
                    if (key == "headless") headless = true;
                }
        }
    }
    // A run that ends before the page's loop starts (a bench, a bad option) says so here.
    auto ended = [](int rc) {
        std::fflush(stdout);
        EM_ASM({ if (Module.ballmazeEnded) Module.ballmazeEnded($0); }, rc);
        return rc;
    };
    if (!bench.empty()) return ended(RunBossBench(bench));
    // The bot's levels run headless, as fast as the page allows, unless asked to be watched; the
    // lines it prints are the desktop's.
    if ((autoplay || replay) && !watch && !headless) args.push_back("--headless");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ended(app::Run(static_cast<int>(argv.size()), argv.data()));
}

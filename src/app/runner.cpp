#include "app/runner.h"


#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/autoplay.h"
#include "app/data_dir_lock.h"
#include "app/engine_setup.h"
#include "app/frame_driver.h"
#include "app/host_overlay.h"
#include "app/interrupt.h"
#include "app/level_checker.h"
#include "app/level_sheet.h"
#include "app/level_watch.h"
#include "app/levels_reload.h"
#include "app/options.h"
#include "app/play_checks.h"
#include "app/replay.h"
#include "app/screen_states.h"
#include "app/stages.h"
#include "engine/core/asset_dir.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "game/base/game_storage.h"
#include "game/flow/strings.h"
#include "game/host/simulated_android_host.h"
#include "game/level/level_loader.h"
#include "game/presentation/show_fps.h"

namespace app {
namespace {

// The frame-rate readout in the top left corner; F3 shows and hides it.
class FpsOverlay : public engine::Component {
public:
    ShowFPS* fps = nullptr;
    engine::Text* text = nullptr;
    void Update(float) override {
        if (fps && text) text->SetText(fps->OverlayText());
    }
};

engine::Node* BuildFpsOverlay(engine::World& world) {
    engine::Canvas* canvas = engine::CreateCanvas(world, "FPS overlay", 1000);
    engine::Node* n = canvas->GetNode();
    n->SetSurviveStageLoads();
    engine::Text* t = engine::CreateText(world, "FPS", n, "FPS:0.00", static_cast<float>(ShowFPS::kFontSize), {0, 0},
                                         {400, 60}, ShowFPS::kTextColor);
    auto* rt = t->GetNode()->GetComponent<engine::RectTransform>();
    rt->Set({0, 1}, {0, 1}, {0, 1}, {16, -8}, {400, 60});
    t->SetAlignment(engine::TextAlign::UpperLeft);
    t->SetRaycastTarget(false);
    auto* overlay = n->AddComponent<FpsOverlay>();
    overlay->fps = n->AddComponent<ShowFPS>();
    overlay->text = t;
    n->SetActive(false);
    return n;
}

// Everything a game world needs before its first stage loads: the game's own run and each
// process of a parallel level check.
void BootWorld(engine::World& world, const Options& o, LevelLibrary levels, engine::Storage& storage,
               engine::Window* window, std::optional<int64_t> tickStartMs) {
    // The world owns the game's services: its levels, its progress store, its generator.
    LevelLibrary::Install(world, std::move(levels));
    GameStorage::Install(world, &storage);
    if (Language l; lang::Parse(o.lang, l)) lang::Override(world, l);
    world.GetRandom().Seed(o.seed);
    // The simulated clock starts every run the same: the seed gives each its own tick count.
    if (o.headless) world.GetTime().tickStartMs = HeadlessTickStart(o.seed);
    if (tickStartMs) world.GetTime().tickStartMs = *tickStartMs;
    EngineSetup setup;
    setup.headless = o.headless;
    setup.window = window;
    setup.platform = o.platform;
    AddEngineSystems(world, setup);
    if (o.platform == "android") {
        SimulatedAndroidHost* sim = SimulatedAndroidHost::Install(world);
        if (!o.headless) BuildHostOverlay(world, sim);
    }
    RegisterStages(world);
    // Every headless run checks the game's counting and ending rules after each physics step.
    if (o.headless) PlayChecks::Install(world, stdout);
}

// --check-levels: every template in a process of its own with a fresh world and a store in
// memory, so the player's progress is never written and a template's result is the same whatever
// else is checked and however many run at once. The runs measure the levels, not the player: the
// store starts as a new game's unless --from-progress copies the stored keys into it.
int CheckLevelsInProcesses(const Options& o, LevelLibrary& levels, engine::Storage& storage,
                           const std::string& levelsDir) {
    std::string error;
    const std::vector<CheckPick> picks = WithStyles(PicksOf(levels, o.only, error), o.bot);
    if (!error.empty()) {
        std::fprintf(stderr, "ballmaze: %s\n", error.c_str());
        return 2;
    }
    const auto keys = o.fromProgress ? KeysOf(storage.Keys()) : std::vector<ReplayStart::Key>{};
    const int runs = o.runs > 0 ? o.runs : 5;
    auto check = [&](const CheckPick& pick) {
        // Runs in the child: `levels` is its own copy of the parent's.
        engine::Storage own;
        own.OpenInMemory();
        RestoreKeys(keys, own.Keys());
        TemplateCheck result;
        {
            engine::World world;
            BootWorld(world, o, std::move(levels), own, nullptr, {});
            world.LoadStageNow(o.stage);
            FrameDriverSettings ds;
            ds.clock = FrameDriverSettings::Clock::Headless;
            FrameDriver driver(world, ds, ScriptFeed(scripts::CheckOne(world, o, pick, &result)));
            RunDesktop(driver);
        }
        if (result.runs == 0) {  // no level to play: every run failed
            result.list = pick.list;
            result.name = pick.name;
            result.style = BotStyleName(pick.style);
            result.runs = result.stuck = runs;
        }
        return result;
    };
    CheckContext context;
    context.library = &levels;
    context.setRules = o.setRules;
    std::vector<TemplateCheck> rows;
    const int rc = RunLevelCheckerJobs(picks, o.jobs > 0 ? o.jobs : DefaultJobs(), runs, check, stdout, context, &rows);
    std::map<std::string, int> measured;
    std::map<std::string, double> scores;
    for (const TemplateSummary& t : Summarize(rows)) {
        measured.emplace(t.all.name, t.measured);
        scores.emplace(t.all.name, t.score);
    }
    if (o.writeGrades) {
        for (const auto& [name, grade] : measured) {
            const LevelTemplate* t = levels.Find(name);
            if (!t || (t->grade > 0 && std::abs(t->grade - grade) <= 1)) continue;
            const std::string file = levelsDir + "/" + t->file;
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const std::string tmp = file + ".graded";
            std::error_code ec;
            if (!in || !(std::ofstream(tmp, std::ios::binary) << WithGrade(text.str(), grade))) ec = std::make_error_code(std::errc::io_error);
            if (!ec) std::filesystem::rename(tmp, file, ec);
            if (ec) {
                std::fprintf(stderr, "ballmaze: --write-grades: cannot write %s: %s\n", file.c_str(), ec.message().c_str());
                return 2;
            }
            std::printf("check-levels: %s grade %d -> %d (measured)\n", t->file.c_str(), t->grade, grade);
        }
    }
    if (o.writeOrder) {
        const std::string file = levelsDir + "/index.json";
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string ordered = in ? OrderedIndex(text.str(), levels, measured, error, &scores) : "";
        if (ordered.empty()) {
            std::fprintf(stderr, "ballmaze: --write-order: %s\n", in ? error.c_str() : ("cannot read " + file).c_str());
            return 2;
        }
        // Written beside it and moved over it, so a failed write never leaves half an index.
        const std::string tmp = file + ".ordered";
        std::error_code ec;
        if (!(std::ofstream(tmp, std::ios::binary) << ordered)) ec = std::make_error_code(std::errc::io_error);
        if (!ec) std::filesystem::rename(tmp, file, ec);
        LevelLibrary again;
        std::string loadError;
        if (ec || !again.LoadFrom(levelsDir, &loadError)) {
            std::filesystem::remove(tmp, ec);
            std::fprintf(stderr, "ballmaze: --write-order: %s\n", loadError.empty() ? ("cannot write " + file).c_str() : loadError.c_str());
            return 2;
        }
        std::printf("check-levels: wrote %s with its lists along the curve\n", file.c_str());
    }
    return rc;
}

// Every mode is a feed of the one frame driver; the desktop loop steps it to the end.
int RunMode(engine::World& world, engine::Window* window, const Options& o, const Replay& replay) {
    using DriverClock = FrameDriverSettings::Clock;
    FrameDriverSettings ds;
    ds.window = o.headless ? nullptr : window;
    ds.dataDir = o.dataDir;
    ds.screenshotPath = o.screenshot;
    ds.clock = o.headless ? DriverClock::Headless : DriverClock::Fixed;
    const bool screenshot = !o.screenshot.empty();
    std::unique_ptr<FrameFeed> feed;
    if (!o.replay.empty()) {
        ds.sizeFromWindow = false;  // the recording's sizes
        feed = ReplayFeed(world, replay, stdout);
    } else if (!o.levelSheet.empty()) {
        ds.clock = DriverClock::Fixed;  // the same pictures on any machine
        feed = ScriptFeed(scripts::LevelSheet(world, window, o, stdout));
    } else if (o.autoplay) {
        // Windowed, every bot frame is drawn, so a person can watch it play; with --screenshot,
        // frame N of the run (default 120) is also written to the file.
        BotSettings bot;
        bot.style = ParseBotStyle(o.bot).value_or(BotStyle::Calm);
        if (!o.headless && screenshot) ds.screenshotFrame = o.frames > 0 ? o.frames : 120;
        feed = ScriptFeed(scripts::RunAutoplay(world, o, stdout, bot));
    } else if (o.headless) {
        ds.frameLimit = o.frames > 0 ? o.frames : 600;
        feed = FreePlayFeed(true);
    } else if (!screenshot || !IsDrivenScreen(o.screen)) {
        // Free play. Screenshots and benchmarks want the same picture on any machine: fixed steps there.
        ds.playerInput = true;
        ds.fpsOverlay = BuildFpsOverlay(world);
        ds.clock = screenshot ? DriverClock::Fixed : DriverClock::Real;
        ds.frameLimit = o.frames > 0 ? o.frames : (screenshot ? 120 : -1);
        if (screenshot) ds.screenshotFrame = ds.frameLimit;
        feed = FreePlayFeed(false);
    }
    FrameDriver driver(world, ds, std::move(feed));
    // The driven screens steer the driver that runs them.
    if (!driver.HasFeed()) driver.SetFeed(ScriptFeed(ScreenState(world, driver, o)));
#ifdef __EMSCRIPTEN__
    return RunBrowser(driver);
#else
    return RunDesktop(driver);
#endif
}

} // namespace

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult pr = ParseOptions(args);
    if (!pr.error.empty()) {
        std::fprintf(stderr, "ballmaze: %s\n%s", pr.error.c_str(), UsageText().c_str());
        return 2;
    }
    Options o = pr.options;
    if (o.help) {
        std::printf("%s", HelpText().c_str());
        return 0;
    }
    if (o.version) {
        std::printf("ballmaze %s\n", BALLMAZE_VERSION);
        return 0;
    }
#ifndef __EMSCRIPTEN__
    InterruptCatcher interrupts;  // Ctrl+C ends a run as its end would (src/app/interrupt.h)
#endif
    std::error_code ec;
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "ballmaze: cannot create data directory %s: %s\n", o.dataDir.c_str(), ec.message().c_str());
        return 2;
    }
    // Broken level data stops the game with the file, the field and the reason.
    const char* levelsEnv = std::getenv("BALLMAZE_LEVELS_DIR");
    std::string levelsDir = levelsEnv && *levelsEnv ? levelsEnv : engine::AssetDir(BALLMAZE_ASSET_DIR) + "/levels";
    std::string levelError;
    LevelLibrary levels;
    if (!levels.LoadFrom(levelsDir, &levelError)) {
        // While levels are watched a broken folder is shown, not fatal: play starts on the
        // shipped set until the files load.
        if (!o.watchLevels || !levels.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels")) {
            std::fprintf(stderr, "ballmaze: bad level data: %s\n", levelError.c_str());
            return 2;
        }
    } else {
        levelError.clear();
    }
    // A replay starts from the progress its recording started from, in a store of its own: the
    // player's own progress is never touched by it.
    Replay replay;
    if (!o.replay.empty()) {
        std::string error;
        if (!ReadReplay(o.replay, BALLMAZE_VERSION, replay, error)) {
            std::fprintf(stderr, "ballmaze: cannot replay: %s\n", error.c_str());
            return 2;
        }
        o.seed = replay.start.seed;
        o.platform = replay.start.platform;
        char tmpl[] = "/tmp/ballmaze-replay-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::fprintf(stderr, "ballmaze: cannot make a directory for the replay's progress\n");
            return 2;
        }
        o.dataDir = tmpl;
        for (const ReplayItem& it : replay.items)
            if (it.kind == ReplayItem::Size) {
                o.windowWidth = static_cast<int>(it.at.x);
                o.windowHeight = static_cast<int>(it.at.y);
                break;
            }
    }
    // One running game per data directory (a replay has one of its own): a second game would save
    // over the first's progress with its own older state.
    DataDirLock lock;
    if (std::string error; !lock.Acquire(o.dataDir, error)) {
        std::fprintf(stderr, "ballmaze: %s\n", error.c_str());
        return 2;
    }
    // A player's console shows warnings and errors (the mode's own lines go to stdout); the log
    // file in the data directory keeps the info lines. Restored on the way out: tests run the game
    // in their own process.
    struct LogSetup {
        engine::LogLevel level = engine::Log::Level(), console = engine::Log::ConsoleLevel();
        ~LogSetup() {
            engine::Log::SetFile("");
            engine::Log::SetLevel(level);
            engine::Log::SetConsoleLevel(console);
        }
    } logSetup;
    engine::Log::SetLevel(o.verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);
    engine::Log::SetConsoleLevel(o.verbose ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    if (!engine::Log::SetFile(o.dataDir + "/ballmaze.log"))
        engine::Log::Warning("log: cannot write ", o.dataDir, "/ballmaze.log; the console keeps the warnings");
    engine::Log::Info("ballmaze ", BALLMAZE_VERSION, ": assets from ", engine::AssetDir(BALLMAZE_ASSET_DIR),
                      ", data in ", o.dataDir);
    engine::Storage storage;
    storage.Open(o.dataDir + "/progress.db");
    if (!o.replay.empty()) RestoreKeys(replay.start.keys, storage.Keys());
    if (o.checkLevels) return CheckLevelsInProcesses(o, levels, storage, levelsDir);
    // Play from a chosen level; the game stores it with its next save.
    if (o.startLevel > 0) storage.Keys().SetInt("current_level", o.startLevel);
    if (o.screen == "demo") o.stage = "Demo";

    std::unique_ptr<engine::Window> window;
    if (!o.headless) {
        window = std::make_unique<engine::Window>();
        engine::WindowOptions wo;
        wo.width = o.windowWidth;
        wo.height = o.windowHeight;
        wo.title = "Ball Maze";
        if (!window->Open(wo)) {
            std::fprintf(stderr, "ballmaze: cannot open a window (no display?); run with --headless, or under "
                                 "xvfb-run, or with SDL_VIDEODRIVER=offscreen\n");
            return 1;
        }
        window->SetMaxContentAspect(9.0f / 16.0f);
    }
    int rc = 0;
    {
        engine::World world;
        BootWorld(world, o, std::move(levels), storage, window.get(),
                  o.replay.empty() ? std::optional<int64_t>() : replay.start.tickStartMs);
        if (!o.record.empty()) {
            ReplayStart start;
            start.version = BALLMAZE_VERSION;
            start.seed = o.seed;
            start.tickStartMs = world.GetTime().tickStartMs;
            start.platform = o.platform;
            start.keys = KeysOf(storage.Keys());
            std::string error;
            if (!ReplayRecorder::Install(world, o.record, start, error)) {
                std::fprintf(stderr, "ballmaze: %s\n", error.c_str());
                rc = 2;
            }
            // A person's levels are written as they end, so a replay can be checked against them.
            if (!o.autoplay && !o.checkLevels)
                LevelWatch::Install(world, [](const LevelRun& r) {
                    std::printf("%s\n", FormatLevelLine(r).c_str());
                    std::fflush(stdout);
                });
        }
        if (o.watchLevels) {
            LevelsReload* reload = LevelsReload::Install(world, levelsDir);
            if (!levelError.empty()) reload->Refuse(world, levelError);
        }
        if (rc != 0) {
        } else if (!world.HasStage(o.stage)) {
            std::fprintf(stderr, "ballmaze: unknown stage '%s'\n", o.stage.c_str());
            rc = 2;
        } else {
            world.LoadStageNow(o.stage);
            rc = RunMode(world, window.get(), o, replay);
        }
        if (ReplayRecorder* r = ReplayRecorder::Of(world); r && !r->Finish()) rc = 1;
    }  // the world (and its renderer) goes before the window
    window.reset();
    return rc;
}

} // namespace app

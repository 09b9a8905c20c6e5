#include "app/runner.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/autoplay.h"
#include "app/data_dir_lock.h"
#include "app/engine_setup.h"
#include "app/host_overlay.h"
#include "app/level_checker.h"
#include "app/options.h"
#include "app/level_watch.h"
#include "app/play_checks.h"
#include "app/replay.h"
#include "app/screen_states.h"
#include "app/stages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_renderer.h"
#include "engine/render/window.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "game/flow/game_storage.h"
#include "game/host/simulated_android_host.h"
#include "game/level/level_loader.h"
#include "game/presentation/show_fps.h"

namespace app {
namespace {
using Clock = std::chrono::steady_clock;

size_t CountNodes(const std::vector<engine::Node*>& nodes) {
    size_t n = 0;
    for (auto* x : nodes) n += 1 + CountNodes(x->Children());
    return n;
}

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int RunHeadless(engine::World& world, const Options& o) {
    auto t0 = Clock::now();
    int frames = o.frames > 0 ? o.frames : 600;
    world.RunFrames(frames);
    PlayChecks* checks = PlayChecks::Of(world);
    int violations = checks ? checks->Total() : 0;
    std::printf("ballmaze: stage=%s frames=%lld sim_s=%.2f physics_steps=%lld nodes=%zu violations=%d wall_ms=%.1f\n",
                world.CurrentStage().c_str(), static_cast<long long>(world.GetTime().frameCount),
                world.GetTime().time, static_cast<long long>(world.GetTime().physicsStepCount),
                CountNodes(world.Roots()), violations, MsSince(t0));
    return violations > 0 ? 1 : 0;
}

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

Clock::time_point g_processStart;

int RunWindowed(engine::World& world, engine::Window& window, const Options& o) {
    auto* finger = world.GetSystem<engine::Finger>();
    auto* ui = world.GetSystem<engine::UiSystem>();
    auto* renderer = world.GetSystem<engine::Renderer>();
    engine::UiRenderer uiRenderer;
    engine::Node* fpsOverlay = BuildFpsOverlay(world);

    const bool screenshotMode = !o.screenshot.empty();
    const int frameLimit = o.frames > 0 ? o.frames : (screenshotMode ? 120 : -1);
    bool screenshotOk = false;
    auto last = Clock::now();
    bool firstFrame = true;
    for (int frame = 1; !world.QuitRequested(); ++frame) {
        bool saveF12 = false;
        for (const engine::WindowEvent& e : window.PollEvents()) {
            using T = engine::WindowEvent::Type;
            switch (e.type) {
            case T::Quit: world.RequestQuit(); break;
            case T::PointerDown: finger->PointerDown(e.position); break;
            case T::PointerMove: finger->PointerMove(e.position); break;
            case T::PointerUp: finger->PointerUp(e.position); break;
            case T::FocusLost:
            case T::FocusGained: {
                const bool on = e.type == T::FocusGained;
                if (ReplayRecorder* r = ReplayRecorder::Of(world)) r->Focus(on);
                world.BroadcastFocus(on);
                break;
            }
            case T::Resized: break;
            case T::KeyDown:
                if (e.key == engine::Key::Escape || e.key == engine::Key::Back) world.SetBackPressed();
                else if (e.key == engine::Key::F3) fpsOverlay->SetActive(!fpsOverlay->ActiveSelf());
                else if (e.key == engine::Key::F11) window.ToggleFullscreen();
                else if (e.key == engine::Key::F12) saveF12 = true;
                break;
            }
        }
        engine::PixelRect content = window.ContentRect();
        ui->SetScreenSize(content.width, content.height);
        engine::Camera::SetScreenSize(world, static_cast<float>(content.width), static_cast<float>(content.height));

        auto now = Clock::now();
        double realDt = std::chrono::duration<double>(now - last).count();
        last = now;
        // Screenshots and benchmarks want the same picture on any machine: fixed steps there.
        float dt = screenshotMode ? 1.0f / 60.0f : engine::PlayableFrameStep(realDt, world.GetTime().fixedDeltaTime);
        world.Frame(dt, screenshotMode ? dt : realDt);
        uiRenderer.SetOrigin(content.x, content.y);
        uiRenderer.Draw(world, content.width, content.height);
        if (firstFrame) {
            engine::Log::Info("first frame after ", MsSince(g_processStart), " ms from start-up");
            firstFrame = false;
        }
        if (saveF12) {
            std::string path = engine::ScreenshotPathIn(o.dataDir);
            if (window.SavePng(path)) engine::Log::Info("screenshot saved to ", path);
        }
        bool last = frameLimit > 0 && frame >= frameLimit;
        if (last && screenshotMode) {
            screenshotOk = window.SavePng(o.screenshot);
            if (screenshotOk) engine::Log::Info("screenshot: wrote ", o.screenshot);
            else engine::Log::Error("screenshot: could not write ", o.screenshot);
        }
        window.Swap();
        if (last) break;
        // Without vsync, hold the target frame rate ourselves.
        int target = world.GetTime().targetFrameRate > 0 ? world.GetTime().targetFrameRate : 60;
        if (!window.VsyncOn() && !screenshotMode) {
            double spent = std::chrono::duration<double>(Clock::now() - now).count();
            double budget = 1.0 / target;
            if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
    (void)renderer;
    uiRenderer.Shutdown();
    return screenshotMode && !screenshotOk ? 1 : 0;
}

} // namespace

int Run(int argc, char** argv) {
    g_processStart = Clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult pr = ParseOptions(args);
    if (!pr.error.empty()) {
        std::fprintf(stderr, "ballmaze: %s\n%s", pr.error.c_str(), UsageText().c_str());
        return 2;
    }
    Options o = pr.options;
    if (o.help) {
        std::printf("%s", UsageText().c_str());
        return 0;
    }
    if (o.version) {
        std::printf("ballmaze %s\n", BALLMAZE_VERSION);
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "ballmaze: cannot create data directory %s: %s\n", o.dataDir.c_str(), ec.message().c_str());
        return 2;
    }
    // Broken level data stops the game with the file, the field and the reason.
    const char* levelsEnv = std::getenv("BALLMAZE_LEVELS_DIR");
    std::string levelsDir = levelsEnv && *levelsEnv ? levelsEnv : std::string(BALLMAZE_ASSET_DIR) + "/levels";
    std::string levelError;
    LevelLibrary levels;
    if (!levels.LoadFrom(levelsDir, &levelError)) {
        std::fprintf(stderr, "ballmaze: bad level data: %s\n", levelError.c_str());
        return 2;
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
    engine::Storage storage;
    storage.Open(o.dataDir + "/progress.db");
    if (!o.replay.empty()) RestoreKeys(replay.start.keys, storage.Keys());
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
        // The world owns the game's services: its levels, its progress store, its generator.
        LevelLibrary::Install(world, std::move(levels));
        GameStorage::Install(world, &storage);
        world.GetRandom().Seed(o.seed);
        // The simulated clock starts every run the same: the seed gives each its own tick count.
        if (o.headless) world.GetTime().tickStartMs = HeadlessTickStart(o.seed);
        if (!o.replay.empty()) world.GetTime().tickStartMs = replay.start.tickStartMs;
        EngineSetup setup;
        setup.headless = o.headless;
        setup.window = window.get();
        setup.platform = o.platform;
        AddEngineSystems(world, setup);
        if (o.platform == "android") {
            SimulatedAndroidHost* sim = SimulatedAndroidHost::Install(world);
            if (!o.headless) BuildHostOverlay(world, sim);
        }
        RegisterStages(world);
        // Every headless run checks the game's counting and ending rules after each physics step.
        if (o.headless) PlayChecks::Install(world, stdout);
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
        if (rc != 0) {
        } else if (!world.HasStage(o.stage)) {
            std::fprintf(stderr, "ballmaze: unknown stage '%s'\n", o.stage.c_str());
            rc = 2;
        } else {
            world.LoadStageNow(o.stage);
            if (!o.replay.empty()) {
                std::function<void(engine::World&, float, double)> frame = [](engine::World& w, float dt, double real) {
                    w.Frame(dt, real);
                };
                std::shared_ptr<engine::UiRenderer> ui;
                if (!o.headless) {
                    ui = std::make_shared<engine::UiRenderer>();
                    frame = [&window, ui](engine::World& w, float dt, double real) {
                        for (const engine::WindowEvent& e : window->PollEvents())
                            if (e.type == engine::WindowEvent::Type::Quit) w.RequestQuit();
                        engine::PixelRect content = window->ContentRect();
                        w.Frame(dt, real);
                        ui->SetOrigin(content.x, content.y);
                        ui->Draw(w, content.width, content.height);
                        window->Swap();
                    };
                }
                rc = RunReplay(world, replay, stdout, frame);
                if (ui) ui->Shutdown();
            } else if (o.checkLevels) {
                rc = RunLevelChecker(world, o);
            } else if (o.autoplay) {
                BotSettings bot;
                bot.style = ParseBotStyle(o.bot).value_or(BotStyle::Calm);
                if (!o.headless) {
                    // Windowed autoplay: every bot frame is drawn, so a person can watch it play.
                    auto ui = std::make_shared<engine::UiRenderer>();
                    // With --screenshot, frame N of play (default 120) is also written to the file.
                    auto frameNo = std::make_shared<int>(0);
                    int shotAt = o.frames > 0 ? o.frames : 120;
                    bot.frame = [&window, &o, ui, frameNo, shotAt](engine::World& w) {
                        for (const engine::WindowEvent& e : window->PollEvents())
                            if (e.type == engine::WindowEvent::Type::Quit) w.RequestQuit();
                        engine::PixelRect content = window->ContentRect();
                        if (auto* us = w.GetSystem<engine::UiSystem>()) us->SetScreenSize(content.width, content.height);
                        w.Frame(1.0f / 60.0f);
                        ui->SetOrigin(content.x, content.y);
                        ui->Draw(w, content.width, content.height);
                        if (!o.screenshot.empty() && ++*frameNo == shotAt && window->SavePng(o.screenshot))
                            engine::Log::Info("screenshot: wrote ", o.screenshot);
                        window->Swap();
                    };
                    rc = RunAutoplay(world, o, stdout, bot);
                    ui->Shutdown();
                } else {
                    rc = RunAutoplay(world, o, stdout, bot);
                }
            } else {
                if (o.headless) rc = RunHeadless(world, o);
                else if (!o.screenshot.empty() && IsDrivenScreen(o.screen)) rc = RunScreenState(world, *window, o);
                else rc = RunWindowed(world, *window, o);
            }
        }
        if (ReplayRecorder* r = ReplayRecorder::Of(world)) r->Finish();
    }  // the world (and its renderer) goes before the window
    window.reset();
    return rc;
}

} // namespace app

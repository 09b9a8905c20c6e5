/*
 * Carries a run from its first frame to its exit code, one Step at a time. A feed decides before
 * each frame whether there is one and may set its time step or ask for a screenshot; Step then
 * gathers events and screen size, runs the world and presents the result. Whatever stops the run,
 * be it the feed, a quit, a signal, a frame limit or a final screenshot, passes through End, which
 * asks the feed for its result once and then destroys it. The two feeds here either let frames
 * pass or resume a script, and RunDesktop repeats Step, sleeping where nothing else paces it.
 */
#include "app/frame_driver.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <cstdio>
#include <optional>

#include "app/interrupt.h"
#include "app/play_checks.h"
#include "app/replay.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/render/window.h"
#include "engine/ui/ui_draw_system.h"
#include "engine/ui/ui_system.h"

namespace app {
namespace {
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Counts the nodes and everything below them: one root with two childless children gives 3.
size_t CountNodes(const std::vector<engine::Node*>& nodes) {
    size_t n = 0;
    for (auto* x : nodes) n += 1 + CountNodes(x->Children());
    return n;
}

// The process's start, for the first frame's log line.
const Clock::time_point g_processStart = Clock::now();

// Lets every frame go ahead with the driver's own clock, so the run ends only from outside the
// feed. The exit code comes from the play checks when a summary is asked for, else from the
// screenshot.
class FreePlay : public FrameFeed {
public:
    explicit FreePlay(bool summary) : summary_(summary) {}
    bool Before(FrameDriver&, FrameRequest&) override { return true; }
    int Finish(FrameDriver& d) override {
        engine::World& world = d.World();
        // Failure here means a screenshot frame was set but no shot was written, which includes a
        // run that was closed before reaching that frame.
        if (!summary_) return d.Settings().screenshotFrame > 0 && !d.ShotOk() ? 1 : 0;
        PlayChecks* checks = PlayChecks::Of(world);
        // A world without play checks counts as having no violations.
        int violations = checks ? checks->Total() : 0;
        std::printf("ballmaze: stage=%s frames=%lld sim_s=%.2f physics_steps=%lld nodes=%zu violations=%d wall_ms=%.1f\n",
                    world.CurrentStage().c_str(), static_cast<long long>(world.GetTime().frameCount),
                    world.GetTime().time, static_cast<long long>(world.GetTime().physicsStepCount),
                    CountNodes(world.Roots()), violations, MsSince(t0_));
        if (d.Interrupted()) std::printf("ballmaze: interrupted=1 (signal %d) after %d frames\n", InterruptSignal(), d.Frames());
        return violations > 0 ? 1 : 0;
    }

private:
    bool summary_;
    // Set when the feed is made, so wall_ms also covers what happens between that and the first
    // frame.
    Clock::time_point t0_ = Clock::now();
};

// Runs a script as the feed. The script keeps a pointer to root_, so this object must stay at one
// address once built. Its constructor only registers the script; the script's first code runs in
// the first Before.
class ScriptRun : public FrameFeed {
public:
    explicit ScriptRun(Script<int> s) : script_(std::move(s)) { script_.Start(root_); }
    bool Before(FrameDriver&, FrameRequest& request) override {
        if (!Script<int>::Resume(root_)) return false;
        // Resume clears the request before the script runs and the script's next wait fills it in,
        // so it can only be copied afterwards.
        request = root_.request;
        return true;
    }
    // A script stopped before its end (the window was closed) did not do its job; stopped by a
    // signal, it prints what it did so far.
    int Finish(FrameDriver& d) override {
        // The summary refers to the script's own state, which goes with it.
        std::function<void()> print = std::move(d.World().Context().Get<InterruptSummary>().print);
        // A moved-from function need not be empty, so it is cleared by hand; nothing can then call
        // into the script's state after it is gone.
        d.World().Context().Get<InterruptSummary>().print = nullptr;
        if (script_.Done()) return script_.Result();
        if (d.Interrupted() && print) print();
        return 1;
    }

private:
    ScriptRoot root_;
    Script<int> script_;
};

} // namespace

std::unique_ptr<FrameFeed> FreePlayFeed(bool headlessSummary) { return std::make_unique<FreePlay>(headlessSummary); }
std::unique_ptr<FrameFeed> ScriptFeed(Script<int> script) { return std::make_unique<ScriptRun>(std::move(script)); }

// The clock starts here, so the first step's real time includes any loading done between
// construction and that step. A UI drawing system must already be in the world to be told whether
// to draw.
FrameDriver::FrameDriver(engine::World& world, FrameDriverSettings settings, std::unique_ptr<FrameFeed> feed)
    : world_(world), settings_(std::move(settings)), feed_(std::move(feed)), last_(Clock::now()) {
    // A run without a window shows nothing, even in a world that could draw.
    SetPresenting(settings_.window != nullptr);
}

FrameDriver::~FrameDriver() = default;

// Without a window this stays off whatever is asked. While it is off, Step skips screenshots as
// well as the swap.
void FrameDriver::SetPresenting(bool on) {
    presenting_ = on && settings_.window;
    if (auto* ui = world_.GetSystem<engine::UiDrawSystem>()) ui->SetDrawing(presenting_);
}

int FrameDriver::TargetFrameRate() const {
    int target = world_.GetTime().targetFrameRate;
    return target > 0 ? target : 60;
}

// True only where nothing else limits the speed: with vsync on, presenting already waits for the
// display, and bots and replays run as fast as they can.
bool FrameDriver::Paced() const {
    return settings_.playerInput && settings_.clock == FrameDriverSettings::Clock::Real && settings_.window &&
           !settings_.window->VsyncOn();
}

// Passes the waiting window events to the game. F12 is only noted in saveF12, because the picture
// has to wait until this step's frame has been drawn.
void FrameDriver::PollWindow(bool& saveF12) {
    engine::Window& window = *settings_.window;
    auto* finger = world_.GetSystem<engine::Finger>();
    for (const engine::WindowEvent& e : window.PollEvents()) {
        using T = engine::WindowEvent::Type;
        // The queue is still emptied for a bot or a replay, so that closing the window is noticed.
        if (!settings_.playerInput) {
            if (e.type == T::Quit) world_.RequestQuit();
            continue;
        }
        switch (e.type) {
            case T::Quit: world_.RequestQuit(); break;
            case T::PointerDown:
                if (finger) finger->PointerDown(e.position);
                break;
            case T::PointerMove:
                if (finger) finger->PointerMove(e.position);
                break;
            case T::PointerUp:
                if (finger) finger->PointerUp(e.position);
                break;
            case T::FocusLost:
            case T::FocusGained: {
                const bool on = e.type == T::FocusGained;
                // The recorder gets the change before the game reacts to it.
                if (ReplayRecorder* r = ReplayRecorder::Of(world_)) r->Focus(on);
                world_.BroadcastFocus(on);
                break;
            }
            // Nothing to do: Step reads the content size again before each frame when
            // sizeFromWindow is set.
            case T::Resized: break;
            case T::KeyDown:
                if (e.key == engine::Key::Escape || e.key == engine::Key::Back) world_.SetBackPressed();
                else if (e.key == engine::Key::F3 && settings_.fpsOverlay)
                    settings_.fpsOverlay->SetActive(!settings_.fpsOverlay->ActiveSelf());
                else if (e.key == engine::Key::F11) window.ToggleFullscreen();
                else if (e.key == engine::Key::F12) saveF12 = true;
                break;
        }
    }
}

// Needs a window and a frame that is drawn but not yet swapped. The result stays in shotOk_ for
// the exit code.
bool FrameDriver::Shoot() {
    shotOk_ = settings_.window->SavePng(settings_.screenshotPath);
    if (shotOk_) engine::Log::Info("screenshot: wrote ", settings_.screenshotPath);
    else engine::Log::Error("screenshot: could not write ", settings_.screenshotPath);
    return shotOk_;
}

void FrameDriver::End() {
    // The first call settles the result; later ones change nothing.
    if (done_) return;
    done_ = true;
    exitCode_ = feed_ ? feed_->Finish(*this) : 0;
    // A signal outranks the feed's own result, by the shell's convention: SIGINT, number 2, gives
    // 130.
    if (interrupted_) exitCode_ = 128 + InterruptSignal();
    std::fflush(stdout);
    // Finish may still use the script's state, so the feed is destroyed only after it.
    feed_.reset();
}

bool FrameDriver::Step() {
    if (done_) return false;
    // A signal lets the last frame finish, then ends the run as its end would.
    if (InterruptSignal() != 0) {
        // Set before End, because the feeds read it in Finish to mark their summaries.
        interrupted_ = true;
        End();
        return false;
    }
    if (world_.QuitRequested()) {
        End();
        return false;
    }
    // A shot asked for after a given frame comes right after it: the feed does nothing first.
    const bool afterShot = endAfterShot_;
    FrameRequest request;
    // For the final shot the feed is not asked at all, so a script stays where it stopped and the
    // request keeps its defaults, which means the driver's clock.
    if (!afterShot && feed_ && !feed_->Before(*this, request)) {
        End();
        return false;
    }
    const bool shot = afterShot || request.shot;
    engine::Window* window = settings_.window;
    bool saveF12 = false;
    // Events come before the frame, so a press is seen by the frame of this same step.
    if (window) PollWindow(saveF12);
    if (window && settings_.sizeFromWindow) {
        engine::PixelRect content = window->ContentRect();
        if (auto* ui = world_.GetSystem<engine::UiSystem>()) ui->SetScreenSize(content.width, content.height);
        engine::Camera::SetScreenSize(world_, static_cast<float>(content.width), static_cast<float>(content.height));
    }

    auto now = Clock::now();
    const double realDt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    // These defaults are the Fixed clock, which is why it has no branch below.
    float dt = 1.0f / 60.0f;
    double real = dt;
    // A step of 0 is a valid request; only a negative one falls back to the clock. A feed that
    // sets dt must set realDt too, since both are taken as they are.
    if (request.dt >= 0) {
        dt = request.dt;
        real = request.realDt;
    } else if (settings_.clock == FrameDriverSettings::Clock::Headless) {
        dt = world_.HeadlessFrameTime();
        real = dt;
    } else if (settings_.clock == FrameDriverSettings::Clock::Real) {
        // After a half-second stall the game moves on by the limited step, while the real time
        // passed along is still the full 0.5 s.
        dt = engine::PlayableFrameStep(realDt, world_.GetTime().fixedDeltaTime);
        real = realDt;
    }
    world_.Frame(dt, real);  // its render phase draws the scene, then the UI
    ++frames_;

    if (window && presenting_) {
        if (frames_ == 1 && settings_.playerInput)
            engine::Log::Info("first frame after ", MsSince(g_processStart), " ms from start-up");
        if (saveF12) {
            std::string path = engine::ScreenshotPathIn(settings_.dataDir);
            if (window->SavePng(path)) engine::Log::Info("screenshot saved to ", path);
        }
        // Frames are counted from 1, so the default of -1 never matches. The picture is read
        // before Swap gives it away.
        if (shot || frames_ == settings_.screenshotFrame) Shoot();
        window->Swap();
    }
    if (afterShot) {
        End();
        // Replaces the code End took from the feed: this run is judged by its picture alone.
        exitCode_ = shotOk_ ? 0 : 1;
        return false;
    }
    // A quit asked for during the frame ends the run now, not one step later. A limit of 0 or less
    // means no limit.
    if ((settings_.frameLimit > 0 && frames_ >= settings_.frameLimit) || world_.QuitRequested()) {
        End();
        return false;
    }
    // With n = 5, frame 5 sets the flag and the next step draws frame 6, saves it and ends the
    // run.
    if (shootAfter_ >= 0 && frames_ == shootAfter_) endAfterShot_ = true;
    return true;
}

int RunDesktop(FrameDriver& driver) {
    while (true) {
#ifndef __EMSCRIPTEN__
        // Taken before the step, so the time the frame itself used is subtracted from the wait.
        const auto start = Clock::now();
#endif
        if (!driver.Step()) break;
        // Without vsync, hold the target frame rate here, between steps.
#ifndef __EMSCRIPTEN__
        if (driver.Paced()) {
            double spent = std::chrono::duration<double>(Clock::now() - start).count();
            double budget = 1.0 / driver.TargetFrameRate();
            // At 60 frames per second the budget is 16.67 ms; a step of 5 ms leaves 11.67, cut to
            // 11 whole milliseconds. A step over budget does not wait, and the lost time is not
            // made up later.
            if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
#endif
    }
    return driver.ExitCode();
}

} // namespace app

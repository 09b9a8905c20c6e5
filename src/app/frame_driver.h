// The one frame loop of every mode (free play, headless, autoplay, check-levels, screen states,
// screenshots, replays), written as a step: a platform calls Step() once per frame, a desktop
// loop in a `while`, a browser from its animation callback. A step never waits: what a mode
// still has to do lives in its feed (a script's coroutine frame, a replay's cursor), not in a
// loop's locals.
//
// One step: the feed's part (the bot's input, a replay's items) -> window events -> the screen
// size -> World::Frame (whose render phase draws the scene, then the UI) -> screenshots ->
// present.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/frame_script.h"

namespace engine {
class Node;
class Window;
class World;
}

namespace app {

class FrameDriver;

// What a mode does around the frames.
class FrameFeed {
public:
    virtual ~FrameFeed() = default;
    // Before each frame: input, what the frame is. False ends the run (no frame then).
    virtual bool Before(FrameDriver& driver, FrameRequest& request) = 0;
    // Once, at the end: summaries; the process exit code.
    virtual int Finish(FrameDriver& driver) = 0;
};

struct FrameDriverSettings {
    engine::Window* window = nullptr;  // null: headless, no events, nothing presented
    // The person's pointer and keys reach the game (free play); otherwise only closing the
    // window is heard, so a bot's or a replay's input is all the game gets.
    bool playerInput = false;
    // The window's content size is the screen size, every frame; off for a replay, whose
    // recording sets it.
    bool sizeFromWindow = true;
    // Headless: World::HeadlessFrameTime(). Fixed: 1/60 s, so pictures are the same on any
    // machine. Real: the real time between steps, at most two physics steps (PlayableFrameStep).
    // A feed's request with its own dt (a replay) overrides all three.
    enum class Clock { Headless, Fixed, Real } clock = Clock::Headless;
    int frameLimit = -1;      // the run ends after this many frames
    int screenshotFrame = -1;  // this frame is read back into screenshotPath before it is presented
    std::string screenshotPath;
    std::string dataDir;            // where F12 puts its pictures
    engine::Node* fpsOverlay = nullptr;  // F3 shows and hides it
};

class FrameDriver {
public:
    FrameDriver(engine::World& world, FrameDriverSettings settings, std::unique_ptr<FrameFeed> feed = nullptr);
    ~FrameDriver();
    // Before the first step (a script that steers this driver is made after it).
    void SetFeed(std::unique_ptr<FrameFeed> feed) { feed_ = std::move(feed); }
    bool HasFeed() const { return feed_ != nullptr; }

    // One frame. False when the run is over; ExitCode() then tells how it went.
    bool Step();
    bool Done() const { return done_; }
    // The run was stopped by SIGINT or SIGTERM (src/app/interrupt.h); feeds mark their summaries.
    bool Interrupted() const { return interrupted_; }
    int ExitCode() const { return exitCode_; }

    // A desktop loop should hold the frame rate itself after this step (no vsync, real clock).
    bool Paced() const;
    // The frame rate it should hold.
    int TargetFrameRate() const;

    engine::World& World() { return world_; }
    const FrameDriverSettings& Settings() const { return settings_; }
    int Frames() const { return frames_; }
    // Frames drawn and presented (on) or run unseen (off); windowed runs only.
    void SetPresenting(bool on);
    // The frame after frame n (counted from the start) is read back into the screenshot file;
    // the run then ends with 0 when it was written, else 1.
    void ShootAfterFrame(int n) { shootAfter_ = n; }
    // The last screenshot of the run was written.
    bool ShotOk() const { return shotOk_; }

private:
    void PollWindow(bool& saveF12);
    bool Shoot();
    void End();

    engine::World& world_;
    FrameDriverSettings settings_;
    std::unique_ptr<FrameFeed> feed_;
    bool done_ = false;
    bool interrupted_ = false;
    int exitCode_ = 0;
    int frames_ = 0;
    bool presenting_ = true;
    int shootAfter_ = -1;
    bool shotOk_ = false;
    bool endAfterShot_ = false;
    std::chrono::steady_clock::time_point last_;
};

// What a script-driven mode prints when a signal stops it before its end (its summary so far,
// marked interrupted). Set by the script in its world's context while it runs; cleared at its end.
struct InterruptSummary {
    std::function<void()> print;
};

// A feed that only makes frames: free play, and headless runs of --frames N (which print the
// run's summary line at the end).
std::unique_ptr<FrameFeed> FreePlayFeed(bool headlessSummary);
// A feed that runs a script; its result is the exit code.
std::unique_ptr<FrameFeed> ScriptFeed(Script<int> script);

// The desktop platform: steps until the run is over, holding the frame rate between steps.
int RunDesktop(FrameDriver& driver);
#ifdef __EMSCRIPTEN__
// The browser platform: one step per animation frame. Returns at once; the page keeps the
// driver (and everything on the stack below this call) alive until the run ends.
int RunBrowser(FrameDriver& driver);
// The world of the run the page drives (null before it starts): the page's hooks, called from
// script between frames, have no other way to it.
engine::World* PageWorld();
#endif

} // namespace app

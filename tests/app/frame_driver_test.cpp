// The frame driver makes exactly one frame per step and never waits inside one: a script runs
// between frames, one piece per step, and what a mode still has to do lives in the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_setup.h"
#include "app/frame_driver.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_draw_system.h"
#include "engine/ui/ui_system.h"

namespace {

using app::FrameDriver;
using app::NextFrame;
using app::Script;

// Steps a FrameDriver by hand over a bare World and checks how many frames it made, when it ended
// and with which exit code. The first test feeds it the nested scripts Outer and Inner, whose
// order shows in a Log stamped with the world's frame count. The second feeds it a CountingFeed
// and ends the run in three different ways. The log and the finish counter are held by reference
// and declared before the driver, so they outlive the script or feed that writes to them.
struct Log {
    engine::World* world;
    std::vector<std::string> lines;
    void At(const std::string& what) { lines.push_back(what + "@" + std::to_string(world->GetTime().frameCount)); }
};

Script<int> Inner(Log& log) {
    log.At("inner");
    co_await NextFrame();
    log.At("inner");
    co_return 40;
}

Script<int> Outer(Log& log) {
    log.At("outer");
    co_await NextFrame();
    int v = co_await Inner(log);
    log.At("outer");
    co_return v + 2;
}

// Counts its calls; ends after `frames` frames.
class CountingFeed : public app::FrameFeed {
public:
    CountingFeed(int frames, int& finishes) : left_(frames), finishes_(finishes) {}
    bool Before(FrameDriver&, app::FrameRequest& r) override {
        r.dt = 0.5f;  // a feed's own step wins over the clock
        r.realDt = 0.5;
        // Compared before it is decremented: a feed made with 4 answers true four times and false
        // on the fifth call.
        return left_-- > 0;
    }
    // The first call gives 11 and a second would give 12, so the exit code also betrays a repeated
    // finish.
    int Finish(FrameDriver&) override { return 10 + ++finishes_; }

private:
    int left_;
    int& finishes_;
};

} // namespace

TEST(FrameDriver, AScriptRunsOnePieceBetweenFramesAndItsResultIsTheExitCode) {
    engine::World world;
    Log log{&world, {}};
    FrameDriver driver(world, {}, app::ScriptFeed(Outer(log)));
    std::vector<long long> framesAfterStep;
    while (driver.Step()) framesAfterStep.push_back(world.GetTime().frameCount);
    // Two NextFrame waits make two frames. The third Step runs the ends of Inner and Outer
    // together, makes no frame and returns false.
    EXPECT_EQ(framesAfterStep, (std::vector<long long>{1, 2}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"outer@0", "inner@1", "inner@2", "outer@2"}));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.ExitCode(), 42);
    EXPECT_FALSE(driver.Step());  // over: no more frames
    EXPECT_EQ(world.GetTime().frameCount, 2);
}

TEST(FrameDriver, ARunEndsAtItsFrameLimitOnQuitOrWhenTheFeedStopsAndFinishesOnce) {
    struct Case {
        const char* what;
        int limit;
        int feedFrames;
        int quitAfter;  // frames, -1: never
        long long frames;
    };
    const Case cases[] = {
        {"frame limit", 3, 100, -1, 3},
        {"quit", -1, 100, 2, 2},
        {"the feed stops", -1, 4, -1, 4},
    };
    for (const Case& c : cases) {
        engine::World world;
        int finishes = 0;
        app::FrameDriverSettings settings;
        settings.frameLimit = c.limit;
        FrameDriver driver(world, settings, std::make_unique<CountingFeed>(c.feedFrames, finishes));
        // Quit is requested once frame 2 is complete, so the next Step ends the run and the count
        // stays at 2. A quitAfter of -1 never equals a frame count.
        while (driver.Step())
            if (world.GetTime().frameCount == c.quitAfter) world.RequestQuit();
        EXPECT_EQ(world.GetTime().frameCount, c.frames) << c.what;
        // Three frames of the feed's 0.5 give 1.5; time taken from the real clock would not match.
        EXPECT_DOUBLE_EQ(world.GetTime().time, 0.5 * static_cast<double>(c.frames)) << c.what;
        EXPECT_EQ(finishes, 1) << c.what;
        EXPECT_EQ(driver.ExitCode(), 11) << c.what;
        EXPECT_FALSE(driver.Step()) << c.what;
        EXPECT_EQ(finishes, 1) << c.what;
    }
}

TEST(FrameDriver, AHeadlessWorldHasNothingThatDraws) {
    engine::World world;
    app::EngineSetup setup;  // headless
    app::AddEngineSystems(world, setup);
    EXPECT_NE(world.GetSystem<engine::UiSystem>(), nullptr);  // layout and presses still run
    EXPECT_EQ(world.GetSystem<engine::Renderer>(), nullptr);
    EXPECT_EQ(world.GetSystem<engine::UiDrawSystem>(), nullptr);
}

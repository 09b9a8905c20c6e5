// The browser platform's loop: the frame driver steps once per animation frame. A headless run
// (the bot's levels) has nothing to show, so it steps for a slice of each animation frame
// instead, which keeps the page responsive and the run fast.
#include <emscripten.h>

#include <chrono>
#include <cstdio>

#include "app/frame_driver.h"
#include "app/replay.h"

namespace app {
namespace {

FrameDriver* running = nullptr;

void Ended(FrameDriver& driver) {
    emscripten_cancel_main_loop();
    // The desktop closes a recording when Run returns; the page's Run never does.
    if (ReplayRecorder* r = ReplayRecorder::Of(driver.World())) r->Finish();
    std::fflush(stdout);
    std::fflush(stderr);
    EM_ASM({ if (Module.ballmazeEnded) Module.ballmazeEnded($0); }, driver.ExitCode());
}

void OneFrame(void* arg) {
    auto& driver = *static_cast<FrameDriver*>(arg);
    if (driver.Settings().window) {
        if (!driver.Step()) Ended(driver);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(12))
        if (!driver.Step()) {
            Ended(driver);
            return;
        }
}

} // namespace

// The page's "save the recording": closes it (what follows is not recorded) so the file is
// complete. 1 when the run was being recorded.
extern "C" EMSCRIPTEN_KEEPALIVE int ballmaze_finish_recording() {
    ReplayRecorder* r = running ? ReplayRecorder::Of(running->World()) : nullptr;
    if (!r) return 0;
    r->Finish();
    return 1;
}

engine::World* PageWorld() { return running ? &running->World() : nullptr; }

int RunBrowser(FrameDriver& driver) {
    running = &driver;
    EM_ASM({ if (Module.ballmazeStarted) Module.ballmazeStarted(); });
    // Never returns: the stack below stays as it is (the world, the storage, the driver) while
    // the browser calls OneFrame, until the run ends.
    emscripten_set_main_loop_arg(OneFrame, &driver, 0, 1);
    return driver.ExitCode();
}

} // namespace app

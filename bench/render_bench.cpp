// CPU cost of preparing and submitting one frame of the render test scene with 1,000 balls of
// one material (offscreen GL unless a driver is set). Set BALLMAZE_BENCH_PNG=file.png to also
// save the benchmarked picture.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>

#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/render/test_scene.h"

using namespace engine;

static void BM_PrepareAndSubmitFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Window window;
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    if (!window.Open(o)) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        World world;
        auto* renderer = world.AddSystem<Renderer>(window);
        BuildRenderTestScene(world, static_cast<int>(state.range(0)));
        world.Frame(1.0f / 60.0f);
        glFinish();
        double prepareMs = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            renderer->Draw(world);
            auto t1 = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            prepareMs += renderer->Stats().prepareMs;
            // Let the GPU (llvmpipe threads) finish outside the measured part.
            window.Swap();
            glFinish();
        }
        // The renderer's own share; the rest of the frame time is the GL driver (llvmpipe
        // shades vertices on the calling thread).
        state.counters["prepare_ms"] = prepareMs / static_cast<double>(state.iterations());
        state.counters["ball_draw_calls"] = renderer->Stats().ballDrawCalls;
        state.counters["draw_calls"] = renderer->Stats().drawCalls;
        state.counters["instances"] = renderer->Stats().instances;
        if (const char* png = std::getenv("BALLMAZE_BENCH_PNG")) {
            renderer->Draw(world);
            window.SavePng(png);
        }
    }
    window.Close();
}
BENCHMARK(BM_PrepareAndSubmitFrame)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

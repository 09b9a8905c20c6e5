// A window resized mid-level: circular mouse drags around the maze on the new screen turn it
// the way the finger goes and as far as the same drags did before. Through the real window
// layer: a hidden offscreen SDL window, its resize and mouse events, and the frame driver's
// player input, as a person's game gets them.
#include <SDL.h>

#include <cmath>
#include <utility>

#include "app/frame_driver.h"
#include "engine/render/render_components.h"
#include "engine/render/window.h"
#include "flow_fixture.h"
#include "game/balls/rotate_controller.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class ResizeTurn : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Video and the GL library stay loaded for the process: a GL driver unloaded when the
        // window closes leaves its one-time allocations to the leak checker, unnamed and out of
        // reach of its suppressions for driver libraries.
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
        if (!glLoaded) GTEST_SKIP() << "no GL: " << SDL_GetError();
        engine::WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        o.msaaSamples = 0;
        if (!window_.Open(o)) GTEST_SKIP() << "no window: " << SDL_GetError();
        window_.SetMaxContentAspect(9.0f / 16.0f);
        // The game draws nothing (the geometry is tested, not the pictures); the window feeds its
        // events and its content size to the frame driver.
        run_ = std::make_unique<GameRun>(FlowTempDir("resize-turn") + "/progress.db", false, SimulatedAndroidHost::Settings{},
                                         app::StageOptions{});
        app::FrameDriverSettings s;
        s.window = &window_;
        s.playerInput = true;
        s.clock = app::FrameDriverSettings::Clock::Fixed;
        driver_ = std::make_unique<app::FrameDriver>(run_->world, s);
        Steps(10);
        run_->gm().Reset();  // the level built on the window's screen, as a person's game starts
        Steps(10);
        run_->gm().StartPlay();
        Steps(60);
    }
    void TearDown() override {
        driver_.reset();
        run_.reset();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(driver_->Step());
    }
    engine::Node* Maze() { return run_->level()->Controller->Target; }
    engine::CameraView View() { return engine::Camera::Main(run_->world)->View(); }
    // The maze's up, degrees clockwise from the screen's up.
    float Angle() {
        const Vec3 up = Maze()->Rotation() * Vec3(0, 1, 0);
        return std::atan2(up.x, up.y) * engine::kRad2Deg;
    }
    // A mouse event at a content pixel (origin bottom-left), in SDL's window coordinates.
    void Mouse(Uint32 type, Vec2 content) {
        const engine::PixelRect r = window_.ContentRect();
        int dw = 0, dh = 0;
        window_.DrawableSize(dw, dh);
        SDL_Event e{};
        e.type = type;
        const int x = static_cast<int>(std::lround(content.x + static_cast<float>(r.x) - 0.5f));
        const int y = static_cast<int>(std::lround(static_cast<float>(dh) - content.y - static_cast<float>(r.y) - 0.5f));
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The screen point 4 units from the maze's pivot, `deg` clockwise from up.
    Vec2 Around(float deg) {
        const float a = deg * engine::kDeg2Rad;
        const Vec3 s = View().WorldToScreen(Maze()->Position() + Vec3(4 * std::sin(a), 4 * std::cos(a), 0));
        return {s.x, s.y};
    }
    // A drag around the maze from `from` by `by` degrees, then the maze settles; its turn.
    float Drag(float from, float by) {
        const float before = Angle();
        Mouse(SDL_MOUSEBUTTONDOWN, Around(from));
        Steps(1);
        for (int i = 1; i <= 12; ++i) {
            Mouse(SDL_MOUSEMOTION, Around(from + by * static_cast<float>(i) / 12));
            Steps(1);
        }
        Mouse(SDL_MOUSEBUTTONUP, Around(from + by));
        Steps(90);
        return engine::Wrap180(Angle() - before);
    }
    std::pair<float, float> BothWays() { return {Drag(200, 60), Drag(260, -60)}; }

    engine::Window window_;
    std::unique_ptr<GameRun> run_;
    std::unique_ptr<app::FrameDriver> driver_;
};

} // namespace

TEST_F(ResizeTurn, DragsTurnTheMazeAsFarAfterTheWindowChangesShape) {
    const auto [cw0, ccw0] = BothWays();
    ASSERT_GT(cw0, 20.0f) << "a clockwise drag turns the maze clockwise";
    ASSERT_LT(ccw0, -20.0f);
    struct Case {
        int width, height;
    };
    // Landscape (pillarboxed), a tall phone (a wider view), and back to where it started.
    for (const Case k : {Case{960, 540}, Case{390, 844}, Case{540, 960}}) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        SDL_SetWindowSize(window_.Handle(), k.width, k.height);
        Steps(2);
        const engine::PixelRect r = window_.ContentRect();
        ASSERT_EQ(r.height, k.height) << "the window layer saw the resize";
        EXPECT_NEAR(engine::Camera::Main(run_->world)->fieldOfView,
                    GameManager::FieldOfViewFor(static_cast<float>(r.width), static_cast<float>(r.height)), 1e-3);
        ASSERT_FALSE(run_->gm().LevelCompleted || run_->gm().FailedThisLevel()) << "the level is still on";
        const auto [cw, ccw] = BothWays();
        EXPECT_NEAR(cw, cw0, 0.1f * cw0);
        EXPECT_NEAR(ccw, ccw0, -0.1f * ccw0);
    }
}

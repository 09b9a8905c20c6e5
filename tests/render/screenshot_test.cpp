// Renders the test scene in a real (offscreen) GL window and probes pixels of the picture.
#include <gtest/gtest.h>

#include "support/needs_gl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/render/test_scene.h"
#include "engine/render/text_raster.h"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

// Parameter: multisampling asked of the window. Without it the renderer draws through its own
// multisampled target and copies that to the window, a separate path worth covering.
class ScreenshotTest : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kW = 270, kH = 480;

    void SetUp() override {
        // Keeps a driver chosen from outside (x11 under Xvfb); none at all needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
        WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.hidden = true;
        o.vsync = false;
        o.msaaSamples = GetParam();
        if (!window_.Open(o)) SKIP_WITHOUT_GL() << "no GL context: " << SDL_GetError();
        renderer_ = world_.AddSystem<Renderer>(window_);
        ASSERT_TRUE(renderer_->Ok());
        scene_ = BuildRenderTestScene(world_, 50);
    }

    void Grab() {
        world_.Frame(1.0f / 60.0f);
        ASSERT_TRUE(window_.ReadPixels(pixels_, w_, h_));
        ASSERT_EQ(w_, kW);
        ASSERT_EQ(h_, kH);
    }
    // Pixel at screen point (origin bottom-left) of the last grab.
    Rgb At(Vec2 screen) const {
        int x = std::clamp(static_cast<int>(screen.x), 0, w_ - 1);
        int y = std::clamp(h_ - 1 - static_cast<int>(screen.y), 0, h_ - 1);
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Vec2 ScreenOf(const Vec3& world) const {
        Vec3 s = scene_.camera->View().WorldToScreen(world);
        return {s.x, s.y};
    }

    Window window_;  // declared first: the world (and its renderer) goes while the context lives
    World world_;
    Renderer* renderer_ = nullptr;
    RenderTestScene scene_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

// SDL video and its GL library stay up for the whole run: unloading them unloads the GL driver, and the leak checker
// then cannot tell the driver's own leftovers (suppressed by library name) from ours.
class SdlVideo : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Holding a GL library reference keeps the driver loaded between windows.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    }
    void TearDown() override { TextRaster::Shutdown(); }
};
const auto* const kVideo = ::testing::AddGlobalTestEnvironment(new SdlVideo);

int Dist(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

} // namespace

TEST_P(ScreenshotTest, SceneShowsSkyBallsAndLabel) {
    auto& S = renderer_->Settings();
    S.skyTop = Color(0.20f, 0.40f, 0.90f);
    S.skyBottom = Color(0.90f, 0.80f, 0.95f);
    Grab();

    // Sky where nothing is drawn: bluish near the top, the gradient brighter lower down.
    Rgb sky = At(ScreenOf(scene_.emptySpot));
    EXPECT_GT(sky.b, sky.r + 40) << sky.r << "," << sky.g << "," << sky.b;
    Rgb low = At({4, 4});
    EXPECT_GT(low.r, sky.r + 60);

    // Every probe ball shows its red where its centre projects.
    for (const Vec3& c : scene_.ballCentres) {
        Rgb p = At(ScreenOf(c));
        EXPECT_GT(p.r, 150) << "ball at " << c.x << "," << c.y;
        EXPECT_LT(p.g, p.r / 2);
        EXPECT_LT(p.b, p.r / 2);
    }

    // The label: some pixels in its box are near white (text), others dark violet (outline).
    Vec2 lo = ScreenOf(scene_.labelCentre - Vec3(scene_.labelHalfWidth, scene_.labelHalfHeight, 0));
    Vec2 hi = ScreenOf(scene_.labelCentre + Vec3(scene_.labelHalfWidth, scene_.labelHalfHeight, 0));
    int white = 0, outline = 0;
    for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y)
        for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) {
            Rgb p = At({static_cast<float>(x), static_cast<float>(y)});
            if (p.r > 235 && p.g > 235 && p.b > 235) ++white;
            if (Dist(p, {89, 64, 140}) < 60) ++outline;
        }
    EXPECT_GT(white, 40);
    EXPECT_GT(outline, 40);

    // All the balls share one material and one mesh: one draw call.
    EXPECT_EQ(renderer_->Stats().ballDrawCalls, 1);
    EXPECT_GE(renderer_->Stats().instances, 54);
}

TEST_P(ScreenshotTest, SharedMaterialRecolourAndPngRoundTrip) {
    scene_.ballMaterial->SetColor("_Color", Color(0.2f, 0.85f, 0.3f));
    Grab();
    Vec2 ball = ScreenOf(scene_.ballCentres[0]);
    Rgb p = At(ball);
    EXPECT_GT(p.g, 150);
    EXPECT_LT(p.r, p.g / 2);

    std::filesystem::create_directories(BALLMAZE_TEST_TMP);
    // One file per parameter: ctest runs the instances in parallel.
    std::string path = std::string(BALLMAZE_TEST_TMP) + "/render_scene_" + std::to_string(GetParam()) + ".png";
    std::filesystem::remove(path);
    ASSERT_TRUE(renderer_->Screenshot(path));
    SDL_Surface* img = IMG_Load(path.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(img);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, kW);
    EXPECT_EQ(rgba->h, kH);
    // Same pixel in the file (rows top to bottom) as read back, alpha forced opaque.
    int x = static_cast<int>(ball.x), y = kH - 1 - static_cast<int>(ball.y);
    const uint8_t* q = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    EXPECT_EQ(q[0], p.r);
    EXPECT_EQ(q[1], p.g);
    EXPECT_EQ(q[2], p.b);
    EXPECT_EQ(q[3], 255);
    SDL_FreeSurface(rgba);
}

TEST_P(ScreenshotTest, DepthTextureOnlyForFlaggedCameras) {
    Grab();
    EXPECT_EQ(renderer_->DepthTexture(scene_.camera), 0u);
    scene_.camera->depthTexture = true;
    Grab();
    EXPECT_NE(renderer_->DepthTexture(scene_.camera), 0u);
}

INSTANTIATE_TEST_SUITE_P(Msaa, ScreenshotTest, ::testing::Values(4, 0));

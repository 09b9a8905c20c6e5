// The complete level screen drawn in an offscreen window: the climb and the video offer. The
// pictures are kept in the test's temp folder for a look by eye.
#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "complete_fixture.h"
#include "engine/render/render_components.h"
#include "engine/render/text_raster.h"
#include "engine/ui/ui_draw_system.h"
#include "engine/render/window.h"

namespace {
struct Rgb {
    int r, g, b;
};
Rgb PixelAt(const std::vector<uint8_t>& px, int w, int h, engine::Vec2 screen) {
    int x = std::clamp(static_cast<int>(screen.x), 0, w - 1);
    int y = std::clamp(h - 1 - static_cast<int>(screen.y), 0, h - 1);
    const uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}
// A point of a UI node, given in its own layout units from its centre.
engine::Vec2 ScreenPoint(engine::Node* n, engine::Vec2 local) {
    engine::Vec3 p = n->TransformPoint({local.x, local.y, 0});
    return {p.x, p.y};
}
} // namespace

TEST(CompleteLevelScreenLook, TheClimbAndTheOfferDraw) {
#if defined(__SANITIZE_ADDRESS__)
    // The software GL driver keeps a few blocks until exit that the leak checker cannot attribute;
    // the screen's own code is leak-checked by the other tests of this folder.
    __lsan::ScopedDisabler driverAllocations;
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    engine::Window window;  // first: outlives the world and its renderer
    engine::WindowOptions o;
    o.width = 540;
    o.height = 960;
    o.hidden = true;
    o.vsync = false;
    if (!window.Open(o)) GTEST_SKIP() << "no GL context";
    FlagRun run("look", true, &window);
    run.kit->SetReady(true);
    run.gm().GemCounter = 480;
    run.Complete(95, 95, 2);
    CompleteLevelScreen& s = run.screen();
    LeaderBoardView& b = run.board();

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    engine::UiDrawSystem ui;
    // Frames as the game runs them, the last one with the UI drawn over the level.
    auto frames = [&](double seconds) {
        int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            if (auto* us = run.world.GetSystem<engine::UiSystem>()) us->SetScreenSize(o.width, o.height);
            engine::Camera::SetScreenSize(run.world, static_cast<float>(o.width), static_cast<float>(o.height));
            run.world.Frame(1.0f / 60.0f);
        }
        ui.Draw(run.world, o.width, o.height);
    };
    std::string dir = std::string(BALLMAZE_TEST_TMP);
    frames(1.9);  // mid-climb: the player's row enlarged over the scrolling rows
    ASSERT_TRUE(window.ReadPixels(px, w, h));
    EXPECT_TRUE(window.SavePng(dir + "/complete_climb.png"));
    // The player's row is bright; the video offer is orange from the start.
    Rgb row = PixelAt(px, w, h, ScreenPoint(b.playerItem->GetNode(), {150, 0}));
    EXPECT_GT(row.r + row.g + row.b, 3 * 220) << row.r << "," << row.g << "," << row.b;
    Rgb offer = PixelAt(px, w, h, ScreenPoint(s.CoinsRVBtn, {230, 0}));
    EXPECT_GT(offer.r, 200);
    EXPECT_LT(offer.b, 120);

    frames(3.2);  // the board has handed over and the decline has zoomed in
    ASSERT_TRUE(window.ReadPixels(px, w, h));
    EXPECT_TRUE(window.SavePng(dir + "/complete_offer.png"));
    // Second star filled, third one only an outline.
    Rgb star2 = PixelAt(px, w, h, ScreenPoint(s.FilledStar2, {0, 0}));
    Rgb star3 = PixelAt(px, w, h, ScreenPoint(s.FilledStar3, {0, 0}));
    EXPECT_GT(star2.r, 200);
    EXPECT_GT(star2.g, 160);
    EXPECT_LT(star3.r + star3.g, 200);

    // No video any more: the grey stand-in, its notice after a tap.
    run.kit->SetReady(false);
    run.Click(s.NotACoinsRVBtn);
    frames(0.2);
    ASSERT_TRUE(window.ReadPixels(px, w, h));
    EXPECT_TRUE(window.SavePng(dir + "/complete_not_available.png"));
    Rgb grey = PixelAt(px, w, h, ScreenPoint(s.NotACoinsRVBtn, {255, 0}));
    EXPECT_LT(std::abs(grey.r - grey.b), 40);
    EXPECT_GT(grey.r, 100);

    // Going on: the gems scatter over the middle of the screen.
    run.Click(s.NoThanksBtn);
    frames(0.3);
    ASSERT_TRUE(window.ReadPixels(px, w, h));
    EXPECT_TRUE(window.SavePng(dir + "/complete_gems.png"));
    int cyan = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) cyan += px[i] < 150 && px[i + 1] > 200 && px[i + 2] > 200;
    EXPECT_GT(cyan, 2000);
    ui.Shutdown();
}

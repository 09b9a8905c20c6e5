// Both shop pages drawn with no display (SDL's offscreen driver): every tile shows its ball, the
// selection frame is gold, locked balls are dimmed. The pictures are kept in the test's temp folder.
#include "flow/flow_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/ui/ui_draw_system.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "game/screens/screens.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct Frame {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Screen pixels, origin bottom-left, as the UI's world positions are.
    Rgb At(float x, float y) const {
        int px = static_cast<int>(x), py = h - 1 - static_cast<int>(y);
        const uint8_t* p = &rgba[static_cast<size_t>((py * w + px) * 4)];
        return {p[0], p[1], p[2]};
    }
};

bool Gold(const Rgb& c) { return c.r > 200 && c.g > 140 && c.r - c.b > 60; }
int Brightness(const Rgb& c) { return c.r + c.g + c.b; }

} // namespace

TEST(ShopPicture, BothPagesShowEachSkinsBallAndTheGoldFrame) {
#if defined(__SANITIZE_ADDRESS__)
    // The software GL driver keeps a few blocks until exit that the leak checker cannot attribute;
    // the shop's own code is leak-checked by the other tests of this folder.
    __lsan::ScopedDisabler driverAllocations;
#endif
    std::string dir = FlowTempDir("shop-picture");
    GameRun run(dir + "/progress.db", false);
    engine::Window window;
    engine::WindowOptions wo;
    wo.width = 540;
    wo.height = 960;
    wo.hidden = true;
    wo.vsync = false;
    if (!window.Open(wo)) GTEST_SKIP() << "no GL context here";
    engine::UiDrawSystem ui;
    auto draw = [&](const std::string& file) {
        if (auto* us = run.world.GetSystem<engine::UiSystem>()) us->SetScreenSize(540, 960);
        run.world.Frame(1.0f / 60);
        ui.Draw(run.world, 540, 960);
        Frame f;
        EXPECT_TRUE(window.ReadPixels(f.rgba, f.w, f.h));
        engine::SaveRgbaPng(dir + "/" + file, f.rgba, f.w, f.h);
        window.Swap();
        return f;
    };

    run.gm().GemCounter = 1500;
    run.gm().mainScreen->ShopOnClick();
    run.Seconds(0.5);
    ShopScreen& shop = *run.gm().shopScreen;
    for (int page = 0; page < 2; ++page) {
        shop.HSS->SetPage(page, false);
        Frame f = draw(page == 0 ? "page1.png" : "page2.png");
        ASSERT_EQ(f.w, 540);
        const auto& tiles = page == 0 ? shop.Page1 : shop.Page2;
        for (ShopItem* t : tiles) {
            engine::Node* ball = t->GetNode()->FindChild("Ball");
            engine::Vec3 c = ball->Position();
            // Left of the lock, on the ball's lit side: the ball's own colour, dimmed when locked.
            Rgb lit = f.At(c.x - 22, c.y + 12);
            Rgb tile = f.At(c.x - 70, c.y - 95);  // tile plate, outside the ball
            EXPECT_NE(Brightness(lit), Brightness(tile)) << t->ItemName;
            if (t->IsLock) {
                EXPECT_LT(Brightness(lit), 500) << t->ItemName;
            } else {
                EXPECT_GT(Brightness(lit), 300) << t->ItemName;
            }
        }
    }
    // The frame on the first page's selected tile: gold along its left edge.
    shop.HSS->SetPage(0, false);
    Frame f = draw("page1-again.png");
    engine::Vec3 s = shop.Selector->Position();
    int gold = 0;
    for (int dy = -60; dy <= 60; dy += 4) gold += Gold(f.At(s.x - 73, s.y + static_cast<float>(dy)));
    EXPECT_GT(gold, 20);

    // With the kit's videos on and one ready: its orange offer under the host's.
    app::StageOptions options;
    options.flags.hasNoRV = false;
    app::RegisterStages(run.world, options);
    run.world.LoadStageNow("Main");
    run.world.RunFrames(3);
    run.kit->SetReady(true);
    run.gm().mainScreen->ShopOnClick();
    run.Seconds(0.5);
    Frame v = draw("page1-videos.png");
    engine::Vec3 rv = run.gm().shopScreen->ShopRVButton->Position();
    Rgb orange = v.At(rv.x + 120, rv.y - 15);
    EXPECT_GT(orange.r, 200);
    EXPECT_GT(orange.g, 100);
    EXPECT_LT(orange.b, 90);

    // The kit's video pays out: a cloud of gems over the middle of the shop, drawn above the tiles.
    run.gm().shopScreen->ShopRVBtnClick();
    run.Seconds(0.3);
    Frame g = draw("gem-flight.png");
    int gems = 0;
    for (int y = 480 - 100; y < 480 + 100; ++y)
        for (int x = 270 - 100; x < 270 + 100; ++x) {
            Rgb c = g.At(static_cast<float>(x), static_cast<float>(y));
            gems += c.b > 200 && c.g > 180 && c.r < 150;
        }
    EXPECT_GT(gems, 3000);
    ui.Shutdown();
}

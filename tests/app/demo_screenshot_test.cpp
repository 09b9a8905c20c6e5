// The demo stage drawn with no display (SDL's offscreen driver): pixel probes of the written PNG.
#include <gtest/gtest.h>

#include "support/needs_gl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct Rgb {
    int r, g, b;
};
} // namespace

TEST(DemoScreenshot, SkyBallsAndTitleAreWhereTheyBelong) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/demo-shot";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string png = dir + "/demo.png";
    // The software GL driver keeps a few bytes of compiled shader code until exit, which the leak
    // checker cannot attribute; our own code is leak-checked by the in-process tests.
    std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " + std::string(BALLMAZE_BIN) + " --screenshot " + png +
                      " --screen demo --frames 240 --window 540x960 --data-dir " + dir + " > " + dir + "/log.txt 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc != 0 && !std::filesystem::exists(png)) SKIP_WITHOUT_GL() << "no GL context here (see " << dir << "/log.txt)";
    ASSERT_EQ(rc, 0);
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->w, 540);
    ASSERT_EQ(img->h, 960);
    auto at = [&](int x, int y) {  // y from the top, as in the file
        const uint8_t* p = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    // Sky where nothing is drawn: a soft blue-violet, brighter than mid grey.
    for (auto [x, y] : {std::pair{20, 500}, std::pair{520, 480}}) {
        Rgb s = at(x, y);
        EXPECT_GT(s.b, 180) << x << "," << y;
        EXPECT_GT(s.b, s.g) << x << "," << y;
    }
    // Balls pile up inside the turning ring: count their saturated colours there.
    int ballPixels = 0;
    for (int y = 170; y < 430; ++y)
        for (int x = 140; x < 400; ++x) {
            Rgb p = at(x, y);
            bool red = p.r > 200 && p.g < 140 && p.b < 150;
            bool yellow = p.r > 200 && p.g > 160 && p.b < 120;
            bool blue = p.b > 200 && p.r < 140 && p.g > 140;
            ballPixels += red || yellow || blue;
        }
    EXPECT_GT(ballPixels, 2000);
    // The panel's title: dark violet text on the light panel.
    int textPixels = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 100; x < 440; ++x) {
            Rgb p = at(x, y);
            textPixels += p.r < 140 && p.g < 120 && p.b > 90;
        }
    EXPECT_GT(textPixels, 300);
    SDL_FreeSurface(img);
}

// Every named screen reached through --screenshot --screen NAME (no display: SDL's offscreen
// driver), with pixel probes of the written PNG where each screen's signature parts must be.
#include <gtest/gtest.h>

#include "support/needs_gl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct Rgb {
    int r, g, b;
};
using Colour = std::function<bool(const Rgb&)>;

bool Gold(const Rgb& p) { return p.r > 200 && p.g > 150 && p.b < 110; }
bool Red(const Rgb& p) { return p.r > 200 && p.g < 130 && p.b < 140; }
bool Green(const Rgb& p) { return p.g > 170 && p.r < 130 && p.b < 130; }
bool Blue(const Rgb& p) { return p.b > 200 && p.r < 120 && p.g > 110 && p.g < 190; }
bool Orange(const Rgb& p) { return p.r > 220 && p.g > 120 && p.g < 200 && p.b < 90; }
bool White(const Rgb& p) { return p.r > 225 && p.g > 225 && p.b > 225; }
bool DarkViolet(const Rgb& p) { return p.r < 90 && p.g < 75 && p.b > 50 && p.b < 150 && p.b > p.g; }

struct Probe {
    const char* what;
    int x0, y0, x1, y1;  // a box in the 540 x 960 picture, y from the top
    Colour colour;
    int atLeast;      // pixels of that colour in the box
    int atMost = -1;  // and no more than this many (-1: any number)
};

struct ScreenCase {
    const char* screen;
    std::vector<Probe> probes;
    const char* platform = "other";  // "android": with the simulated host's banner
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.screen << " (" << c.platform << ")"; }

class ScreenShot : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenShot, ShowsItsSignatureParts) {
    const ScreenCase& c = GetParam();
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/screen-shot-" + c.screen + "-" + c.platform;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string png = dir + "/" + c.screen + ".png";
    // The software GL driver keeps a few bytes of compiled shader code until exit, which the leak
    // checker cannot attribute; our own code is leak-checked by the in-process tests.
    std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " + std::string(BALLMAZE_BIN) +
                      " --screenshot " + png + " --screen " + c.screen + " --platform " + c.platform +
                      " --window 540x960 --data-dir " + dir +
                      " > " + dir + "/log.txt 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc != 0 && !std::filesystem::exists(png)) SKIP_WITHOUT_GL() << "no GL context here (see " << dir << "/log.txt)";
    ASSERT_EQ(rc, 0) << "see " << dir << "/log.txt";
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->w, 540);
    ASSERT_EQ(img->h, 960);
    for (const Probe& p : c.probes) {
        int n = 0;
        for (int y = p.y0; y < p.y1; ++y)
            for (int x = p.x0; x < p.x1; ++x) {
                const uint8_t* q = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 4;
                n += p.colour(Rgb{q[0], q[1], q[2]});
            }
        EXPECT_GE(n, p.atLeast) << c.screen << ": " << p.what << " (" << png << ")";
        if (p.atMost >= 0) {
            EXPECT_LE(n, p.atMost) << c.screen << ": " << p.what << " (" << png << ")";
        }
    }
    SDL_FreeSurface(img);
}

// Boxes and counts from pictures looked at by eye; each box holds one part in the screen's colours
// and the counts are about half of what the part covers.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenShot,
    ::testing::Values(
        ScreenCase{"main",
                   {{"gold title", 130, 55, 410, 130, Gold, 1500},
                    {"blue shop button", 15, 445, 100, 535, Blue, 2500},
                    {"dark settings button", 20, 20, 90, 90, DarkViolet, 1500}}},
        // With the banner (its strip from row 875 down) the level's picture ends above it: the
        // bucket's white floor stands clear of the strip, the stand's violet under it.
        ScreenCase{"main",
                   {{"white bucket floor above the banner", 150, 760, 390, 820, White, 5000},
                    {"no bucket floor just over the banner", 150, 850, 390, 872, White, 0, 200}},
                   "android"},
        ScreenCase{"play",
                   {{"red restart button", 440, 35, 510, 105, Red, 1500},
                    {"dark ball counter", 25, 42, 145, 98, DarkViolet, 2500}}},
        ScreenCase{"complete",
                   {{"blue title banner", 60, 105, 480, 225, Blue, 22000},
                    {"gold stars", 130, 245, 410, 330, Gold, 3000},
                    {"dark leader board", 60, 410, 480, 700, DarkViolet, 50000}}},
        ScreenCase{"fail",
                   {{"red ribbon", 115, 140, 425, 210, Red, 8000},
                    {"green restart button", 115, 495, 425, 575, Green, 9000}}},
        ScreenCase{"shop",
                   {{"gold heading", 185, 55, 355, 105, Gold, 800},
                    {"gold selection frame", 32, 200, 190, 415, Gold, 1500},
                    {"dark card", 15, 420, 525, 660, DarkViolet, 50000}}},
        ScreenCase{"settings",
                   {{"dark dialog card", 60, 190, 480, 770, DarkViolet, 100000},
                    {"green switches", 315, 305, 440, 445, Green, 5000},
                    {"blue policy buttons", 120, 505, 420, 640, Blue, 15000}}},
        ScreenCase{"nogems",
                   {{"orange video button", 130, 565, 410, 635, Orange, 9000},
                    {"red close cross", 422, 258, 478, 312, Red, 1200}}},
        ScreenCase{"userinfo",
                   {{"dark page card", 50, 160, 490, 800, DarkViolet, 130000},
                    {"green back button", 155, 708, 385, 772, Green, 7000}}}));

} // namespace

// Window point to content pixel conversion (SDL's top-left origin to bottom-left pixels).
#include <gtest/gtest.h>

#include <string>

#include "engine/render/window.h"

using namespace engine;

TEST(WindowCoordinates, PointsLandOnPixelCentresBottomLeft) {
    struct Case {
        std::string name;
        float x, y;
        int ww, wh, dw, dh;
        PixelRect content;
        Vec2 expected;
    };
    const Case cases[] = {
        {"top-left pixel", 0, 0, 540, 960, 540, 960, {0, 0, 540, 960}, {0.5f, 959.5f}},
        {"bottom-right pixel", 539, 959, 540, 960, 540, 960, {0, 0, 540, 960}, {539.5f, 0.5f}},
        {"middle", 270, 480, 540, 960, 540, 960, {0, 0, 540, 960}, {270.5f, 479.5f}},
        // High-density display: two drawable pixels per window unit.
        {"hidpi", 10, 20, 540, 960, 1080, 1920, {0, 0, 1080, 1920}, {21.0f, 1879.0f}},
        // Landscape fullscreen with portrait content in the middle: positions are content-relative.
        {"pillarboxed", 1000, 0, 1920, 1080, 1920, 1080, {656, 0, 608, 1080}, {344.5f, 1079.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 p = WindowPointToContent(c.x, c.y, c.ww, c.wh, c.dw, c.dh, c.content);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
}

TEST(WindowCoordinates, ContentKeepsTheAspectLimit) {
    struct Case {
        int w, h;
        float maxAspect;
        PixelRect expected;
    };
    const Case cases[] = {
        {540, 960, 0.0f, {0, 0, 540, 960}},          // no limit
        {540, 960, 9.0f / 16.0f, {0, 0, 540, 960}},  // exactly portrait
        {1920, 1080, 9.0f / 16.0f, {656, 0, 608, 1080}},
        {500, 1200, 9.0f / 16.0f, {0, 0, 500, 1200}},  // narrower than the limit: untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(FitContent(c.w, c.h, c.maxAspect), c.expected);
    }
}

TEST(WindowCoordinates, ScreenshotNamesAreFreshPngPaths) {
    std::string p = ScreenshotPathIn("/tmp/nowhere");
    EXPECT_EQ(p.rfind("/tmp/nowhere/screenshot-", 0), 0u);
    EXPECT_EQ(p.substr(p.size() - 4), ".png");
}

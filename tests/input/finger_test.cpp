// The finger: swept angle around a point, press capture, dampening, scripted input.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/finger.h"

using namespace engine;

namespace {
Vec2 OnCircle(float degFromUpClockwise, float r = 100, Vec2 c = {500, 500}) {
    float a = degFromUpClockwise * kDeg2Rad;
    return {c.x + r * std::sin(a), c.y + r * std::cos(a)};
}
} // namespace

TEST(Finger, SweptAngleIsClockwisePositiveAndWrapsAcrossTheBackLine) {
    struct Case {
        float from, to, expect;
    } cases[] = {
        {0, 10, 10},      // up -> a little right: clockwise
        {10, 0, -10},     // back
        {170, -170, 20},  // crossing straight down, clockwise
        {-170, 170, -20}, // crossing straight down, anticlockwise
        {90, 270, 180},   // half a turn reads +180, never -180
        {45, 45, 0},
    };
    for (auto& c : cases) {
        World w;
        auto* f = w.AddSystem<Finger>();
        f->PointerDown(OnCircle(c.from));
        w.Frame(1.0f / 60);
        EXPECT_EQ(f->SweptAngle({500, 500}), 0.0f);  // the press frame has no previous point
        f->PointerMove(OnCircle(c.to));
        w.Frame(1.0f / 60);
        EXPECT_NEAR(f->SweptAngle({500, 500}), c.expect, 1e-3) << c.from << " -> " << c.to;
        w.Frame(1.0f / 60);
        EXPECT_NEAR(f->SweptAngle({500, 500}), 0.0f, 1e-4);  // no move this frame
    }
}

TEST(Finger, PressCapturedByUiIsInvisibleToTheGame) {
    World w;
    auto* f = w.AddSystem<Finger>();
    f->PointerDown({10, 10});
    w.Frame(1.0f / 60);
    EXPECT_TRUE(f->PressedThisFrame());
    f->CapturePress();
    EXPECT_TRUE(f->RawDown());
    EXPECT_FALSE(f->Down());
    f->PointerMove(OnCircle(30));
    w.Frame(1.0f / 60);
    EXPECT_EQ(f->SweptAngle({500, 500}), 0.0f);
    f->PointerUp({10, 10});
    w.Frame(1.0f / 60);
    EXPECT_TRUE(f->ReleasedThisFrame());
    f->PointerDown({20, 20});
    w.Frame(1.0f / 60);
    EXPECT_TRUE(f->Down());  // a new press is the game's again
}

TEST(Finger, DampeningAndWorldPositionAndScript) {
    EXPECT_FLOAT_EQ(Finger::Dampening(-1, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ(Finger::Dampening(0, 0.02f), 0.0f);
    EXPECT_NEAR(Finger::Dampening(10, 0.02f), 1 - std::exp(-0.2f), 1e-6);

    World w;
    auto* f = w.AddSystem<Finger>();
    CameraView cam;
    cam.position = {0, 0, -10};
    cam.width = 100;
    cam.height = 200;
    f->Play({{0.05, Finger::ScriptStep::Down, {50, 100}}, {0.1, Finger::ScriptStep::Up, {50, 100}}});
    w.Frame(1.0f / 60);
    EXPECT_FALSE(f->RawDown());
    w.RunFrames(3);
    EXPECT_TRUE(f->RawDown());
    Vec3 p = f->WorldPosition(10, cam);
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    w.RunFrames(4);
    EXPECT_FALSE(f->RawDown());
    EXPECT_FALSE(f->ScriptRunning());
}

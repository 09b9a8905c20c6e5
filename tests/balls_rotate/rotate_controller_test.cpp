// The maze controller on a bare world: drag angles (across the line below the pivot too), the
// distance factor, damping, and extra targets turning with or against the maze.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "game/balls/rotate_controller.h"

namespace {
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

// A camera at z = -14 looking at a maze pivot at the origin, a finger and one controller.
struct Dial {
    engine::World world;
    engine::Finger* finger = nullptr;
    engine::Node* maze = nullptr;
    RotateController* c = nullptr;

    explicit Dial(float damping = -1, Vec3 axis = {0, 0, -1}, int targets = 0, Vec3 at = {0, 0, 0}) {
        finger = world.AddSystem<engine::Finger>();
        engine::Node* cam = world.CreateNode("Camera");
        cam->SetPosition({0, 0, -14});
        cam->AddComponent<engine::Camera>()->fieldOfView = 50;
        maze = world.CreateNode("Maze");
        maze->SetPosition(at);
        c = maze->AddComponent<RotateController>();
        c->Target = maze;
        c->Axis = axis;
        c->Damping = damping;
        for (int i = 0; i < targets; ++i) c->Targets.push_back({world.CreateNode("T"), 1});
        world.RunFrames(2);
    }
    // Screen point of the world point at `radius` from the pivot, `deg` clockwise from up.
    Vec2 At(float radius, float deg) {
        float a = deg * engine::kDeg2Rad;
        Vec3 s = engine::Camera::Main(world)->View().WorldToScreen(maze->Position() +
                                                                   Vec3{radius * std::sin(a), radius * std::cos(a), 0});
        return {s.x, s.y};
    }
    void Drag(float radius, float fromDeg, float toDeg) {
        finger->PointerDown(At(radius, fromDeg));
        world.RunFrames(1);
        finger->PointerMove(At(radius, toDeg));
        world.RunFrames(1);
        finger->PointerUp(At(radius, toDeg));
        world.RunFrames(1);
    }
    // Signed turn of the maze about `axis`, degrees.
    float Turned(Vec3 axis = {0, 0, -1}) const { return SignedAngle(maze->LocalRotation(), axis); }
    static float SignedAngle(const Quat& q, Vec3 axis) {
        float angle = glm::degrees(glm::angle(q));
        Vec3 a = glm::axis(q);
        if (angle > 180) angle -= 360;
        return glm::dot(a, glm::normalize(axis)) < 0 ? -angle : angle;
    }
};

TEST(RotateController, DragAngleIsWrappedAcrossTheLineBelowThePivot) {
    struct Case {
        float from, to, turn;
    };
    const Case cases[] = {
        {170, 190, 20},   // clockwise through straight down: +180 -> -170 on the measured angle
        {190, 170, -20},  // and back
        {-10, 10, 20},    // through straight up
        {90, 60, -30},
    };
    for (const Case& k : cases) {
        Dial d;
        d.Drag(5, k.from, k.to);
        d.world.RunFrames(3);  // Damping < 0: everything pending is applied at the next step
        EXPECT_NEAR(d.Turned(), k.turn, 0.05f) << k.from << " -> " << k.to;
        EXPECT_NEAR(glm::angle(d.c->remainingDelta), 0.0f, 1e-4f);
    }
}

// A resized window, fullscreen or a turned phone: the dial's pivot moves with the maze on the
// screen, so the same drags around the maze turn it as far as before, each way.
TEST(RotateController, ThePivotFollowsTheScreenWhenItChangesShape) {
    struct Case {
        float width, height;
    };
    const Case cases[] = {{960, 540}, {390, 844}, {304, 540}, {1080, 1920}};
    auto drags = [](Dial& d) {
        d.Drag(3, 20, 80);
        d.world.RunFrames(3);
        const float cw = d.Turned();
        d.Drag(3, 80, 20);
        d.world.RunFrames(3);
        return std::pair<float, float>{cw, d.Turned() - cw};
    };
    Dial before(-1, {0, 0, -1}, 0, {1.5f, -2.0f, 0});
    const auto [cw0, ccw0] = drags(before);
    ASSERT_GT(cw0, 30.0f);
    ASSERT_LT(ccw0, -30.0f);
    for (const Case& k : cases) {
        Dial d(-1, {0, 0, -1}, 0, {1.5f, -2.0f, 0});
        engine::Camera::SetScreenSize(d.world, k.width, k.height);
        // As the game manager refits the view to the new shape.
        engine::Camera::Main(d.world)->fieldOfView = k.width / k.height < 0.5625f ? 60 : 50;
        d.world.RunFrames(1);
        const auto [cw, ccw] = drags(d);
        EXPECT_NEAR(cw, cw0, 0.1f * cw0) << k.width << "x" << k.height;
        EXPECT_NEAR(ccw, ccw0, 0.1f * -ccw0) << k.width << "x" << k.height;
    }
}

TEST(RotateController, ClockwiseDragTurnsTheMazeClockwiseOnScreenWithAxisTowardsTheCamera) {
    Dial d;
    Vec3 s0 = engine::Camera::Main(d.world)->View().WorldToScreen(d.maze->Position() + d.maze->Up());
    d.Drag(5, 0, 30);
    d.world.RunFrames(3);
    Vec3 s1 = engine::Camera::Main(d.world)->View().WorldToScreen(d.maze->Position() + d.maze->Up());
    EXPECT_GT(s1.x, s0.x + 1);  // the maze's top moved right: clockwise, with the finger
}

TEST(RotateController, FingerDistanceScalesTheTurnAndOnlyTargetsLiftTheCap) {
    struct Case {
        float radius;
        int targets;
        float factor;
    };
    const Case cases[] = {{2, 0, 0.5f}, {4, 0, 1.0f}, {6, 0, 1.0f}, {6, 1, 1.5f}};
    for (const Case& k : cases) {
        Dial d(-1, {0, 0, -1}, k.targets);
        d.Drag(k.radius, 0, 40);
        d.world.RunFrames(3);
        EXPECT_NEAR(d.Turned(), 40 * k.factor, 0.1f) << "radius " << k.radius << " targets " << k.targets;
    }
}

TEST(RotateController, EachStepAppliesTheDampedShareOfWhatIsPending) {
    struct Case {
        float damping;
        float applied;  // share of the pending turn applied by one 0.02 s step
    };
    const Case cases[] = {{10, 1 - std::exp(-0.2f)}, {-1, 1}, {-0.001f, 1}, {0, 0}};
    for (const Case& k : cases) {
        Dial d(k.damping, {0, 0, 1});
        d.c->SetEnabled(false);  // steps by hand
        d.c->Damping = k.damping;
        d.c->remainingDelta = engine::AngleAxis(40, {0, 0, 1});
        d.c->UpdateRotation(0.02f);
        EXPECT_NEAR(d.Turned({0, 0, 1}), 40 * k.applied, 0.02f) << "damping " << k.damping;
        EXPECT_NEAR(Dial::SignedAngle(d.c->remainingDelta, {0, 0, 1}), 40 * (1 - k.applied), 0.02f);
    }
    // After n steps (1 - f)^n is still pending.
    Dial d(10, {0, 0, 1});
    d.c->SetEnabled(false);
    d.c->remainingDelta = engine::AngleAxis(60, {0, 0, 1});
    for (int i = 0; i < 5; ++i) d.c->UpdateRotation(0.02f);
    EXPECT_NEAR(Dial::SignedAngle(d.c->remainingDelta, {0, 0, 1}), 60 * std::pow(std::exp(-0.2f), 5), 0.02f);
}

TEST(RotateController, TargetsTurnAgainstTheMazeForDirOneAndWithItOtherwise) {
    struct Case {
        int dir;
        float sign;
    };
    const Case cases[] = {{1, -1}, {-1, 1}, {0, 1}};
    for (const Case& k : cases) {
        Dial d(10, {0, 0, 1}, 1);
        d.c->Targets[0].Dir = k.dir;
        d.c->SetEnabled(false);
        d.c->remainingDelta = engine::AngleAxis(50, {0, 0, 1});
        for (int i = 0; i < 4; ++i) {
            d.c->UpdateRotation(0.02f);
            float maze = d.Turned({0, 0, 1});
            float target = Dial::SignedAngle(d.c->Targets[0].Target->LocalRotation(), {0, 0, 1});
            EXPECT_NEAR(target, k.sign * maze, 1e-3f) << "dir " << k.dir << " step " << i;
        }
        EXPECT_GT(d.Turned({0, 0, 1}), 10.0f);
    }
}

TEST(RotateController, NoFingerAddsNothingAndThePendingTurnStillSettles) {
    Dial d(10, {0, 0, -1});
    d.Drag(5, 0, 45);
    float early = d.Turned();
    d.world.RunFrames(120);  // finger up all along
    EXPECT_LT(early, 45.0f);
    EXPECT_NEAR(d.Turned(), 45.0f, 0.1f);
}

TEST(RotateController, DragsWhileSwitchedOffPileUpAndAreCaughtUpLater) {
    Dial d(-1);
    d.c->SetEnabled(false);
    d.Drag(5, 0, 25);
    d.Drag(5, 100, 120);
    d.world.RunFrames(10);
    EXPECT_NEAR(d.Turned(), 0.0f, 1e-3f);
    EXPECT_NEAR(Dial::SignedAngle(d.c->remainingDelta, {0, 0, -1}), 45.0f, 0.1f);
    d.c->SetEnabled(true);
    d.world.RunFrames(3);
    EXPECT_NEAR(d.Turned(), 45.0f, 0.1f);
}

} // namespace

// Node shorthands: moves and scales in world and local space, the two rotate modes, and the
// rotation shake.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "tween_fixture.h"

using namespace engine;

namespace {
// Drives the node tweens frame by frame and compares the node's transform with values worked out
// by hand. The node hangs under a parent at x = 2 with scale 2, so its world position is (2, 0, 0)
// plus twice the local one, and a tween that mixes up the two spaces misses its target. Each test
// puts the node into a known pose first, because a tween takes its start from the current pose,
// then starts the tween and steps the world. The shake tests also depend on the world's random
// generator.
struct NodeTweens : TweenWorld {
    Node* parent = world.CreateNode("parent");
    Node* node = world.CreateNode("node", parent);
    NodeTweens() {
        // A parent that makes world and local values differ.
        parent->SetLocalPosition({2, 0, 0});
        parent->SetLocalScale(Vec3(2));
    }
};

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(NodeTweens, MovesAndScalesLandInTheirSpace) {
    struct Case {
        const char* name;
        std::function<Tween(Node*)> start;
        std::function<Vec3(Node*)> read;
        Vec3 end;
    };
    // An axis tween leaves the other two components alone, so its end repeats the start there:
    // world y goes from 1 to 3 while x stays 4 and z stays 2.
    const Case cases[] = {
        {"move world", [](Node* n) { return tween::Move(n, {5, 1, 0}, 1); }, [](Node* n) { return n->Position(); }, {5, 1, 0}},
        {"move local", [](Node* n) { return tween::LocalMove(n, {1, 1, 0}, 1); },
         [](Node* n) { return n->LocalPosition(); }, {1, 1, 0}},
        {"move world y", [](Node* n) { return tween::MoveAxis(n, 1, 3, 1); }, [](Node* n) { return n->Position(); },
         {4, 3, 2}},
        {"move local x", [](Node* n) { return tween::MoveAxis(n, 0, -1, 1, Space::Local); },
         [](Node* n) { return n->LocalPosition(); }, {-1, 0.5f, 1}},
        {"scale all", [](Node* n) { return tween::Scale(n, Vec3(1, 2, 3), 1); },
         [](Node* n) { return n->LocalScale(); }, {1, 2, 3}},
        {"scale uniform", [](Node* n) { return tween::Scale(n, 0.0f, 1); }, [](Node* n) { return n->LocalScale(); },
         {0, 0, 0}},
        {"scale y", [](Node* n) { return tween::ScaleAxis(n, 1, 0, 1); }, [](Node* n) { return n->LocalScale(); },
         {0.5f, 0, 0.5f}},
    };
    // The pose is set again for each case, since the previous tween left the node at its own end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->SetLocalPosition({1, 0.5f, 1});  // world (4, 1, 2)
        node->SetLocalScale(Vec3(0.5f));
        const Vec3 from = c.read(node);
        Tween t = c.start(node).SetEase(Ease::Linear);
        Frames(5);
        // Five frames of 0.1 s are half of the one second, and a linear tween is then at the mean
        // of both ends: the world move from (4, 1, 2) to (5, 1, 0) reads (4.5, 1, 1).
        ExpectNear(c.read(node), (from + c.end) * 0.5f);
        Frames(5);
        ExpectNear(c.read(node), c.end);
        EXPECT_TRUE(t.IsComplete());
    }
    EXPECT_FALSE(tween::MoveAxis(node, 3, 1, 1));  // no such axis
}

TEST_F(NodeTweens, RotateFullDifferenceTurnsThroughTheAnglesShortestTakesTheShortWay) {
    struct Case {
        const char* name;
        RotateMode mode;
        float fromZ, toZ;
        float midZ;    // Euler z read back halfway
        float turned;  // signed degrees turned over the whole tween
    };
    // FullDifference turns by toZ - fromZ as given, so 0 to 720 makes two whole turns. Shortest
    // reduces that difference to at most half a turn: 0 to 350 becomes -10, which passes 355
    // halfway.
    const Case cases[] = {
        {"full 180 to 360", RotateMode::FullDifference, 180, 360, 270, 180},
        {"full 0 to 720", RotateMode::FullDifference, 0, 720, 0, 720},
        {"full 0 to 350", RotateMode::FullDifference, 0, 350, 175, 350},
        {"shortest 0 to 350", RotateMode::Shortest, 0, 350, 355, -10},
        {"shortest 180 to 90", RotateMode::Shortest, 180, 90, 135, -90},
        {"shortest 170 to 0", RotateMode::Shortest, 170, 0, 85, -170},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->SetEuler({0, 0, c.fromZ});
        tween::Rotate(node, {0, 0, c.toZ}, 1.0f, c.mode).SetEase(Ease::Linear);
        // Summed from the frame steps, because an Euler reading wraps and cannot tell 720 from 0.
        // Wrapping each step gives its sign back as long as a step stays under 180 degrees; the
        // fastest case makes 720 / 20 = 36.
        float turned = 0;
        float last = node->Euler().z;
        for (int i = 1; i <= 20; ++i) {
            world.Frame(0.05f);
            const float z = node->Euler().z;
            turned += Wrap180(z - last);
            last = z;
            if (i == 10) {
                // Compared as a wrapped difference, so that readings of 0 and 360 count as equal.
                EXPECT_NEAR(Wrap180(z - c.midZ), 0, 1e-2f);
            }
        }
        EXPECT_NEAR(turned, c.turned, 1e-2f);
        EXPECT_LT(AngleBetween(node->Rotation(), FromEuler({0, 0, c.toZ})), 1e-2f);
    }
}

TEST_F(NodeTweens, RotateInWorldOrLocalSpace) {
    // With the parent turned by 90, the node's world z is its local z plus 90: local 45 reads as
    // world 135.
    parent->SetEuler({0, 0, 90});
    node->SetLocalRotation(Identity());
    tween::Rotate(node, {0, 0, 45}, 0.5f, RotateMode::Shortest, Space::Local);
    Frames(5);
    EXPECT_NEAR(node->LocalEuler().z, 45, 1e-2f);
    EXPECT_NEAR(node->Euler().z, 135, 1e-2f);
    // World 45 under a parent at 90 needs local -45, which reads back as 315.
    tween::Rotate(node, {0, 0, 45}, 0.5f, RotateMode::FullDifference, Space::World);
    Frames(5);
    EXPECT_NEAR(node->Euler().z, 45, 1e-2f);
    EXPECT_NEAR(node->LocalEuler().z, 315, 1e-2f);
}

TEST_F(NodeTweens, ShakeSwingsWithinItsStrengthAndEndsAtTheStartRotation) {
    struct Case {
        const char* name;
        float duration;
        Vec3 strength;
        int vibrato;
        float randomness;
        bool fadeOut;
        float dt;
    };
    const Case cases[] = {
        {"bucket hit", 0.025f, Vec3(3), 1, 90, true, 1.0f / 120},
        {"long, z only", 1.0f, {0, 0, 10}, 10, 45, true, 1.0f / 60},
        {"no fade", 0.5f, Vec3(5), 20, 180, false, 1.0f / 60},
    };
    const Quat start = FromEuler({10, 20, 30});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run) {
            // Seeding before each run makes both draw the same random numbers, which the
            // comparison of the runs below relies on.
            world.GetRandom().Seed(42);
            node->SetLocalRotation(start);
            Tween t = tween::ShakeRotation(node, c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut);
            std::vector<float> angles;
            // The angle is taken after each frame, the completing one included, so the last entry
            // is the pose the shake leaves behind.
            while (t.IsActive()) {
                world.Frame(c.dt);
                angles.push_back(AngleBetween(node->LocalRotation(), start));
            }
            ASSERT_FALSE(angles.empty());
            // The strength holds degrees per axis, so its length bounds the combined swing: about
            // 5.2 for Vec3(3).
            const float limit = glm::length(c.strength) + 1e-3f;
            float peak = 0;
            for (float a : angles) {
                EXPECT_LE(a, limit);
                peak = std::max(peak, a);
            }
            // Without a lower bound a shake that never moves the node would pass.
            EXPECT_GT(peak, 0.2f * glm::length(c.strength));
            EXPECT_LT(angles.back(), 1e-3f);
            if (c.strength.x == 0) {
                // Only the z axis shakes: the node turns in its own plane.
                const Quat rel = glm::inverse(start) * node->LocalRotation();
                EXPECT_NEAR(std::fabs(rel.x) + std::fabs(rel.y), 0, 1e-5f);
            }
            runs.push_back(angles);
        }
        EXPECT_EQ(runs[0], runs[1]);  // same seed, same shake
    }
}

TEST_F(NodeTweens, NewShakeReplacesTheRunningOne) {
    // The game's pattern: kill the stored shake (finished or not), start a new one.
    const Quat start = FromEuler({0, 0, 0});
    node->SetLocalRotation(start);
    Tween shake;
    // The hits are one frame apart, far less than the 0.2 s of a shake, so from the second hit on
    // the killed shake is still running. On the first the handle is empty and Kill does nothing.
    for (int hit = 0; hit < 5; ++hit) {
        shake.Kill();
        // Put back before the new shake starts, or it would take a half-swung pose as its rest and
        // the node would drift from hit to hit.
        node->SetLocalRotation(start);
        shake = tween::ShakeRotation(node, 0.2f, 3.0f, 10, 90, true);
        world.Frame(1.0f / 60);
    }
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Frames(20, 1.0f / 60);
    EXPECT_LT(AngleBetween(node->LocalRotation(), start), 1e-3f);
}

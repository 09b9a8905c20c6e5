// Transforms, Euler convention, camera projection, shared random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/camera_math.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
// Checks the maths that scenes rest on: parent and child transforms, Euler angles, camera
// projection and the seeded random generator. Expected values are worked out by hand or pinned,
// and most conversions are also run backwards to see that they undo each other. ExpectVec compares
// each axis within a tolerance, since rotations leave small rounding errors.
void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Transform, ChildFollowsRotatedScaledParentAndWorldSettersInvert) {
    World w;
    Node* p = w.CreateNode("p");
    Node* c = w.CreateNode("c", p);
    c->SetLocalPosition({1, 0, 0});
    p->SetLocalPosition({10, 0, 0});
    p->SetLocalEuler({0, 0, 90});
    p->SetLocalScale({2, 2, 2});
    // Scale, then rotation, then translation: (1,0,0) becomes (2,0,0), turns to (0,2,0) and moves
    // to (10,2,0).
    ExpectVec(c->Position(), {10, 2, 0});
    uint32_t v = c->WorldVersion();
    c->SetPosition({0, 0, 0});
    EXPECT_NE(c->WorldVersion(), v);
    ExpectVec(c->Position(), {0, 0, 0});
    // The same steps undone in reverse: (0,0,0) less the parent's position is (-10,0,0), turned
    // back by 90 degrees it is (0,10,0), and halved it is (0,5,0).
    ExpectVec(c->LocalPosition(), {0, 5, 0});
    c->SetRotation(Identity());
    EXPECT_LT(AngleBetween(c->Rotation(), Identity()), 1e-3f);
    // Reparenting keeps the world pose.
    Node* q = w.CreateNode("q");
    q->SetLocalPosition({3, 3, 3});
    c->SetParent(q, true);
    ExpectVec(c->Position(), {0, 0, 0});
    // Parent moves bump the child's version.
    v = c->WorldVersion();
    (void)c->Position();
    q->SetLocalPosition({4, 4, 4});
    EXPECT_NE(c->WorldVersion(), v);
    // With the world pose kept, the child sits at -3 on each axis relative to q, so moving q from
    // 3 to 4 takes it to 1.
    ExpectVec(c->Position(), {1, 1, 1});
    // No cycles.
    q->SetParent(c);
    // c is already a child of q, so the request is refused and q stays at the root.
    EXPECT_EQ(q->Parent(), nullptr);
}

TEST(Transform, EulerAppliesZThenXThenYAndReadsBackIn0To360) {
    // z first, then x, then y: (1,0,0) turned 90 about z -> (0,1,0); 90 about x -> (0,0,1); 90 about y -> (1,0,0).
    Quat q = FromEuler({90, 90, 90});
    ExpectVec(q * Vec3(1, 0, 0), {1, 0, 0});
    // The x angles stay within 90 degrees either way, where the angles have a single reading once
    // brought into 0 to 360: -45 reads back as 315, and 735 as 15.
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, 0, -90}, {0, 0, 270}},   {{10, 20, 30}, {10, 20, 30}}, {{-10, 0, 0}, {350, 0, 0}},
        {{0, 360, 0}, {0, 0, 0}},     {{0, 0, 180}, {0, 0, 180}},   {{30, -45, 720 + 15}, {30, 315, 15}},
    };
    for (auto& c : cases) {
        Vec3 e = ToEuler(FromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            // The range needs its own check, because the wrapped comparison below would accept 360
            // in place of 0.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // Wrapping the difference makes 359.999 and 0 count as 0.001 apart instead of almost a
            // full turn.
            float d = std::fabs(Wrap180(e[i] - c.out[i]));
            EXPECT_LT(d, 1e-2f) << "axis " << i << " of (" << c.in.x << "," << c.in.y << "," << c.in.z << ")";
        }
    }
    EXPECT_FLOAT_EQ(Wrap180(180), 180);
    // Both ends of the half turn give +180, so -180 itself is not a result.
    EXPECT_FLOAT_EQ(Wrap180(-180), 180);
    EXPECT_FLOAT_EQ(Wrap180(190), -170);
}

TEST(CameraMath, WorldScreenRoundTripAndCentre) {
    CameraView cam;
    cam.position = {0, 0, -14};
    cam.fovY = 50;
    cam.width = 540;
    cam.height = 960;
    Vec3 s = cam.WorldToScreen({0, 0, 0});
    // The target lies straight ahead, so it lands in the middle of 540 by 960, and z holds its
    // distance from the camera, 14.
    EXPECT_NEAR(s.x, 270, 1e-3);
    EXPECT_NEAR(s.y, 480, 1e-3);
    EXPECT_NEAR(s.z, 14, 1e-4);
    // Half the vertical field of view reaches the top edge.
    float top = 14 * std::tan(25 * kDeg2Rad);
    // Screen y grows upwards: the top edge is at 960, not at 0.
    EXPECT_NEAR(cam.WorldToScreen({0, top, 0}).y, 960, 1e-2);
    cam.rotation = FromEuler({10, 5, 3});
    Vec3 p{1.5f, -2, 3};
    // The z from WorldToScreen goes back in as depth; without it a screen point would fit a whole
    // line of world points.
    Vec3 back = cam.ScreenToWorld(cam.WorldToScreen(p));
    ExpectVec(back, p, 1e-3f);
}

// A bottom inset shrinks the picture about its pivot row: that row stays, the old bottom edge
// lands on the inset, the matrix the renderer uses agrees with the screen maths, and screen
// points map back to the same world points.
TEST(CameraMath, ABottomInsetShrinksThePictureAboutItsRowAndEverythingAgrees) {
    CameraView cam;
    cam.position = {0, 0, -14};
    cam.fovY = 50;
    cam.width = 540;
    cam.height = 960;
    const float top = 14 * std::tan(25 * kDeg2Rad);
    const Vec3 rowPoint = cam.ScreenToWorld({270, 830, 14}), bottomPoint{0, -top, 0}, side{2, -1, 0};
    cam.bottomInset = 85;
    cam.insetPivot = 830;
    EXPECT_NEAR(cam.WorldToScreen(rowPoint).y, 830, 1e-2);
    EXPECT_NEAR(cam.WorldToScreen(bottomPoint).y, 85, 1e-2);
    EXPECT_NEAR(cam.WorldToScreen({0, 0, 0}).x, 270, 1e-3);
    const Mat4 clip = cam.ProjectionMatrix() * cam.ViewMatrix();
    for (const Vec3& p : {rowPoint, bottomPoint, side}) {
        const Vec4 c = clip * Vec4(p, 1);
        const Vec3 s = cam.WorldToScreen(p);
        EXPECT_NEAR((c.x / c.w + 1) * 0.5f * cam.width, s.x, 1e-2);
        EXPECT_NEAR((c.y / c.w + 1) * 0.5f * cam.height, s.y, 1e-2);
        ExpectVec(cam.ScreenToWorld(s), p, 1e-3f);
    }
    // No pivot row: the top edge stays.
    cam.insetPivot = 0;
    EXPECT_NEAR(cam.WorldToScreen({0, top, 0}).y, 960, 1e-2);
    EXPECT_NEAR(cam.WorldToScreen(bottomPoint).y, 85, 1e-2);
}

TEST(SharedRandom, SameSeedSameSequenceEverywhere) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // The |= operator evaluates its right side each time, so c advances in step with a even
        // after a difference has been found.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    // Pinned values: the generator is our own code, so these hold on every machine and compiler.
    Random g(7);
    EXPECT_EQ(g.NextU32(), 4210509528u);
    EXPECT_EQ(g.NextU32(), 1033259482u);
    EXPECT_EQ(g.NextU32(), 1814564613u);
    Random r(2026);
    // The pinned results depend on the order of the calls, since all three draw from the same
    // generator.
    EXPECT_EQ(r.Range(0, 100), 34);
    EXPECT_EQ(r.Range(-50, 50), 9);
    EXPECT_NEAR(r.Range(0.0f, 1.0f), 0.0939889625f, 1e-7f);
}

TEST(SharedRandom, IntegerRangesExcludeUpperEndRealRangesIncludeBoth) {
    Random r(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
        seen.insert(v);
        float f = r.Range(0.5f, 1.5f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.5f);
    }
    // All of -2, -1, 0, 1 and 2 must turn up. The seed is fixed, so the outcome does not vary
    // between runs.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(r.Range(4, 4), 4);
    // An empty or reversed integer range gives the first argument.
    EXPECT_EQ(r.Range(4, 2), 4);
    EXPECT_FLOAT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

// Camera follow: reset to the start, following the highest ball down in boss levels, never up,
// never below the floor above the bucket, and the one-step jump of a large damping.
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/balls/camera_move.h"
#include "game/level/level_manager.h"
#include "gtest/gtest.h"

namespace {

constexpr float kStep = engine::Time::kFixedStep;

// The camera at (0, 0, -14) and the generator's boss flag; the steps are run by hand so that
// nothing else in the world moves.
struct Rig {
    // The boss flag has to be set before Reset(), which takes it over from the level manager.
    explicit Rig(bool boss) {
        levels = world.CreateNode("LevelManager")->AddComponent<LevelManager>();
        levels->isBossLevel = boss;
        cam = world.CreateNode("Main Camera");
        // x is off zero on purpose: a follow that wrote more than y would show up in the position
        // checks.
        cam->SetPosition({0.5f, 0, -14});
        move = cam->AddComponent<CameraMove>();
        move->Reset();
    }
    engine::Node* Ball(float y) {
        engine::Node* b = world.CreateNode("Ball");
        b->SetPosition({0, y, 0});
        move->AddBall(b);
        return b;
    }
    // One frame's follow target, then n physics steps.
    void Steps(int n) {
        // The target is chosen once per call, and the physics steps then move towards it. A ball
        // moved between two calls is noticed at the next one.
        move->Update(1.0f / 60);
        for (int i = 0; i < n; ++i) move->PhysicsStep(kStep);
    }
    float Y() const { return cam->Position().y; }

    engine::World world;
    LevelManager* levels = nullptr;
    engine::Node* cam = nullptr;
    CameraMove* move = nullptr;
};

TEST(CameraFollow, RightAfterResetABossLevelCameraStaysUntilABallIsFollowed) {
    Rig r(true);
    EXPECT_TRUE(r.move->isBossLevel);
    // Puts the floor far below the balls, so that it cannot limit the movement tested here.
    r.move->posYLimit = -100;
    r.Steps(50);
    EXPECT_FLOAT_EQ(r.Y(), 0.0f);
    r.Ball(-5);
    r.Steps(1);
    EXPECT_LT(r.Y(), 0.0f);
    EXPECT_GT(r.Y(), -5.0f) << "smoothed, not a jump, at the default damping";
}

TEST(CameraFollow, FollowsTheHighestBallAndNeverRises) {
    Rig r(true);
    r.move->posYLimit = -100;
    engine::Node* low = r.Ball(-8);
    engine::Node* high = r.Ball(-3);
    r.Steps(600);
    EXPECT_NEAR(r.Y(), -3.0f, 1e-3f) << "the highest listed ball leads";
    EXPECT_FLOAT_EQ(r.move->maxPosY, -3.0f);
    // The highest ball is now above the camera. The camera neither rises to 20 nor drops to the
    // low ball at -8; it waits at -3 until the high one is removed from the list.
    high->SetPosition({0, 20, 0});  // a ball above the camera
    r.Steps(100);
    EXPECT_NEAR(r.Y(), -3.0f, 1e-3f);
    r.move->DeleteBall(high);
    r.Steps(600);
    EXPECT_NEAR(r.Y(), low->Position().y, 1e-3f);
    EXPECT_FLOAT_EQ(r.cam->Position().x, 0.5f);
    EXPECT_FLOAT_EQ(r.cam->Position().z, -14.0f);
}

TEST(CameraFollow, StopsAtTheFloorAboveTheBucket) {
    Rig r(true);
    r.move->BossLevelBucketOffset = 4;
    // The floor is the given height plus the offset: -40 + 4 = -36. The ball at -60 is far below
    // it.
    r.move->PosYLimitUpdate(-40);
    EXPECT_FLOAT_EQ(r.move->posYLimit, -36.0f);
    r.Ball(-60);
    r.Steps(2000);
    EXPECT_NEAR(r.Y(), -36.0f, 1e-3f);
    // The floor is approached from above and must not be passed even by a rounding error.
    EXPECT_GE(r.Y(), -36.0f);
}

TEST(CameraFollow, DampingOfAStepOrMoreJumpsInOneStep) {
    // Damping times the step length is 1, 2 or more here. The share of the way covered in one step
    // is capped at 1, so the camera lands on the ball instead of passing it.
    for (float damping : {1.0f / kStep, 2.0f / kStep, 1000.0f}) {
        Rig r(true);
        r.move->Damping = damping;
        r.move->posYLimit = -100;
        r.Ball(-7.5f);
        r.Steps(1);
        EXPECT_FLOAT_EQ(r.Y(), -7.5f) << damping;
    }
}

TEST(CameraFollow, RegularLevelsNeverMoveTheCameraAndIgnoreTheFloor) {
    Rig r(false);
    r.move->posYLimit = 3;
    // In a boss level this call would replace the floor; here the 3 set by hand has to survive it.
    r.move->PosYLimitUpdate(-40);
    EXPECT_FLOAT_EQ(r.move->posYLimit, 3.0f) << "the floor is kept in a regular level";
    r.Ball(-10);
    r.Steps(200);
    EXPECT_FLOAT_EQ(r.Y(), 0.0f);
}

TEST(CameraFollow, ResetReturnsToTheStartAndForgetsTheBalls) {
    Rig r(true);
    r.move->posYLimit = -100;
    r.Ball(-9);
    r.Steps(300);
    // Makes sure the camera has really moved, or the reset below would prove nothing.
    ASSERT_LT(r.Y(), -8.0f);
    // Changed before Reset() to show that the flag is read again each time, not just once at the
    // start.
    r.levels->isBossLevel = false;
    r.move->Reset();
    EXPECT_EQ(r.cam->Position(), engine::Vec3(0.5f, 0, -14));
    EXPECT_TRUE(r.move->balls.empty());
    EXPECT_FALSE(r.move->isBossLevel);
    EXPECT_FLOAT_EQ(r.move->maxPosY, 0.0f);
}

TEST(CameraFollow, ADestroyedBallNodeIsSkipped) {
    Rig r(true);
    r.move->posYLimit = -100;
    r.Ball(-4);
    // This ball is the higher of the two. If it were still followed after its destruction, the
    // camera would stop at -1 and not reach -4.
    engine::Node* gone = r.Ball(-1);
    r.world.Destroy(gone);
    r.world.Frame(0);  // destruction happens at the end of a frame
    r.Steps(600);
    EXPECT_NEAR(r.Y(), -4.0f, 1e-3f);
}

TEST(FixMobileDepthTest, AsksItsCameraForADepthTexture) {
    engine::World world;
    engine::Node* n = world.CreateNode("Main Camera");
    auto* camera = n->AddComponent<engine::Camera>();
    ASSERT_FALSE(camera->depthTexture);
    // The camera is already on the node when this component is added, and the request is checked
    // without running a frame.
    n->AddComponent<FixMobileDepth>();
    EXPECT_TRUE(camera->depthTexture);
}

} // namespace

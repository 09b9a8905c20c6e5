// Physics layer: bodies following nodes (carried by turning parents), static geometry, scale,
// enabling and disabling, no tunnelling in a turning maze, determinism.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "physics/maze_scene.h"

using namespace engine;

namespace {

constexpr float kStep = Time::kFixedStep;

struct PhysicsFixture : ::testing::Test {
    World world;
    PhysicsWorld* physics = world.AddSystem<PhysicsWorld>();

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    Node* Ball(Vec2 p, float radius = 0.1f, Node* parent = nullptr) {
        Node* n = world.CreateNode("ball", parent);
        n->SetTag("Ball");
        n->SetPosition({p.x, p.y, 0});
        n->AddComponent<RigidBody>()->SetDetection(CollisionDetection::Continuous);
        n->AddComponent<CircleCollider>(radius);
        return n;
    }
    Node* Wall(Vec2 c, Vec2 size, Node* parent = nullptr) {
        Node* n = world.CreateNode("wall", parent);
        n->SetPosition({c.x, c.y, 0});
        n->AddComponent<BoxCollider>(size);
        return n;
    }
};

// Turns its node by a fixed angle in the first physics step only.
class TurnOnce : public Component {
public:
    explicit TurnOnce(float deg) : deg_(deg) {}
    void PhysicsStep(float) override {
        if (done_) return;
        done_ = true;
        GetNode()->SetLocalEuler({0, 0, deg_});
    }

private:
    float deg_;
    bool done_ = false;
};

TEST_F(PhysicsFixture, BodyUnderParentTurnedInOneStepIsCarriedAndKeepsWorldVelocity) {
    // Turns of 90 and 30 degrees: the first jumps (beyond what one step can sweep), the second is
    // swept by velocity. Both must land on the turned pose.
    for (float deg : {90.0f, 30.0f}) {
        World w;
        w.AddSystem<PhysicsWorld>();
        Node* pivot = w.CreateNode("pivot");
        pivot->SetPosition({1, 2, 0});
        Node* ball = w.CreateNode("ball", pivot);
        ball->SetLocalPosition({2, 0, 0});
        auto* rb = ball->AddComponent<RigidBody>();
        ball->AddComponent<CircleCollider>(0.1f);
        pivot->AddComponent<TurnOnce>(deg);
        w.Frame(kStep);
        float a = deg * kDeg2Rad;
        Vec3 p = ball->Position();
        // Gravity moves it by v*dt = g*dt^2 in the step (semi-implicit Euler).
        EXPECT_NEAR(p.x, 1 + 2 * std::cos(a), 1e-4f) << deg;
        EXPECT_NEAR(p.y, 2 + 2 * std::sin(a) - 9.81f * kStep * kStep, 1e-4f) << deg;
        // The turn is not in the velocity: only gravity's, in world space.
        EXPECT_NEAR(rb->Velocity().x, 0, 1e-4f) << deg;
        EXPECT_NEAR(rb->Velocity().y, -9.81f * kStep, 1e-4f) << deg;
        EXPECT_NEAR(rb->AngularVelocity(), 0, 1e-3f) << deg;
        // The ball's own rotation turned with its parent.
        EXPECT_NEAR(Wrap180(ball->Euler().z), deg, 1e-3f) << deg;
    }
}

TEST_F(PhysicsFixture, CarriedBallRollsUnderGravityInsideTiltedParent) {
    // A ramp tilted 20 degrees under a parent; the ball on it is a child of the parent too.
    Node* frame = world.CreateNode("frame");
    Node* ramp = Wall({0, 0}, {10, 0.2f}, frame);
    (void)ramp;
    Node* ball = Ball({0, 0.2f}, 0.1f, frame);
    frame->SetEuler({0, 0, 20});
    Steps(50);
    Vec3 local = frame->InverseTransformPoint(ball->Position());
    EXPECT_LT(local.x, -0.5f) << "rolled down the slope";
    EXPECT_NEAR(local.y, 0.2f, 0.02f) << "stays on the ramp";
}

TEST_F(PhysicsFixture, StaticGeometryFollowsItsNodeAndPushesBodies) {
    Node* lift = Wall({0, 0}, {2, 0.2f});
    Node* ball = Ball({0, 0.2f});
    Steps(10);
    float rest = ball->Position().y;
    EXPECT_NEAR(rest, 0.2f, 0.01f);
    for (int i = 0; i < 50; ++i) {
        lift->SetPosition({0, 0.02f * static_cast<float>(i + 1), 0});
        Steps(1);
    }
    EXPECT_NEAR(ball->Position().y, rest + 1.0f, 0.02f) << "lifted by the moving platform";
}

// Shapes the physics engine would stop the process on are left out with an error line; a sound
// one next to them still holds a ball.
TEST_F(PhysicsFixture, PolygonsTheEngineCannotBuildAreLeftOut) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        bool buildable;
    };
    const Case cases[] = {
        {"a square", {{-1, -0.1f}, {1, -0.1f}, {1, 0}, {-1, 0}}, true},
        {"a thin sliver of a short arc", {{1, 0}, {1.3f, 0}, {1.3f, 0.0005f}, {1, 0.0004f}}, false},
        {"corners on one line", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"two corners and a duplicate", {{0, 0}, {1, 0}, {1, 0.001f}}, false},
        {"too many corners", std::vector<Vec2>(9, Vec2{0, 0}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(PhysicsCanBuildPolygon(c.points), c.buildable) << c.what;
    for (const Case& c : cases) {
        Node* n = world.CreateNode(c.what);
        n->AddComponent<PolygonCollider>(c.points);
    }
    Node* ball = Ball({0, 0.5f});
    Steps(60);
    EXPECT_NEAR(ball->Position().y, 0.1f, 0.02f) << "rests on the square";
}

TEST_F(PhysicsFixture, ShapesFollowNodeScale) {
    Wall({0, -0.1f}, {4, 0.2f});
    Node* ball = world.CreateNode("ball");
    ball->SetPosition({0, 0.5f, 0});
    ball->SetLocalScale({0.2f, 0.2f, 0.2f});
    ball->AddComponent<RigidBody>();
    ball->AddComponent<CircleCollider>(0.5f);
    Steps(40);
    EXPECT_NEAR(ball->Position().y, 0.1f, 0.01f) << "radius 0.5 at scale 0.2";
    ball->SetLocalScale({0.4f, 0.4f, 0.4f});
    Steps(40);
    EXPECT_NEAR(ball->Position().y, 0.2f, 0.01f) << "grows with its node";
}

TEST_F(PhysicsFixture, DisabledBodiesAndShapesLeaveTheWorldAndReturnAtTheNodePose) {
    Node* floor = Wall({0, -0.1f}, {4, 0.2f});
    Node* ball = Ball({0, 1});
    Steps(40);
    EXPECT_NEAR(ball->Position().y, 0.1f, 0.01f);

    // Inactive node: out of the world, frozen in place.
    ball->SetActive(false);
    EXPECT_FALSE(ball->GetComponent<RigidBody>()->InPlay());
    ball->SetPosition({1, 2, 0});
    Steps(10);
    EXPECT_EQ(ball->Position(), Vec3(1, 2, 0));
    ball->SetActive(true);
    EXPECT_TRUE(ball->GetComponent<RigidBody>()->InPlay());
    Steps(1);
    EXPECT_NEAR(ball->Position().x, 1, 1e-4f) << "back at the node's pose";
    EXPECT_LT(ball->Position().y, 2) << "and falling again";

    // A disabled floor collider lets it fall through; re-enabled, it holds again.
    Steps(60);
    floor->GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(30);
    EXPECT_LT(ball->Position().y, -1);
    floor->SetPosition({1, -3, 0});
    floor->GetComponent<BoxCollider>()->SetEnabled(true);
    ball->SetPosition({1, -2, 0});
    Steps(60);
    EXPECT_NEAR(ball->Position().y, -2.8f, 0.01f) << "lands on the floor at its new pose";
}

TEST_F(PhysicsFixture, VelocityIsWorldSpaceAndSurvivesActivation) {
    Node* n = world.CreateNode("ball");
    n->SetActive(false);
    auto* rb = n->AddComponent<RigidBody>();
    n->AddComponent<CircleCollider>(0.1f);
    rb->SetUseGravity(false);
    rb->SetVelocity({3, 0});  // set while out of play: applies when it enters
    n->SetActive(true);
    Steps(50);
    EXPECT_NEAR(n->Position().x, 3, 1e-3f);
    EXPECT_NEAR(n->Position().y, 0, 1e-5f);
    EXPECT_NEAR(rb->Mass(), 3.14159f * 0.01f, 1e-4f) << "density 1 times area";
}

TEST(PhysicsWithoutSystem, ComponentsDoNothing) {
    World w;
    Node* n = w.CreateNode("ball");
    auto* rb = n->AddComponent<RigidBody>();
    auto* c = n->AddComponent<CircleCollider>(0.1f);
    rb->SetVelocity({1, 2});
    w.RunFrames(10);
    EXPECT_EQ(n->Position(), Vec3(0, 0, 0));
    EXPECT_FALSE(rb->InPlay());
    EXPECT_FALSE(c->InPlay());
    EXPECT_EQ(rb->Velocity(), Vec2(1, 2));
}

TEST_F(PhysicsFixture, QueriesFindShapes) {
    Node* wall = Wall({2, 0}, {0.2f, 2});
    EXPECT_EQ(physics->OverlapPoint({2, 0.5f}), wall->GetComponent<Collider>());
    EXPECT_EQ(physics->OverlapPoint({0, 0}), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({0, 0}, {5, 0}, hit));
    EXPECT_EQ(hit.collider->GetNode(), wall);
    EXPECT_NEAR(hit.point.x, 1.9f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
    EXPECT_FALSE(physics->Raycast({0, 0}, {0, 5}, hit));
}

TEST(PhysicsMaze, NoBallEscapesAThinWalledMazeTurnedFast) {
    // Also with only what is near the walls sub-stepped (the maze's balls all are).
    for (bool nearOnly : {false, true}) {
        World w;
        auto* pw = w.AddSystem<PhysicsWorld>();
        pw->SetSubStepNearWallsOnly(nearOnly);
        auto maze = maze_scene::Build(w, 120, 1.6f, 0.04f, 720);
        for (int i = 0; i < 50 * 20; ++i) w.Frame(kStep);
        EXPECT_EQ(maze_scene::Escaped(maze), 0) << "near only " << nearOnly;
        EXPECT_GT(pw->ContinuousSteps(), 0) << "fast turns need the time-of-impact pass";
        EXPECT_GT(pw->SubSteppedBodies(), 0);
    }
}

// Spins its node about z at a constant rate.
class SpinAt : public Component {
public:
    explicit SpinAt(float degPerSec) : rate_(degPerSec) {}
    void PhysicsStep(float dt) override {
        angle_ += rate_ * dt;
        GetNode()->SetLocalEuler({0, 0, angle_});
    }

private:
    float rate_;
    float angle_ = 0;
};

TEST(PhysicsSubSteps, BodiesFarFromAMovingWallAreSteppedOncePerStep) {
    // A paddle spun at 1440 degrees a second pushes a ball next to it (its sub-steps), while far
    // away a ball falls freely and another rests on a floor. Far from the paddle they must move
    // exactly as in a world without it: one step per step, not the paddle's sub-steps.
    struct Run {
        std::vector<Vec3> far;
        int64_t subStepped = 0, steps = 0, subStepsTaken = 0;
    };
    auto run = [](bool paddle, bool nearOnly) {
        World w;
        auto* pw = w.AddSystem<PhysicsWorld>();
        pw->SetSubStepNearWallsOnly(nearOnly);
        // (A body set aside for the sub-steps starts its sleep count again: none sleeps here.)
        pw->Native().SetAllowSleeping(false);
        auto ball = [&](Vec2 p) {
            Node* n = w.CreateNode("ball");
            n->SetPosition({p.x, p.y, 0});
            n->AddComponent<RigidBody>()->SetDetection(CollisionDetection::Continuous);
            n->AddComponent<CircleCollider>(0.1f);
            return n;
        };
        std::vector<Node*> far = {ball({20, 30}), ball({30, 0.1f})};
        Node* floor = w.CreateNode("floor");
        floor->SetPosition({30, -0.05f, 0});
        floor->AddComponent<BoxCollider>(Vec2{2, 0.1f});
        if (paddle) {
            Node* p = w.CreateNode("paddle");
            p->AddComponent<SpinAt>(1440.0f);
            p->AddComponent<BoxCollider>(Vec2{2, 0.1f});
            Node* b = ball({0.6f, 0.2f});
            b->GetComponent<RigidBody>()->SetUseGravity(false);
        }
        Run r;
        for (int i = 0; i < 60; ++i) {
            w.Frame(kStep);
            r.subStepsTaken += pw->LastSubSteps() > 1;
        }
        for (Node* n : far) r.far.push_back(n->Position());
        r.subStepped = pw->SubSteppedBodies();
        r.steps = pw->Steps();
        return r;
    };
    const Run alone = run(false, true);
    const Run nearOnly = run(true, true);
    const Run everyone = run(true, false);
    ASSERT_GT(nearOnly.subStepsTaken, 0) << "the paddle must be fast enough to cut steps";
    for (size_t i = 0; i < alone.far.size(); ++i) EXPECT_EQ(nearOnly.far[i], alone.far[i]) << i;
    // Only the paddle's ball takes the sub-steps (at most one body each cut step); without the
    // split all three do, and the falling ball's path differs.
    EXPECT_LE(nearOnly.subStepped, nearOnly.subStepsTaken);
    EXPECT_GE(everyone.subStepped, 2 * everyone.subStepsTaken);
    EXPECT_NE(everyone.far[0], alone.far[0]);
}

TEST(PhysicsDeterminism, SameSceneTwiceGivesIdenticalPositions) {
    auto run = [] {
        World w;
        w.AddSystem<PhysicsWorld>();
        auto maze = maze_scene::Build(w, 80, 1.4f, 0.04f, 360);
        for (int i = 0; i < 200; ++i) w.Frame(kStep);
        std::vector<Vec3> out;
        for (auto* b : maze.balls) out.push_back(b->Position());
        return out;
    };
    auto a = run();
    auto b = run();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Vec3)), 0) << i;
    }
}

} // namespace

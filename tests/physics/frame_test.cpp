// Bodies solved in a moving frame's own coordinates: the same motion as the world's own solve of
// carried bodies, volumes that see one enter and one leave across the move between worlds,
// velocities in world axes, and a fast spin that needs no sub-steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_frame.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "physics/maze_scene.h"

using namespace engine;

namespace {

constexpr float kStep = Time::kFixedStep;

class Spin : public Component {
public:
    explicit Spin(float degPerSec) : rate_(degPerSec) {}
    void PhysicsStep(float dt) override {
        angle_ += rate_ * dt;
        GetNode()->SetLocalEuler({0, 0, angle_});
    }
    float rate_;

private:
    float angle_ = 0;
};

class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnTriggerEnter(Collider& o) override { log_->push_back("enter " + GetNode()->Name() + " " + o.GetNode()->Name()); }
    void OnTriggerExit(Collider& o) override { log_->push_back("exit " + GetNode()->Name() + " " + o.GetNode()->Name()); }

private:
    std::vector<std::string>* log_;
};

// A ring of 24 convex pieces, radius 2 to 2.3, about the drum's origin at (0, 3); `gapPieces`
// pieces left out at the bottom make an opening.
Node* Drum(World& w, float degPerSec, bool frame, int gapPieces = 0) {
    Node* drum = w.CreateNode("drum");
    drum->SetPosition({0, 3, 0});
    drum->AddComponent<Spin>(degPerSec);
    if (frame) drum->AddComponent<PhysicsFrame>();
    for (int i = 0; i < 24; ++i) {
        if (i >= 18 - gapPieces / 2 && i < 18 - gapPieces / 2 + gapPieces) continue;  // piece 18 spans 270..285
        float a0 = static_cast<float>(i) * 15.0f * kDeg2Rad, a1 = static_cast<float>(i + 1) * 15.0f * kDeg2Rad;
        Node* n = w.CreateNode("wall", drum);
        n->AddComponent<PolygonCollider>(std::vector<Vec2>{{2.0f * std::cos(a0), 2.0f * std::sin(a0)},
                                                           {2.3f * std::cos(a0), 2.3f * std::sin(a0)},
                                                           {2.3f * std::cos(a1), 2.3f * std::sin(a1)},
                                                           {2.0f * std::cos(a1), 2.0f * std::sin(a1)}});
    }
    return drum;
}

Node* DrumBall(World& w, Node* parent, Vec2 local, float damping) {
    Node* b = w.CreateNode("ball", parent);
    b->SetLocalPosition({local.x, local.y, 0});
    b->SetLocalScale({0.2f, 0.2f, 0.2f});
    auto* rb = b->AddComponent<RigidBody>();
    rb->SetDetection(CollisionDetection::Continuous);
    rb->SetLinearDamping(damping);
    b->AddComponent<CircleCollider>(0.5f)->SetFriction(0.3f);
    return b;
}

TEST(PhysicsFrame, BallInATurningDrumMovesAsTheCarriedSolveMovesIt) {
    // Damping acts on the world's motion in both (the ball is dragged towards standing still in
    // the world, not in the drum), so the two paths agree, not only without damping.
    for (float damping : {0.0f, 2.0f}) {
        std::vector<Vec3> path[2];
        for (int frame = 0; frame < 2; ++frame) {
            World w;
            auto* physics = w.AddSystem<PhysicsWorld>();
            Node* drum = Drum(w, 100.0f, frame == 1);
            Node* ball = DrumBall(w, drum, {0.3f, -1.5f}, damping);
            for (int i = 0; i < 60; ++i) {
                w.Frame(kStep);
                path[frame].push_back(ball->Position());
            }
            EXPECT_EQ(physics->FrameBodyCount(), frame);
        }
        float worst = 0;
        for (size_t i = 0; i < path[0].size(); ++i) worst = std::max(worst, glm::length(path[0][i] - path[1][i]));
        // Without damping the two agree to rounding and contact order; with it, to a few
        // hundredths (damping the world's motion in the frame without lending it is off by a metre).
        EXPECT_LT(worst, 0.05f) << "damping " << damping;
        // It did move: it fell and was carried up the rising side.
        EXPECT_GT(glm::length(path[1].back() - path[1].front()), 0.1f);
    }
}

TEST(PhysicsFrame, BodiesMoveBetweenWorldsWithOneEnterAndOneLeavePerVolume) {
    // A ball falls from above into the drum's volume (a trigger under the drum), is parented to
    // the drum by its handler as the game does, falls out through the opening and is given back to
    // the root on leaving. A world volume around everything sees no leave or enter on the way.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    std::vector<std::string> log;
    Node* drum = Drum(w, 0.0f, true, 4);
    Node* space = w.CreateNode("space", drum);
    space->AddComponent<CircleCollider>(2.6f)->SetTrigger(true);
    Node* room = w.CreateNode("room");
    room->AddComponent<BoxCollider>(Vec2{200, 200})->SetTrigger(true);
    room->AddComponent<Recorder>(&log);
    struct Join : Component {
        Node* into;
        explicit Join(Node* n) : into(n) {}
        void OnTriggerEnter(Collider& o) override {
            if (o.GetNode() == into) GetNode()->SetParent(into, true);
        }
        void OnTriggerExit(Collider& o) override {
            if (o.GetNode() == into) GetNode()->SetParent(nullptr, true);
        }
    };
    Node* ball = DrumBall(w, nullptr, {0, 0}, 0);
    ball->SetPosition({0.0f, 3.0f, 0});  // the drum's centre: it falls out through the opening below
    ball->AddComponent<Join>(space);
    ball->AddComponent<Recorder>(&log);
    bool wasInFrame = false;
    for (int i = 0; i < 150; ++i) {
        w.Frame(kStep);
        wasInFrame = wasInFrame || physics->FrameBodyCount() == 1;
    }
    EXPECT_TRUE(wasInFrame);
    EXPECT_EQ(physics->FrameBodyCount(), 0);
    EXPECT_EQ(ball->Parent(), nullptr);
    EXPECT_LT(ball->Position().y, -1.0f) << "fell through the opening";
    EXPECT_EQ(log, (std::vector<std::string>{"enter room ball", "enter ball room", "enter ball space", "exit ball space"}));
}

TEST(PhysicsFrame, VelocityAndForcesAreInWorldAxes) {
    World w;
    w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 0.0f, true);
    drum->SetEuler({0, 0, 90});
    Node* ball = DrumBall(w, drum, {0, 0}, 0);
    auto* rb = ball->GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    w.Frame(kStep);
    rb->SetVelocity({1, 0});
    EXPECT_NEAR(rb->Velocity().x, 1, 1e-5f);
    EXPECT_NEAR(rb->Velocity().y, 0, 1e-5f);
    Vec3 p0 = ball->Position();
    w.Frame(kStep);
    Vec3 d = ball->Position() - p0;
    EXPECT_NEAR(d.x, kStep, 1e-4f);
    EXPECT_NEAR(d.y, 0, 1e-4f);
    rb->SetVelocity({0, 0});
    rb->AddImpulse({0, rb->Mass()});
    EXPECT_NEAR(rb->Velocity().y, 1, 1e-4f);
}

TEST(PhysicsFrame, FastSpinNeedsNoSubStepsAndKeepsEveryBallIn) {
    // The maze turned back and forth at up to 1440 degrees per second with its balls in its own
    // frame: walls stand still there, so the step is never cut up while every ball is in the
    // frame (a ball pinned in a corner may be handed to the world's solve for a while, which sweeps
    // the walls past it), and no ball crosses a wall.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    maze_scene::Maze m = maze_scene::Build(w, 120, 1.6f, 0.04f, 1440.0f);
    m.root->AddComponent<PhysicsFrame>();
    int maxSubSteps = 0, allInFrame = 0;
    bool wasAll = false;
    for (int i = 0; i < 500; ++i) {
        w.Frame(kStep);
        const bool all = physics->FrameBodyCount() == 120;
        // (The step a ball comes back in was cut up for it still.)
        const bool counted = all && wasAll;
        wasAll = all;
        if (counted) {
            ++allInFrame;
            maxSubSteps = std::max(maxSubSteps, physics->LastSubSteps());
        }
        ASSERT_EQ(maze_scene::Escaped(m), 0) << "step " << i;
    }
    EXPECT_EQ(maxSubSteps, 1);
    EXPECT_GT(allInFrame, 400);
}

// A still frame with a wall across x = 1 and a floor at y = -1 (0.04 thick unless told) and a ball
// of radius 0.08 without gravity or friction.
struct ThinWallFrame {
    World w;
    PhysicsWorld* physics = w.AddSystem<PhysicsWorld>();
    Node* frame = w.CreateNode("frame");
    Node* ball = nullptr;
    RigidBody* rb = nullptr;
    ThinWallFrame(Vec2 ballAt, Vec2 velocity, float wallThickness = 0.04f) {
        frame->AddComponent<PhysicsFrame>();
        Node* wall = w.CreateNode("wall", frame);
        wall->SetLocalPosition({1, 0, 0});
        wall->AddComponent<BoxCollider>(Vec2{wallThickness, 4});
        Node* floor = w.CreateNode("floor", frame);
        floor->SetLocalPosition({0, -1, 0});
        floor->AddComponent<BoxCollider>(Vec2{6, wallThickness})->SetFriction(0);
        ball = w.CreateNode("ball", frame);
        ball->SetLocalPosition({ballAt.x, ballAt.y, 0});
        ball->SetLocalScale({0.16f, 0.16f, 0.16f});
        rb = ball->AddComponent<RigidBody>();
        rb->SetDetection(CollisionDetection::Continuous);
        rb->SetUseGravity(false);
        rb->SetVelocity(velocity);
        auto* c = ball->AddComponent<CircleCollider>(0.5f);
        c->SetFriction(0);
        c->SetRestitution(0.5f);
    }
};

TEST(PhysicsFrame, SweepingFastBodiesStopsAFastBallAtAThinWallWithoutTheTimeOfImpactPass) {
    // 40 units a second moves 0.8 a step, twenty times the wall's thickness: only a sweep keeps
    // the ball on its side. With still walls the frame never runs Box2D's pass for it.
    for (ContinuousPolicy policy : {ContinuousPolicy::SweepFastBodies, ContinuousPolicy::Never}) {
        ThinWallFrame s({0.05f, 0}, {40, 0});
        s.physics->SetContinuousPolicy(policy);
        float farthest = -1;
        for (int i = 0; i < 20; ++i) {
            s.w.Frame(kStep);
            farthest = std::max(farthest, s.ball->Position().x);
        }
        if (policy == ContinuousPolicy::Never) {
            EXPECT_GT(farthest, 1.0f) << "the scene must be one where a discrete solve lets the ball through";
            continue;
        }
        EXPECT_LT(farthest, 1.0f - 0.02f);
        EXPECT_EQ(s.physics->ContinuousSteps(), 0);
        EXPECT_GE(s.physics->SweepCatches(), 1);
        EXPECT_LT(s.rb->Velocity().x, 0.0f) << "it bounces off the wall";
    }
}

TEST(PhysicsFrame, SweepingFastBodiesLetsABallPressedIntoAWallSlideAlongItFast) {
    // Pressed 0.03 into the floor (as the bottom of a pile is) and moving 10 units a second along
    // it: its sweep touches the floor from the start, which must not hold it back.
    ThinWallFrame s({-2, -1 + 0.02f + 0.08f - 0.03f}, {10, 0});
    s.physics->SetContinuousPolicy(ContinuousPolicy::SweepFastBodies);
    for (int i = 0; i < 10; ++i) s.w.Frame(kStep);
    EXPECT_GT(s.ball->Position().x, -2 + 0.9f * 10 * 10 * kStep);
    EXPECT_GT(s.ball->Position().y, -1.0f) << "still above the floor";
    EXPECT_GE(s.physics->SweptBodies(), 5);
    EXPECT_EQ(s.physics->SweepCatches(), 0);
}

TEST(PhysicsFrame, SweepingFastBodiesKeepsABallsCentreOutOfAThickWall) {
    // A hair off a wall 0.4 thick (Box2D makes no contact before the shapes overlap), moving 0.13
    // in one step: less than half of radius plus half thickness, which a solve would still push
    // back out, but enough to end the step with the centre inside the wall.
    const float face = 1 - 0.2f, start = face - 0.01f - 0.08f - 0.002f;
    ThinWallFrame s({start, 0}, {0, 0}, 0.4f);
    s.physics->SetContinuousPolicy(ContinuousPolicy::SweepFastBodies);
    s.w.Frame(kStep);  // the frame's first step poses its walls
    s.rb->SetVelocity({0.13f / kStep, 0});
    float deepest = -1;
    for (int i = 0; i < 10; ++i) {
        s.w.Frame(kStep);
        deepest = std::max(deepest, s.ball->Position().x);
    }
    EXPECT_LT(deepest, face - 0.05f) << "the centre stays well out of the wall";
    EXPECT_EQ(s.physics->SweepCatches(), 1);
    EXPECT_LT(s.rb->Velocity().x, 0.0f) << "it bounces off the wall";
}

TEST(PhysicsFrame, SweepingFastBodiesKeepsEveryBallInAFastSpunThinWalledMaze) {
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    physics->SetContinuousPolicy(ContinuousPolicy::SweepFastBodies);
    maze_scene::Maze m = maze_scene::Build(w, 120, 1.6f, 0.04f, 1440.0f);
    m.root->AddComponent<PhysicsFrame>();
    for (int i = 0; i < 500; ++i) {
        w.Frame(kStep);
        ASSERT_EQ(maze_scene::Escaped(m), 0) << "step " << i;
    }
    EXPECT_GT(physics->SweepCatches(), 0) << "the spin must throw balls at the walls fast enough to need the sweep";
}

TEST(PhysicsFrame, RemovingTheFrameGivesItsBodiesBackWhereTheyAre) {
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 60.0f, true);
    Node* ball = DrumBall(w, drum, {0.2f, -1.5f}, 0);
    for (int i = 0; i < 20; ++i) w.Frame(kStep);
    Vec3 before = ball->Position();
    drum->GetComponent<PhysicsFrame>()->SetEnabled(false);
    EXPECT_EQ(physics->FrameBodyCount(), 0);
    w.Frame(kStep);
    EXPECT_LT(glm::length(ball->Position() - before), 0.05f);
    // Still held by the drum, now as a carried body of the world's own solve.
    for (int i = 0; i < 50; ++i) w.Frame(kStep);
    Vec3 local = drum->InverseTransformPoint(ball->Position());
    EXPECT_LT(std::sqrt(local.x * local.x + local.y * local.y), 2.0f);
}

TEST(PhysicsFrame, ABodyThatDoesNotMoveThroughHalfATurnIsHandedToTheWorldsSolveForAWhile) {
    // Balls squeezed into a crevice in play stayed there for ever with still walls (the world's
    // own solve, whose walls sweep, lets them go). A ball in a cage its own size shows the rule: it
    // cannot move, so after the frame has turned through 200 degrees it is solved by the world for
    // 50 steps, carried as before, then comes back; the cage holds it all along.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 90.0f, true);
    for (Vec2 c : {Vec2{0, -0.34f}, Vec2{0, 0.34f}, Vec2{-0.34f, 0}, Vec2{0.34f, 0}}) {
        Node* bar = w.CreateNode("cage", drum);
        bar->SetLocalPosition({c.x, c.y, 0});
        bar->AddComponent<BoxCollider>(c.x == 0 ? Vec2{0.8f, 0.45f} : Vec2{0.45f, 0.8f});
    }
    Node* ball = DrumBall(w, drum, {0, 0}, 2.0f);
    ball->SetLocalScale({0.22f, 0.22f, 0.22f});
    std::vector<int> inFrame;
    float farthest = 0;
    for (int i = 0; i < 400; ++i) {
        w.Frame(kStep);
        inFrame.push_back(physics->FrameBodyCount());
        Vec3 local = drum->InverseTransformPoint(ball->Position());
        farthest = std::max(farthest, std::sqrt(local.x * local.x + local.y * local.y));
    }
    // 200 degrees at 90 degrees a second: after about 2.2 s (111 steps) the first hand-over.
    auto first = std::find(inFrame.begin(), inFrame.end(), 0);
    ASSERT_NE(first, inFrame.end()) << "never handed over";
    EXPECT_NEAR(static_cast<double>(first - inFrame.begin()), 111.0, 3.0);
    auto back = std::find(first, inFrame.end(), 1);
    ASSERT_NE(back, inFrame.end()) << "never came back";
    EXPECT_NEAR(static_cast<double>(back - first), 50.0, 2.0);
    EXPECT_LT(farthest, 0.05f);
}

TEST(PhysicsFrame, BallsWedgedAgainstEachOtherAreHandedOverTogether) {
    // Two balls bridging a gap between walls (a peg and a corner in play) hold each other: each
    // touches another body, so neither counts as jammed alone. A cage two balls wide shows it: both
    // go to the world's solve at the same step and come back together, the cage holding them.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 90.0f, true);
    const float hx = 0.225f, hy = 0.115f;
    for (Vec2 c : {Vec2{0, -(hy + 0.1f)}, Vec2{0, hy + 0.1f}, Vec2{-(hx + 0.1f), 0}, Vec2{hx + 0.1f, 0}}) {
        Node* bar = w.CreateNode("cage", drum);
        bar->SetLocalPosition({c.x, c.y, 0});
        bar->AddComponent<BoxCollider>(c.x == 0 ? Vec2{2 * hx + 0.4f, 0.2f} : Vec2{0.2f, 2 * hy + 0.4f});
    }
    Node* balls[2] = {DrumBall(w, drum, {-0.11f, 0}, 2.0f), DrumBall(w, drum, {0.11f, 0}, 2.0f)};
    for (Node* b : balls) b->SetLocalScale({0.22f, 0.22f, 0.22f});
    std::vector<int> inFrame;
    for (int i = 0; i < 400; ++i) {
        w.Frame(kStep);
        inFrame.push_back(physics->FrameBodyCount());
        for (Node* b : balls) {
            Vec3 local = drum->InverseTransformPoint(b->Position());
            ASSERT_LT(std::fabs(local.x), hx) << "step " << i;
            ASSERT_LT(std::fabs(local.y), hy) << "step " << i;
        }
    }
    EXPECT_EQ(std::count(inFrame.begin(), inFrame.end(), 1), 0) << "never one without the other";
    auto first = std::find(inFrame.begin(), inFrame.end(), 0);
    ASSERT_NE(first, inFrame.end()) << "never handed over";
    EXPECT_NEAR(static_cast<double>(first - inFrame.begin()), 111.0, 3.0);
    auto back = std::find(first, inFrame.end(), 2);
    ASSERT_NE(back, inFrame.end()) << "never came back";
    EXPECT_NEAR(static_cast<double>(back - first), 50.0, 2.0);
}

TEST(PhysicsFrame, BallsRollingTogetherInATurningDrumAreNeverHandedOver) {
    // A pile at the bottom of a turning drum keeps moving against it, each ball resting on others.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 90.0f, true);
    for (int i = 0; i < 8; ++i)
        DrumBall(w, drum, {-0.8f + 0.22f * static_cast<float>(i), -1.5f + 0.05f * static_cast<float>(i % 2)}, 2.0f);
    for (int i = 0; i < 600; ++i) {
        w.Frame(kStep);
        ASSERT_EQ(physics->FrameBodyCount(), 8) << "step " << i;
    }
}

TEST(PhysicsFrame, AFreeBallIsNeverHandedOver) {
    // A ball rolling in a turning drum keeps moving against it: it stays in the frame.
    World w;
    auto* physics = w.AddSystem<PhysicsWorld>();
    Node* drum = Drum(w, 90.0f, true);
    DrumBall(w, drum, {0.3f, -1.5f}, 2.0f);
    for (int i = 0; i < 600; ++i) {
        w.Frame(kStep);
        ASSERT_EQ(physics->FrameBodyCount(), 1) << "step " << i;
    }
}

TEST(PhysicsFrame, SameSceneTwiceGivesIdenticalPositions) {
    std::vector<Vec3> runs[2];
    for (auto& out : runs) {
        World w;
        w.AddSystem<PhysicsWorld>();
        maze_scene::Maze m = maze_scene::Build(w, 60, 1.5f, 0.1f, 720.0f);
        m.root->AddComponent<PhysicsFrame>();
        for (int i = 0; i < 200; ++i) w.Frame(kStep);
        for (auto* b : m.balls) out.push_back(b->Position());
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], runs[1][i]) << i;
}

} // namespace

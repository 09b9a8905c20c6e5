// Physics events: trigger enter and leave in pairs, leaving play without a leave, entering
// again, handlers that spawn bodies inside volumes, collision enter with the other's tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

using namespace engine;

namespace {

constexpr float kStep = Time::kFixedStep;

// Writes every event it gets as "<kind> <self> <other tag>".
class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnTriggerEnter(Collider& o) override { log_->push_back("enter " + GetNode()->Name() + " " + o.GetNode()->Tag()); }
    void OnTriggerExit(Collider& o) override { log_->push_back("exit " + GetNode()->Name() + " " + o.GetNode()->Tag()); }
    void OnCollisionEnter(const Collision& c) override {
        log_->push_back("hit " + GetNode()->Name() + " " + c.otherNode->Tag() + (c.otherBody ? " body" : " static"));
    }

private:
    std::vector<std::string>* log_;
};

struct EventFixture : ::testing::Test {
    World world;
    PhysicsWorld* physics = world.AddSystem<PhysicsWorld>();
    std::vector<std::string> log;

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    Node* Volume(const std::string& name, const std::string& tag, Vec2 c, Vec2 size) {
        Node* n = world.CreateNode(name);
        n->SetTag(tag);
        n->SetPosition({c.x, c.y, 0});
        n->AddComponent<BoxCollider>(size)->SetTrigger(true);
        n->AddComponent<Recorder>(&log);
        return n;
    }
    Node* Ball(const std::string& name, Vec2 p) {
        Node* n = world.CreateNode(name);
        n->SetTag("Ball");
        n->SetPosition({p.x, p.y, 0});
        n->AddComponent<RigidBody>()->SetDetection(CollisionDetection::Continuous);
        n->AddComponent<CircleCollider>(0.1f);
        n->AddComponent<Recorder>(&log);
        return n;
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
};

TEST_F(EventFixture, BallFallingThroughAVolumeReportsOneEnterAndOneLeaveToBothSides) {
    Volume("zone", "MazeSpace", {0, 0}, {2, 1});
    Ball("ball", {0, 2});
    Steps(100);
    EXPECT_EQ(log, (std::vector<std::string>{"enter zone Ball", "enter ball MazeSpace", "exit zone Ball",
                                             "exit ball MazeSpace"}));
}

TEST_F(EventFixture, LeavingPlayInsideAVolumeReportsNoLeaveAndComingBackReportsEnter) {
    Volume("zone", "BucketFillTrigger", {0, 0}, {4, 4});
    // One case per way of leaving play; each ball comes back while still inside, except the
    // destroyed one.
    Node* pooled = Ball("pooled", {-1, 0});
    Node* disabled = Ball("disabled", {0, 0});
    Node* destroyed = Ball("destroyed", {1, 0});
    for (auto* b : {pooled, disabled, destroyed}) b->GetComponent<RigidBody>()->SetUseGravity(false);
    Steps(1);
    EXPECT_EQ(Count("enter ball BucketFillTrigger"), 0);
    EXPECT_EQ(Count("enter pooled BucketFillTrigger") + Count("enter disabled BucketFillTrigger") +
                  Count("enter destroyed BucketFillTrigger"),
              3);
    log.clear();

    Node* poolRoot = world.CreateNode("pool");
    poolRoot->SetActive(false);
    pooled->SetParent(poolRoot);                                  // returned to a pool
    disabled->GetComponent<CircleCollider>()->SetEnabled(false);  // shape switched off
    world.Destroy(destroyed);
    Steps(3);
    EXPECT_TRUE(log.empty()) << log.front();

    pooled->SetParent(nullptr);
    disabled->GetComponent<CircleCollider>()->SetEnabled(true);
    Steps(1);
    // Between the two balls Box2D's order decides; each pair comes volume first.
    EXPECT_EQ(Count("enter zone Ball"), 2);
    EXPECT_EQ(Count("enter pooled BucketFillTrigger"), 1);
    EXPECT_EQ(Count("enter disabled BucketFillTrigger"), 1);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(EventFixture, VolumeThatLeavesPlayIsForgottenByTheBallsInIt) {
    Node* zone = Volume("zone", "MazeSpace", {0, 0}, {4, 4});
    Node* ball = Ball("ball", {0, 0});
    ball->GetComponent<RigidBody>()->SetUseGravity(false);
    Steps(1);
    log.clear();
    zone->SetActive(false);
    Steps(2);
    EXPECT_TRUE(log.empty());
    zone->SetActive(true);
    Steps(1);
    EXPECT_EQ(Count("enter ball MazeSpace"), 1);
}

// Spawns another ball inside the volume from its enter handler, up to a limit.
class Spawner : public Component {
public:
    Spawner(int* left, std::vector<Node*>* made) : left_(left), made_(made) {}
    void OnTriggerEnter(Collider& other) override {
        if (other.GetNode()->Tag() != "Multiplicator" || *left_ <= 0) return;
        --*left_;
        Node* n = GetWorld().CreateNode("child");
        n->SetTag("Ball");
        n->SetPosition(GetNode()->Position() + Vec3(0.05f, 0, 0));
        n->AddComponent<RigidBody>()->SetUseGravity(false);
        n->AddComponent<CircleCollider>(0.1f);
        n->AddComponent<Spawner>(left_, made_);
        made_->push_back(n);
    }

private:
    int* left_;
    std::vector<Node*>* made_;
};

TEST_F(EventFixture, HandlersThatSpawnBallsInsideAVolumeGetEveryEnter) {
    Volume("multi", "Multiplicator", {0, 0}, {3, 3});
    int left = 6;
    std::vector<Node*> made;
    Node* first = world.CreateNode("first");
    first->AddComponent<RigidBody>()->SetUseGravity(false);
    first->AddComponent<CircleCollider>(0.1f);
    first->AddComponent<Spawner>(&left, &made);
    // Two spawns inside one handler pass as well: a second spawner on the first ball.
    first->AddComponent<Spawner>(&left, &made);
    Steps(10);
    EXPECT_EQ(left, 0);
    ASSERT_EQ(made.size(), 6u);
    // Every ball, spawned or not, was reported to the volume exactly once.
    EXPECT_EQ(Count("enter multi Ball") + Count("enter multi Untagged"), 7);
}

TEST_F(EventFixture, CollisionEnterCarriesTheOtherSidesTag) {
    Node* floor = world.CreateNode("floor");
    floor->SetTag("BucketShakeTrigger");
    floor->SetPosition({0, -0.1f, 0});
    floor->AddComponent<BoxCollider>(Vec2(4, 0.2f));
    floor->AddComponent<Recorder>(&log);
    Node* a = Ball("a", {0, 1});
    Node* b = Ball("b", {0.02f, 1.5f});
    b->SetTag("Other");
    Steps(80);
    EXPECT_EQ(Count("hit a BucketShakeTrigger static"), 1) << "one enter per touch, not per step";
    EXPECT_EQ(Count("hit floor Ball body"), 1);
    EXPECT_EQ(Count("hit a Other body"), 1);
    EXPECT_EQ(Count("hit b Ball body"), 1);
    (void)a;
}

TEST_F(EventFixture, EdgeChainCountsAsOneColliderForEnterAndLeave) {
    Node* chain = world.CreateNode("chain");
    chain->SetTag("Wall");
    chain->AddComponent<EdgeChainCollider>(std::vector<Vec2>{{-2, 0}, {-0.1f, -0.05f}, {0.1f, -0.05f}, {2, 0}})
        ->SetTrigger(true);
    Node* ball = Ball("ball", {0, 0.5f});
    ball->GetComponent<RigidBody>()->SetVelocity({0, -1});
    Steps(100);
    // The ball crosses the line over the short middle piece and touches its neighbours too.
    EXPECT_EQ(Count("enter ball Wall"), 1);
    EXPECT_EQ(Count("exit ball Wall"), 1);
}

TEST_F(EventFixture, HandlerThatRemovesABallStopsItsRemainingEvents) {
    // Two volumes overlap: the first enter handler returns the ball; the second enter must not
    // reach a ball that is out of play.
    Volume("a", "SubGate", {0, 0}, {2, 2});
    Volume("b", "SubGate", {0, 0}, {2, 2});
    struct Remover : Component {
        void OnTriggerEnter(Collider&) override { GetNode()->SetActive(false); }
    };
    Node* ball = Ball("ball", {0, 0});
    ball->AddComponent<Remover>();
    Steps(2);
    int enters = Count("enter ball SubGate");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(Count("enter a Ball") + Count("enter b Ball"), 1);
}

} // namespace

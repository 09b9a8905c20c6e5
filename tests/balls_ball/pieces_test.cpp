// The table of pieces is the one place a ball learns what a tag means: a piece added to a world's
// table is met by that world's balls through the physics engine's own events, with nothing else
// changed; the table refuses what it could not keep, and holds the order the ball tests tags in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "game/balls/ball.h"
#include "game/level/level_builder.h"
#include "game/level/level_pieces.h"
#include "support/level_world.h"

namespace {
using engine::Node;
using engine::Vec2;
using engine::Vec3;

// What the test pieces saw, kept on their own node.
class PieceLog : public engine::Component {
public:
    int entered = 0, left = 0, hits = 0;
    Ball* last = nullptr;
};

PieceLog& LogOf(Node& n) { return *n.GetComponent<PieceLog>(); }

const PieceType kSpeedGate{
    .tag = "TestSpeedGate",
    .enter =
        [](Ball& ball, Node& v) {
            ++LogOf(v).entered;
            LogOf(v).last = &ball;
            ball.finalMaxSpeed = 20;  // sinks twice as fast from here
        },
    .exit = [](Ball&, Node& v) { ++LogOf(v).left; },
};

const PieceType kBumper{
    .tag = "TestBumper",
    .hit = [](Ball& ball, Node& v) {
        ++LogOf(v).hits;
        LogOf(v).last = &ball;
    },
};

// Far to the side of every volume of the level, so only the test's pieces are met.
constexpr Vec3 kAside{40, 0, 0};
} // namespace

TEST(PieceTable, APieceAddedToTheWorldIsMetByItsBalls) {
    LevelWorld run;
    ASSERT_TRUE(PieceRegistry::Of(run.world).Add(kSpeedGate));
    ASSERT_TRUE(PieceRegistry::Of(run.world).Add(kBumper));
    EXPECT_EQ(BuiltinPieces().Find(kSpeedGate.tag), nullptr) << "added to this world only";

    Node* gate = run.world.CreateNode("Speed gate", run.level()->GetNode());
    gate->SetTag(kSpeedGate.tag);
    gate->SetPosition(kAside + Vec3(0, -1, 0));
    gate->AddComponent<engine::BoxCollider>(Vec2{2, 0.5f})->SetTrigger(true);
    PieceLog& gateLog = *gate->AddComponent<PieceLog>();
    Node* bumper = run.world.CreateNode("Bumper", run.level()->GetNode());
    bumper->SetTag(kBumper.tag);
    bumper->SetPosition(kAside + Vec3(0, -3, 0));
    bumper->AddComponent<engine::BoxCollider>(Vec2{2, 0.5f});
    PieceLog& bumperLog = *bumper->AddComponent<PieceLog>();
    run.world.RunFrames(1);

    Node* n = run.gm().BallsPool->Take(kAside, engine::Identity(), run.level()->BallsIn);
    ASSERT_NE(n, nullptr);
    Ball* ball = n->GetComponent<Ball>();
    run.Seconds(3);  // sinks through the gate onto the bumper

    EXPECT_EQ(gateLog.entered, 1);
    EXPECT_EQ(gateLog.left, 1);
    EXPECT_EQ(gateLog.last, ball);
    EXPECT_EQ(ball->finalMaxSpeed, 20) << "the reaction acted on the ball";
    EXPECT_GE(bumperLog.hits, 1);
    EXPECT_EQ(bumperLog.last, ball);
    EXPECT_LT(ball->GetNode()->Position().y, -2.0f) << "resting on the bumper, which is solid";
}

TEST(PieceTable, RefusesWhatItCouldNotKeep) {
    LevelWorld run;
    PieceRegistry& pieces = PieceRegistry::Of(run.world);
    const size_t before = pieces.Types().size();
    PieceType taken = kSpeedGate;
    taken.tag = level_tags::kSubGate;
    EXPECT_FALSE(pieces.Add(taken)) << "a tag means one piece";
    PieceType listed = kSpeedGate;
    listed.list = "speedGates";
    EXPECT_FALSE(pieces.Add(listed)) << "templates are read before any world: only the game's table has lists";
    PieceType untagged = kSpeedGate;
    untagged.tag = "";
    EXPECT_FALSE(pieces.Add(untagged));
    EXPECT_EQ(pieces.Types().size(), before);
    EXPECT_EQ(pieces.Find(level_tags::kSubGate)->enter, BuiltinPieces().Find(level_tags::kSubGate)->enter)
        << "the game's subtract gate is still the one a ball meets";
}

// The order a ball tests tags in is kept as the levels were made with (a volume has one tag, so one
// entry answers; the order is what a new tag is tested against): changing it must be deliberate.
TEST(PieceTable, HoldsTheOrderABallTestsTagsIn) {
    std::vector<std::string> entering, leaving, hitting, lists;
    for (const PieceType& p : BuiltinPieces().Types()) {
        if (p.enter) entering.push_back(p.tag);
        if (p.exit) leaving.push_back(p.tag);
        if (p.hit) hitting.push_back(p.tag);
    }
    for (const PieceType* p : BuiltinPieces().Lists()) lists.push_back(p->list);
    EXPECT_EQ(entering, (std::vector<std::string>{"Multiplicator", "MazeSpace", "BucketFillTrigger",
                                                  "BucketDestroyTrigger", "SubGate", "DivideGate", "FinishSpace"}));
    EXPECT_EQ(leaving, (std::vector<std::string>{"MazeSpace", "DestroyTrigger", "BucketFillTrigger"}));
    EXPECT_EQ(hitting, (std::vector<std::string>{"BucketShakeTrigger"}));
    // Read and built in this order: the nodes' order is the physics bodies' order.
    EXPECT_EQ(lists, (std::vector<std::string>{"multiplicators", "divideGates", "subGates", "chains"}));
}

// Level builder: every shipped template builds into the tagged node tree with its Level filled,
// and its maze holds balls while still and lets them out when turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "game/balls/counter_bg.h"
#include "game/balls/rotate_controller.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "level_templates/shipped_set.h"

namespace {
using engine::Node;
using engine::Vec2;
using engine::Vec3;

// The names listed here become the parameters of ShippedTemplate, so each TEST_P runs once per
// shipped template. One test builds the level and compares its nodes with the template. Another
// works on the wall outlines alone, without a world. Two more use Drop, which builds the level
// with physics and advances it in fixed steps. The outline test and the Drop tests share
// DropPoints, so the places checked for room are the ones where balls are dropped. The plain tests
// at the end cover which materials the builder picks.
std::vector<std::string> ShippedNames() {
    std::vector<std::string> names;
    for (const auto& t : Shipped().All()) names.push_back(t->name);
    return names;
}

// The walk is depth first and includes the start node itself. Matches come out with parents before
// children and siblings in child order, and the tests that pair nodes with template entries by
// index depend on that.
void Collect(Node* n, const std::string& tag, std::vector<Node*>& out) {
    if (n->Tag() == tag) out.push_back(n);
    for (Node* c : n->Children()) Collect(c, tag, out);
}
std::vector<Node*> Tagged(Node* root, const std::string& tag) {
    std::vector<Node*> out;
    Collect(root, tag, out);
    return out;
}

// True only if the node has at least one collider and all of them are triggers. False therefore
// covers a solid node, a mixed one and one without colliders.
bool IsTriggerVolume(Node* n) {
    std::vector<engine::Collider*> cs;
    n->GetComponents(cs);
    if (cs.empty()) return false;
    for (auto* c : cs)
        if (!c->IsTrigger()) return false;
    return true;
}

class ShippedTemplate : public ::testing::TestWithParam<std::string> {
protected:
    // The parameter comes from Shipped() itself, so Find has an entry to return. The reference
    // points into that shared set, which the tests only read.
    const LevelTemplate& t = *Shipped().Find(GetParam());
};

TEST_P(ShippedTemplate, BuildsTaggedTreeAndFilledLevel) {
    engine::World world;
    Node* dynamic = world.CreateNode("DynamicObjects");
    Level* level = BuildLevelFromTemplate(world, t, dynamic);
    ASSERT_NE(level, nullptr);
    Node* root = level->GetNode();
    EXPECT_EQ(root->Parent(), dynamic);
    auto* layout = root->GetComponent<LevelLayout>();
    ASSERT_NE(layout, nullptr);

    EXPECT_EQ(level->StartBallsAmount, t.StartBallsAmount);
    EXPECT_EQ(level->CompleteAmount, t.CompleteAmount);
    EXPECT_EQ(level->PerfectAmount, t.PerfectAmount);
    EXPECT_GT(level->PerfectAmount, level->CompleteAmount);
    EXPECT_EQ(level->CamPosition, t.CamPosition);
    ASSERT_NE(level->BallsIn, nullptr);
    ASSERT_NE(level->BallsOut, nullptr);
    EXPECT_EQ(level->BallsIn->Parent(), root);
    ASSERT_NE(level->Controller, nullptr);
    // The controller turns the maze node, not the level root, so the bucket and stand need not
    // turn with it.
    EXPECT_EQ(level->Controller->Target, layout->maze);
    ASSERT_NE(level->Counter, nullptr);
    EXPECT_EQ(level->Counter->Text(), "0/" + std::to_string(t.CompleteAmount));
    ASSERT_NE(level->counterBG, nullptr);
    ASSERT_NE(level->counterBG->Body, nullptr);
    // The background widens with the text: "0/20" has four characters, which gives 0.2 + 0.25 * 4
    // = 1.2.
    EXPECT_FLOAT_EQ(level->counterBG->Body->LocalScale().x,
                    0.2f + 0.25f * static_cast<float>(level->Counter->Text().size()));
    ASSERT_NE(level->Stand, nullptr);
    ASSERT_NE(level->Bucket, nullptr);
    EXPECT_EQ(level->Bucket->Tag(), level_tags::kBucketShake);

    // The maze: pivot, one mesh per wall, colliders that are solid.
    Vec3 pivot = layout->maze->Position();
    // The maze node stands on its pivot, and the pivot is given relative to the level's position,
    // so the world position is the sum of both.
    EXPECT_NEAR(pivot.x, t.position.x + t.maze.pivot.x, 1e-4);
    EXPECT_NEAR(pivot.y, t.position.y + t.maze.pivot.y, 1e-4);
    EXPECT_EQ(layout->mazeRenderers.size(), t.maze.walls.size());
    for (auto* r : layout->mazeRenderers) {
        EXPECT_NE(r->GetMesh(), nullptr);
        std::vector<engine::Collider*> cs;
        r->GetNode()->GetComponents(cs);
        ASSERT_FALSE(cs.empty()) << r->GetNode()->Name();
        for (auto* c : cs) EXPECT_FALSE(c->IsTrigger());
    }

    // One row per tag: how many nodes under the root carry it, and whether each is a pure trigger
    // volume. A count of zero is checked too, so a template without a finish space must not get
    // one.
    struct Expect {
        const char* tag;
        size_t count;
        bool trigger;
    };
    const Expect expects[] = {
        {level_tags::kMazeSpace, 1, true},
        {level_tags::kMultiplicator, t.multiplicators.size(), true},
        {level_tags::kDivideGate, t.divideGates.size(), true},
        {level_tags::kSubGate, t.subGates.size(), true},
        {level_tags::kChain, t.chains.size(), false},
        {level_tags::kChainTrigger, t.chains.size(), true},
        {level_tags::kFinishSpace, t.finishSpace ? 1u : 0u, true},
        {level_tags::kBucketFill, 1, true},
        {level_tags::kBucketDestroy, 1, true},
        {level_tags::kBucketShake, 1, false},
        {level_tags::kOutOfPlay, t.outOfPlay ? 1u : 0u, true},
    };
    for (const Expect& e : expects) {
        auto nodes = Tagged(root, e.tag);
        EXPECT_EQ(nodes.size(), e.count) << e.tag;
        for (Node* n : nodes) EXPECT_EQ(IsTriggerVolume(n), e.trigger) << e.tag << " " << n->Name();
    }
    EXPECT_TRUE(layout->mazeSpace->IsDescendantOf(layout->maze)) << "balls in the maze space must turn with it";
    EXPECT_FALSE(layout->bucketDestroyTrigger->ActiveSelf()) << "the overfill volume waits for an overfull bucket";

    // Pieces carry their values and show them.
    auto bars = Tagged(root, level_tags::kMultiplicator);
    // Bar i in tree order is compared with entry i of the template, so the builder has to create
    // the bars in template order.
    for (size_t i = 0; i < bars.size(); ++i) {
        auto* p = bars[i]->GetComponent<LevelPiece>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Value, t.multiplicators[i].Value);
        EXPECT_EQ(p->isMoveX, t.multiplicators[i].isMoveX);
        ASSERT_NE(p->text, nullptr);
        EXPECT_EQ(p->text->Text(), t.multiplicators[i].label);
        EXPECT_NE(p->visual, nullptr);
    }
    auto subs = Tagged(root, level_tags::kSubGate);
    for (size_t i = 0; i < subs.size(); ++i)
        EXPECT_EQ(subs[i]->GetComponent<LevelPiece>()->text->Text(), "-" + std::to_string(t.subGates[i].Value));
    auto chains = Tagged(root, level_tags::kChain);
    for (size_t i = 0; i < chains.size(); ++i)
        EXPECT_EQ(chains[i]->GetComponent<LevelPiece>()->UnlockNumber, t.chains[i].UnlockNumber);
}

// Where the generator drops balls (world): its start positions and the ball-buff drop above the
// first three. Every maze must have room for all of them.
std::vector<Vec2> DropPoints() {
    std::vector<Vec2> out;
    auto starts = LevelManager::DefaultStartPositions();
    for (const Vec3& p : starts) out.push_back({p.x, p.y});
    // The lifted points repeat the first three starts at a greater height. The second condition
    // keeps the index in range if there are fewer than three starts.
    for (size_t i = 0; i < 3 && i < starts.size(); ++i) out.push_back({starts[i].x, starts[i].y + LevelManager::kBallBuffLift});
    return out;
}

// Drop gives its balls the same radius as a literal, so the two must change together or the room
// check and the simulation will test different balls.
constexpr float kBigBallRadius = 0.12f;

// Projects p onto the line through a and b, then clamps to the segment. For a (0,0), b (2,0) and p
// (3,1), t is 6 / 4 = 1.5, clamped to 1, so the distance is measured to b and is about 1.41. The
// points a and b must differ, because the squared length is the divisor.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}
// Counts the edges crossed by a ray from p towards greater x; an odd number means inside. In a
// square from (0,0) to (2,2), the point (1,1) crosses only the right edge. Horizontal edges fail
// the first condition, so the division never has a zero divisor. Starting j at the last corner
// closes the outline.
bool Inside(Vec2 p, const std::vector<Vec2>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

TEST_P(ShippedTemplate, DropPointsHaveRoomForTheBiggestBall) {
    Vec2 pivot = Vec2(t.position.x, t.position.y) + t.maze.pivot;
    for (Vec2 p : DropPoints()) {
        // Wall outlines are relative to the maze pivot, so the world drop point is moved into that
        // frame first.
        Vec2 local = p - pivot;
        EXPECT_LT(glm::length(local) + kBigBallRadius, t.maze.spaceRadius) << p.x << "," << p.y;
        for (size_t w = 0; w < t.maze.walls.size(); ++w) {
            auto outline = WallOutline(t.maze.walls[w]);
            // Both checks are needed: the distance below is measured to the outline, so a point
            // deep inside a thick wall would pass it.
            EXPECT_FALSE(Inside(local, outline)) << "wall " << w << " covers " << p.x << "," << p.y;
            float nearest = 1e9f;
            for (size_t i = 0; i < outline.size(); ++i)
                nearest = std::min(nearest, SegmentDistance(local, outline[i], outline[(i + 1) % outline.size()]));
            EXPECT_GE(nearest, kBigBallRadius) << "wall " << w << " touches a ball at " << p.x << "," << p.y;
        }
    }
}

// A level running under physics with one ball at each drop point. The member order matters:
// physics is initialised from world, so world has to be declared first. The pointers refer to
// objects in that world and are good only while the Drop lives.
struct Drop {
    engine::World world;
    engine::PhysicsWorld* physics = world.AddSystem<engine::PhysicsWorld>();
    Level* level = nullptr;
    LevelLayout* layout = nullptr;
    std::vector<Node*> balls;

    explicit Drop(const LevelTemplate& t) {
        level = BuildLevelFromTemplate(world, t, world.CreateNode("DynamicObjects"));
        layout = level->GetNode()->GetComponent<LevelLayout>();
        for (Vec2 p : DropPoints()) {
            Node* b = world.CreateNode("Ball", level->BallsIn);
            b->SetTag("Ball");
            b->SetPosition({p.x, p.y, 0});
            auto* rb = b->AddComponent<engine::RigidBody>();
            // Continuous detection keeps a fast ball from passing through a thin wall within one
            // step.
            rb->SetDetection(engine::CollisionDetection::Continuous);
            b->AddComponent<engine::CircleCollider>(0.12f);  // the biggest ball
            balls.push_back(b);
        }
    }
    // Measured in the x-y plane from the maze's centre; depth is ignored, to match the circular
    // maze space.
    float Distance(Node* b) const {
        Vec3 d = b->Position() - layout->maze->Position();
        return std::sqrt(d.x * d.x + d.y * d.y);
    }
    // Each pass turns the maze first and then advances the world by exactly one fixed step, so
    // physics sees the new angle in that step. A positive angle turns anticlockwise, and zero
    // leaves the maze untouched.
    void Steps(int n, float degreesPerStep = 0) {
        for (int i = 0; i < n; ++i) {
            if (degreesPerStep != 0) {
                Vec3 e = layout->maze->LocalEuler();
                layout->maze->SetLocalEuler({0, 0, e.z + degreesPerStep});
            }
            world.Frame(engine::Time::kFixedStep);
        }
    }
};

TEST_P(ShippedTemplate, StillMazeKeepsEveryBallIn) {
    Drop d(t);
    d.Steps(250);  // 5 s: long enough for every ball to settle
    float fallen = 0;
    auto points = DropPoints();
    for (size_t i = 0; i < d.balls.size(); ++i) {
        Node* b = d.balls[i];
        EXPECT_LT(d.Distance(b), t.maze.spaceRadius) << b->Position().x << "," << b->Position().y;
        // Balls are created in DropPoints order, so index i gives the height that ball i started
        // from. Only the largest fall is kept, as one moving ball is enough to show that physics
        // ran.
        fallen = std::max(fallen, points[i].y - b->Position().y);
    }
    EXPECT_GT(fallen, 0.2f) << "the balls never fell: the check above proves nothing";
}

// Some mazes open only one way round (a spiral, a one-way door): either way must let balls out.
TEST_P(ShippedTemplate, TurningTheMazeLetsBallsOut) {
    std::string where;
    for (float direction : {1.0f, -1.0f}) {
        // Each direction gets a fresh level, so the second try does not start from balls already
        // shifted by the first.
        Drop d(t);
        // One second of rest lets the balls drop onto the walls before the turn. At 0.02 s a step,
        // the turn that follows is 1.44 degrees per step, and 500 steps make 720 degrees.
        d.Steps(50);
        // Two slow turns (72 degrees per second), then let them fall clear.
        d.Steps(500, direction * 72.0f * engine::Time::kFixedStep);
        d.Steps(100);
        int out = 0;
        for (Node* b : d.balls) out += d.Distance(b) > t.maze.spaceRadius;
        // One ball outside the maze space is enough, and the other direction is then not tried.
        if (out > 0) return;
        where += direction > 0 ? " anticlockwise:" : " clockwise:";
        for (Node* b : d.balls)
            where += " (" + std::to_string(b->Position().x) + ", " + std::to_string(b->Position().y) + ")";
    }
    ADD_FAILURE() << "no ball left the maze turned either way; balls at" << where;
}

// The template name becomes part of the test name, so it must be unique and use only letters,
// digits and underscores, as level_01 does.
INSTANTIATE_TEST_SUITE_P(Builder, ShippedTemplate, ::testing::ValuesIn(ShippedNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(Builder, NeutralMaterialsWithoutAThemeAndSharedMazeMaterials) {
    engine::World world;
    const LevelTemplate& t = *Shipped().Find("level_01");
    Level* level = BuildLevelFromTemplate(world, t, nullptr);
    auto* layout = level->GetNode()->GetComponent<LevelLayout>();
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(layout->mazeRenderers.empty());
    for (auto* r : layout->mazeRenderers) {
        EXPECT_EQ(r->SharedMaterial(0), NeutralLevelMaterials().mazeFront);
        EXPECT_EQ(r->SharedMaterial(1), NeutralLevelMaterials().mazeSide);
    }
}

TEST(Builder, MaterialSourceColoursMazeAndPiecesByValue) {
    auto front = engine::MakeMaterial(engine::ShaderKind::Toon, {1, 0, 0}, "front");
    auto gate = engine::MakeMaterial(engine::ShaderKind::Toon, {0, 0, 1}, "gate");
    auto x3 = engine::MakeMaterial(engine::ShaderKind::Toon, {0, 1, 0}, "x3");
    engine::World world;
    // The source has to be set before the level is built. The lambdas capture by value, so they
    // hold their own copies of the three materials.
    SetLevelMaterialSource(world, [=] {
        LevelMaterials m;
        m.mazeFront = front;  // the rest left empty: neutral
        // Only -1, the gates' key, and 2 have a material here; any other value gives null, which
        // is what triggers the fallback tested below.
        m.byValue = [=](int v) { return v == -1 ? gate : v == 2 ? x3 : nullptr; };
        return m;
    });
    const LevelTemplate& t = *Shipped().Find("level_03");  // x5, x2 and a divide gate
    Level* level = BuildLevelFromTemplate(world, t, nullptr);
    auto* layout = level->GetNode()->GetComponent<LevelLayout>();
    EXPECT_EQ(layout->mazeRenderers[0]->SharedMaterial(0), front);
    EXPECT_EQ(layout->mazeRenderers[0]->SharedMaterial(1), NeutralLevelMaterials().mazeSide);
    ASSERT_FALSE(layout->divideGates.empty());
    EXPECT_EQ(layout->divideGates[0]->GetComponent<LevelPiece>()->visual->SharedMaterial(), gate);
    ASSERT_EQ(layout->multiplicators.size(), 2u);
    // The x5 bar carries the value 4, so the source returns null for it and the builder must take
    // the neutral material for 4.
    EXPECT_EQ(layout->multiplicators[0]->GetComponent<LevelPiece>()->visual->SharedMaterial(),
              NeutralLevelMaterials().byValue(4))
        << "a value the source has no material for falls back to the neutral one";
}

} // namespace

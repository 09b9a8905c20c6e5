// Multiplicators, divide and subtract gates, their floating texts and chain locks, driven by real
// balls in a level world, plus the builder handing every shipped piece to its behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "game/balls/ball.h"
#include "game/balls/chain.h"
#include "game/balls/chain_segment.h"
#include "game/balls/chain_trigger.h"
#include "game/balls/counter_bg.h"
#include "game/balls/divide_effect.h"
#include "game/balls/divide_gate.h"
#include "game/balls/multiplicator.h"
#include "game/balls/sub_effect.h"
#include "game/balls/sub_gate.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/material_manager.h"
#include "support/level_world.h"

namespace {
using engine::Node;
using engine::Vec2;
using engine::Vec3;

// Far to the side of every volume of the shipped level, so only the test's pieces are met.
constexpr Vec3 kAside{40, 0, 0};

// Common ground for the gate tests: a level world whose two effect pools have their templates,
// with helpers to take balls and lay out pieces. The templates are set in the constructor, before
// a gate can ask a pool for a floating text.
struct Stage {
    Stage() {
        run.gm().DivideEffectPool->SetTemplate(MakeDivideEffectTemplate());
        run.gm().SubEffectPool->SetTemplate(MakeSubEffectTemplate());
    }
    LevelWorld run;

    // By default the ball starts 8 above the test pieces, far enough that it does not fall into
    // them while a test hands it to a trigger by hand. Taking a ball raises the level's total by
    // one, so tests must mind whether they read Total() before or after. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    Ball* TakeBall(const Vec3& at = kAside + Vec3(0, 8, 0)) {
        Node* n = run.gm().BallsPool->Take(at, engine::Identity(), run.level()->BallsIn);
        EXPECT_NE(n, nullptr);
        return n ? n->GetComponent<Ball>() : nullptr;
    }
    bool Taken(Ball* b) { return run.gm().BallsPool->IsTaken(b->GetNode()); }

    // A piece as the level builder lays it out: a tagged box trigger with a visual and a label.
    LevelPiece* Piece(LevelPiece::Kind kind, const char* tag, Vec2 at, Vec2 size, const std::string& label) {
        engine::World& w = run.world;
        Node* n = w.CreateNode(tag, run.level()->GetNode());
        n->SetPosition({at.x, at.y, 0});
        n->SetTag(tag);
        auto* p = n->AddComponent<LevelPiece>();
        p->kind = kind;
        p->trigger = n;
        // A chain is solid and carries balls, so its trigger is a separate child placed above it
        // that notices what rests there. Other kinds are themselves the trigger, and balls pass
        // through them.
        if (kind == LevelPiece::Kind::Chain) {
            n->AddComponent<engine::BoxCollider>(size);
            Node* t = w.CreateNode("ChainTrigger", n);
            t->SetLocalPosition({0, size.y, 0});
            t->SetTag(level_tags::kChainTrigger);
            t->AddComponent<engine::BoxCollider>(Vec2{size.x, 0.6f})->SetTrigger(true);
            p->trigger = t;
        } else {
            n->AddComponent<engine::BoxCollider>(size)->SetTrigger(true);
        }
        Node* v = w.CreateNode("Visual", n);
        // The mesh is a unit box, so scaling the node by the size gives the visual the piece's own
        // width and height.
        v->SetLocalScale({size.x, size.y, 0.3f});
        p->visual = v->AddComponent<engine::MeshRenderer>(engine::Mesh::Box({1, 1, 1}), nullptr);
        Node* tn = w.CreateNode("Text", n);
        p->text = tn->AddComponent<engine::WorldText>();
        p->text->SetText(label);
        p->text->SetSize(0.35f);
        p->label = label;
        return p;
    }
    engine::Collider& ColliderOf(Node* n) { return *n->GetComponent<engine::Collider>(); }
    int Total() { return run.level()->TotalCount; }
};

// Gives the x scale at this moment, not a maximum over time, so the caller has to read it on a
// frame when the pulse is out.
float MaxScale(Node* n) { return n->LocalScale().x; }
} // namespace

// Value is the number of balls added, not the factor: 3 turns one ball into four, and 0 adds none.
// The ball is handed to the trigger directly, so the result does not depend on how it falls.
TEST(Multiplicator, ValueCopiesFeedbackAndNoSecondMultiply) {
    struct Case {
        int value;
    };
    for (Case c : {Case{0}, Case{1}, Case{3}}) {
        SCOPED_TRACE("Value " + std::to_string(c.value));
        Stage s;
        LevelPiece* p = s.Piece(LevelPiece::Kind::Multiplicator, level_tags::kMultiplicator, {40, 0}, {1.6f, 0.25f}, "x");
        p->Value = c.value;
        Multiplicator* m = AttachMultiplicator(s.run.world, *p);
        s.run.world.RunFrames(1);
        Ball* b = s.TakeBall();
        ASSERT_NE(b, nullptr);
        // Read after the ball was taken, so the difference counts the copies alone.
        size_t before = s.run.gm().BallsPool->TakenCount();
        int total = s.Total();
        b->OnTriggerEnter(s.ColliderOf(m->GetNode()));
        EXPECT_EQ(s.run.gm().BallsPool->TakenCount(), before + static_cast<size_t>(c.value));
        EXPECT_EQ(s.Total(), total + c.value);
        // The label pulses whether or not copies were made.
        s.run.world.RunFrames(4);
        EXPECT_GT(MaxScale(m->Text->GetNode()), 1.05f);
        s.run.world.RunFrames(12);
        // Sixteen frames after the touch the pulse must be over and the label back at its own
        // size.
        EXPECT_NEAR(MaxScale(m->Text->GetNode()), 1.0f, 1e-4f);
        // Entering again multiplies nothing more.
        b->OnTriggerEnter(s.ColliderOf(m->GetNode()));
        EXPECT_EQ(s.Total(), total + c.value);
    }
}

// The bar swings between its start and the mirror image of it about moveCentreX, that is 2 *
// centre - start: from 41 about 40 it goes to 39 and back, from 2 about 0 to -2. The component is
// added directly, not through AttachMultiplicator, so the test sets the start and centre itself.
TEST(Multiplicator, SlidesToTheMirrorImageAndBack) {
    struct Case {
        const char* what;
        float startX, centre;
        float afterOne, afterTwo;  // world x after one and two MoveTimes
    };
    const Case cases[] = {
        {"classic slide mirrors across x = 0", 2, 0, -2, 2},
        {"a bar at the middle stays put", 0, 0, 0, 0},
        {"slide about the bar's own centre", 41, 40, 39, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        LevelPiece* p =
            s.Piece(LevelPiece::Kind::Multiplicator, level_tags::kMultiplicator, {c.startX, 30}, {1, 0.25f}, "x");
        auto* m = p->GetNode()->AddComponent<Multiplicator>();
        m->isMoveX = true;
        m->MoveTime = 1.0f;
        m->moveCentreX = c.centre;
        s.run.Seconds(1.0 + 1.0 / 60);
        EXPECT_NEAR(m->GetNode()->Position().x, c.afterOne, 0.05f);
        s.run.Seconds(1.0);
        EXPECT_NEAR(m->GetNode()->Position().x, c.afterTwo, 0.05f);
    }
}

// A touch ends the slide for good, whether or not it makes copies, so the balls that follow meet
// the bar where the first one did.
TEST(Multiplicator, MovingBarStopsWhereTheFirstBallTouchesIt) {
    // Also when the touching ball was multiplied by this bar before.
    for (bool alreadyMultiplied : {false, true}) {
        SCOPED_TRACE(alreadyMultiplied ? "ball already multiplied" : "fresh ball");
        Stage s;
        LevelPiece* p = s.Piece(LevelPiece::Kind::Multiplicator, level_tags::kMultiplicator, {40, 0}, {1, 0.25f}, "x");
        p->Value = 1;
        p->isMoveX = true;
        p->MoveTime = 1.0f;
        p->moveRange = 1.0f;
        Multiplicator* m = AttachMultiplicator(s.run.world, *p);
        EXPECT_FLOAT_EQ(m->GetNode()->Position().x, 41.0f);  // starts at the right end of its reach
        s.run.Seconds(0.4);
        // After 0.4 of a 1 second slide the bar must be well between its ends at 39 and 41. Were
        // it resting at one of them, finding it unmoved later would prove little.
        float x = m->GetNode()->Position().x;
        EXPECT_LT(x, 40.9f);
        EXPECT_GT(x, 39.1f);
        Ball* b = s.TakeBall();
        ASSERT_NE(b, nullptr);
        // Puts the ball in the state of one this bar has multiplied already: it must add nothing,
        // yet still stop the bar.
        if (alreadyMultiplied) b->AddIgnored(m->GetNode());
        int total = s.Total();
        b->OnTriggerEnter(s.ColliderOf(m->GetNode()));
        EXPECT_EQ(s.Total(), total + (alreadyMultiplied ? 0 : 1));
        EXPECT_FALSE(m->isMoveX);
        // Longer than a whole MoveTime, so a bar that was still sliding would have moved from x.
        s.run.Seconds(1.5);
        EXPECT_FLOAT_EQ(m->GetNode()->Position().x, x);
    }
}

TEST(Multiplicator, SpawnOffsetsNeverOverlapAndStayOnTheBar) {
    struct Case {
        float width;
        int count;
        float reach;  // farthest any copy may start from the bar's line
    };
    // At 0.27 a copy, a bar of 1.6 holds four in one row (1.08), so they stay on its line; twenty
    // would need 5.4 and must spread to either side of it. A bar of 0.2 is narrower than a single
    // place, and twelve on 3.2 just miss fitting (3.24), hence the smaller reach.
    const Case cases[] = {{1.6f, 1, 0.02f}, {1.6f, 4, 0.02f}, {1.6f, 20, 0.6f}, {0.2f, 5, 0.6f}, {3.2f, 12, 0.3f}};
    Stage s;
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " count " + std::to_string(c.count));
        LevelPiece* p = s.Piece(LevelPiece::Kind::Multiplicator, level_tags::kMultiplicator, {40, 0}, {c.width, 0.25f}, "x");
        Multiplicator* m = AttachMultiplicator(s.run.world, *p);
        m->GetNode()->SetLocalEuler({0, 0, 30});  // a tilted bar lays them along itself
        std::vector<Vec3> offs = m->SpawnOffsets(c.count);
        ASSERT_EQ(offs.size(), static_cast<size_t>(c.count));
        // The bar's own upward direction in the world. The dot product with it is a copy's
        // distance from the bar's line; with the bar tilted by 30 degrees, the plain y of an
        // offset would not measure that.
        Vec3 across = m->GetNode()->Rotation() * Vec3(0, 1, 0);
        for (size_t i = 0; i < offs.size(); ++i) {
            EXPECT_EQ(offs[i].z, 0.0f);
            EXPECT_LE(std::fabs(glm::dot(offs[i], across)), c.reach) << i;
            // Compares each pair once: no two copies may start with their centres closer than
            // 0.24.
            for (size_t j = i + 1; j < offs.size(); ++j)
                EXPECT_GE(glm::length(offs[i] - offs[j]), 0.24f) << i << " and " << j;
        }
        // A row that fits stays within the bar's width.
        if (static_cast<float>(c.count) * 0.27f <= c.width) {
            for (const Vec3& o : offs)
                EXPECT_LE(std::fabs(glm::dot(o, m->GetNode()->Rotation() * Vec3(1, 0, 0))), c.width * 0.5f);
        }
        EXPECT_TRUE(m->SpawnOffsets(0).empty());
        // The next case puts its bar in the same place, so this one is removed first.
        s.run.world.Destroy(p->GetNode());
    }
}

// Balls are numbered from 1 as they enter and the even ones are removed: of ten, five go and the
// total falls by five. The level's total drops at once, while the ball itself shrinks for a while
// before it returns to the pool.
TEST(DivideGate, EverySecondBallIsRemoved) {
    struct Case {
        int balls;
        std::vector<int> removed;  // 1-based
    };
    const Case cases[] = {{1, {}}, {10, {2, 4, 6, 8, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balls) + " balls");
        Stage s;
        LevelPiece* p = s.Piece(LevelPiece::Kind::DivideGate, level_tags::kDivideGate, {40, 0}, {1.5f, 0.25f}, "/2");
        DivideGate* g = AttachDivideGate(s.run.world, *p);
        s.run.world.RunFrames(1);
        std::vector<Ball*> balls;
        for (int i = 0; i < c.balls; ++i)
            balls.push_back(s.TakeBall(kAside + Vec3(0, 8 + 0.3f * static_cast<float>(i), 0)));
        int total = s.Total();
        for (Ball* b : balls) b->OnTriggerEnter(s.ColliderOf(g->GetNode()));
        // A ball that comes back is not counted again.
        balls.front()->OnTriggerEnter(s.ColliderOf(g->GetNode()));
        // The first ball has entered twice by now but is counted once. In the one-ball case a
        // second count would make it number 2, and it would be removed.
        EXPECT_EQ(g->ballsCounter, c.balls);
        int removed = static_cast<int>(c.removed.size());
        EXPECT_EQ(s.Total(), total - removed);
        for (int i = 0; i < c.balls; ++i) {
            bool want = std::find(c.removed.begin(), c.removed.end(), i + 1) != c.removed.end();
            EXPECT_EQ(balls[static_cast<size_t>(i)]->isDivide, want) << "ball " << i + 1;
        }
        // The target is how many floating texts the gate owes, the current count how many it has
        // started. Entering balls raise only the target, and the gate catches up over the
        // following frames.
        EXPECT_EQ(g->divideEffectTargetCount, removed);
        s.run.Seconds(0.4);
        EXPECT_EQ(g->divideEffectCurrentCount, removed);
        // All texts have been started by now and none has faded yet, so the pool has exactly one
        // out for each removed ball.
        EXPECT_EQ(s.run.gm().DivideEffectPool->TakenCount(), static_cast<size_t>(removed));
        // The shrink ends in the pool.
        s.run.Seconds(0.6);
        for (int i : c.removed) EXPECT_FALSE(s.Taken(balls[static_cast<size_t>(i - 1)])) << "ball " << i;
        EXPECT_TRUE(s.Taken(balls.front()));
    }
}

// Each ball that enters is taken away and lowers the number shown; the gate closes when the number
// is used up. A gate with Value 0 still swallows one ball before it closes, and its label stays at
// -0.
TEST(SubGate, SwallowsItsValueThenHides) {
    struct Case {
        int value;
        std::vector<std::string> labels;  // before the first ball, then after each swallowed one
        int swallowed;
    };
    const Case cases[] = {{3, {"-3", "-2", "-1", "-0"}, 3}, {0, {"-0", "-0"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Value " + std::to_string(c.value));
        Stage s;
        LevelPiece* p = s.Piece(LevelPiece::Kind::SubGate, level_tags::kSubGate, {40, 0}, {1.1f, 0.25f}, "");
        p->Value = c.value;
        SubGate* g = AttachSubGate(s.run.world, *p);
        s.run.world.RunFrames(1);
        EXPECT_EQ(g->ValueText->Text(), c.labels[0]);
        int total = s.Total();
        for (int i = 0; i < c.swallowed; ++i) {
            EXPECT_FALSE(g->Closed()) << "before ball " << i + 1;
            Ball* b = s.TakeBall();
            ASSERT_NE(b, nullptr);
            // Taking the ball added it to the level's total, and the gate takes it off again
            // below, so a swallowed ball leaves the total where it began.
            ++total;
            b->OnTriggerEnter(s.ColliderOf(g->GetNode()));
            // Unlike at the divide gate there is no shrinking: the ball is back in the pool as
            // soon as the call returns.
            EXPECT_FALSE(s.Taken(b));
            --total;
            EXPECT_EQ(s.Total(), total);
            EXPECT_EQ(g->ValueText->Text(), c.labels[static_cast<size_t>(i + 1)]);
        }
        // Closing switches off the visual, the collider and the text one by one; the gate's node
        // stays, so its fields can still be read here.
        EXPECT_TRUE(g->Closed());
        EXPECT_FALSE(g->visual->Enabled());
        EXPECT_FALSE(g->collider->Enabled());
        EXPECT_FALSE(g->ValueText->Enabled());
        // Texts are owed for the Value, not for the balls: the one ball swallowed at Value 0 owes
        // none.
        EXPECT_EQ(g->subEffectTargetCount, c.value);
        // A later ball falls through where the gate was.
        Ball* later = s.TakeBall(kAside + Vec3(0, 0.4f, 0));
        ASSERT_NE(later, nullptr);
        s.run.Seconds(1.0);
        EXPECT_TRUE(s.Taken(later));
        EXPECT_LT(later->GetNode()->Position().y, -0.5f);
    }
}

TEST(GateEffects, DueThisFrame) {
    struct Case {
        int current, target;
        float dt;
        int want;
    };
    // The rules these pin: nothing is due once current has reached or passed the target; otherwise
    // at least one is, even when dt is 0, so a backlog cannot stall; and never more than remain,
    // as in 19 of 20 giving 1. A larger dt brings more at once, up to all twenty at half a second.
    const Case cases[] = {
        {0, 0, 1 / 60.0f, 0}, {5, 3, 1 / 60.0f, 0},  {0, 1, 1 / 60.0f, 1},   {0, 20, 1 / 60.0f, 2},
        {0, 20, 0.5f, 20},    {10, 20, 0.1f, 4},     {19, 20, 1 / 60.0f, 1}, {0, 20, 0.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floating_text::DueThisFrame(c.current, c.target, c.dt), c.want)
            << c.current << " -> " << c.target << " dt " << c.dt;
}

// Raises the target by 20 at once, as if that many balls had arrived together, and watches the
// gate catch up.
TEST(GateEffects, BacklogDrainsOverSeveralFramesAtLeastOnePerFrame) {
    Stage s;
    LevelPiece* dp = s.Piece(LevelPiece::Kind::DivideGate, level_tags::kDivideGate, {40, 0}, {1.5f, 0.25f}, "/2");
    LevelPiece* sp = s.Piece(LevelPiece::Kind::SubGate, level_tags::kSubGate, {44, 0}, {1.5f, 0.25f}, "-5");
    DivideGate* d = AttachDivideGate(s.run.world, *dp);
    SubGate* g = AttachSubGate(s.run.world, *sp);
    s.run.world.RunFrames(1);
    // Pointers into the gate's own counters, so both gates go through the same loop though their
    // fields have different names.
    struct Gate {
        const char* what;
        int* target;
        int* current;
        engine::ObjectPool* pool;
    };
    const Gate gates[] = {{"divide", &d->divideEffectTargetCount, &d->divideEffectCurrentCount, s.run.gm().DivideEffectPool},
                          {"sub", &g->subEffectTargetCount, &g->subEffectCurrentCount, s.run.gm().SubEffectPool}};
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.what);
        *gate.target += 20;
        int frames = 0, last = *gate.current;
        // The limit of 100 frames makes a gate that never catches up fail the test instead of
        // hanging it.
        while (*gate.current < 20 && frames < 100) {
            s.run.world.RunFrames(1);
            ++frames;
            EXPECT_GE(*gate.current, last + 1);
            last = *gate.current;
        }
        EXPECT_EQ(*gate.current, 20);
        // Spread over more than three frames, so the texts do not all appear on top of each other
        // at the same moment.
        EXPECT_GT(frames, 3);
        EXPECT_EQ(gate.pool->TakenCount(), 20u);
        // Each effect fades, rises and goes back to its pool.
        s.run.Seconds(1.5);
        EXPECT_EQ(gate.pool->TakenCount(), 0u);
    }
}

// Both gates' texts are one effect with their own labels and pool: every label fades, the text
// rises, and it goes back to its own pool to be reused from the start.
TEST(GateEffects, FloatingTextFadesRisesAndReturns) {
    // Each gate is asked for a single text by raising its target, so the pool's only taken node is
    // the one under test.
    Stage s;
    LevelPiece* dp = s.Piece(LevelPiece::Kind::DivideGate, level_tags::kDivideGate, {40, 0}, {1.5f, 0.25f}, "/2");
    LevelPiece* sp = s.Piece(LevelPiece::Kind::SubGate, level_tags::kSubGate, {44, 0}, {1.5f, 0.25f}, "-5");
    DivideGate* d = AttachDivideGate(s.run.world, *dp);
    SubGate* g = AttachSubGate(s.run.world, *sp);
    s.run.world.RunFrames(1);
    struct Case {
        const char* what;
        int* target;
        engine::Node* gate;
        engine::ObjectPool* pool;
        size_t labels;  // divide: the text and its glow; sub: one text
        bool divide;
    };
    const Case cases[] = {{"divide", &d->divideEffectTargetCount, d->GetNode(), s.run.gm().DivideEffectPool, 2, true},
                          {"sub", &g->subEffectTargetCount, g->GetNode(), s.run.gm().SubEffectPool, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.target += 1;
        s.run.world.RunFrames(1);
        ASSERT_EQ(c.pool->TakenCount(), 1u);
        Node* fxNode = c.pool->Taken().front();
        auto* fx = fxNode->GetComponent<FloatingTextEffect>();
        ASSERT_NE(fx, nullptr);
        // The two effects share one base but keep their own component, which tells whether the
        // gate drew from its own pool.
        EXPECT_EQ(fxNode->GetComponent<DivideEffect>() != nullptr, c.divide);
        EXPECT_EQ(fxNode->GetComponent<SubEffect>() != nullptr, !c.divide);
        // The text hangs under its gate, so the local position checked below is measured from the
        // gate.
        EXPECT_EQ(fxNode->Parent(), c.gate);
        EXPECT_LE(std::fabs(fx->posX), 0.4f);
        s.run.Seconds(fx->EffectDuration * 0.5);
        Vec3 p = fxNode->LocalPosition();
        EXPECT_NEAR(p.x, fx->posX, 1e-5f);
        // Both height and fade follow the effect's own timer, which moves in whole frames and need
        // not be at exactly half the duration. At half, the alpha would be 0.5 and the text would
        // have risen by translateSpeed times half the duration above 0.25.
        EXPECT_NEAR(p.y, 0.25f + fx->translateSpeed * fx->timer, 1e-4f);
        EXPECT_NEAR(p.z, -0.52f, 1e-5f);
        EXPECT_GT(p.y, 0.3f);
        ASSERT_EQ(fx->labels.size(), c.labels);
        for (engine::WorldText* t : fx->labels) EXPECT_NEAR(t->GetColor().a, 1 - fx->timer / fx->EffectDuration, 1e-4f);
        s.run.Seconds(fx->EffectDuration * 0.5 + 0.1);
        EXPECT_EQ(c.pool->TakenCount(), 0u);
        // A reused effect starts opaque and from the start height again.
        *c.target += 1;
        s.run.world.RunFrames(1);
        ASSERT_EQ(c.pool->TakenCount(), 1u);
        auto* fx2 = c.pool->Taken().front()->GetComponent<FloatingTextEffect>();
        // A timer kept from the earlier use would be at its end, and the text would vanish as soon
        // as it appeared. It must start again near 0.
        EXPECT_LT(fx2->timer, 0.05f);
        for (engine::WorldText* t : fx2->labels) EXPECT_GT(t->GetColor().a, 0.9f);
        s.run.Seconds(1.5);
    }
}

namespace {
// A chain that is driven by hand: Enter and Exit call the trigger's handlers with a ball's
// collider, so the count does not depend on balls really coming to rest. It keeps a reference to
// the stage, which therefore has to outlive it.
struct ChainRig {
    explicit ChainRig(Stage& stage, int unlock) : s(stage) {
        LevelPiece* p = s.Piece(LevelPiece::Kind::Chain, level_tags::kChain, {40, 0}, {2.6f, 0.2f}, "");
        p->UnlockNumber = unlock;
        chain = AttachChain(s.run.world, *p);
        // Looked up after AttachChain, which is what puts the ChainTrigger on this node; the piece
        // as laid out has only a collider there.
        trigger = p->trigger->GetComponent<ChainTrigger>();
        s.run.world.RunFrames(1);
    }
    void Enter(Ball* b) { trigger->OnTriggerEnter(s.ColliderOf(b->GetNode())); }
    void Exit(Ball* b) { trigger->OnTriggerExit(s.ColliderOf(b->GetNode())); }
    std::string Text() const { return chain->CounterText->Text(); }
    engine::Color Color() const { return chain->CounterText->GetColor(); }
    bool Shown() const { return chain->GetNode()->ActiveSelf(); }
    Stage& s;
    Chain* chain = nullptr;
    ChainTrigger* trigger = nullptr;
};

// Exact comparison, so even a slight blend towards another colour is not white. That lets the
// tests tell an idle counter from one that is blinking.
bool IsWhite(const engine::Color& c) { return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1; }
bool IsGreen(const engine::Color& c) { return c.r == 0 && c.g == 1 && c.b == 0 && c.a == 1; }
} // namespace

// With UnlockNumber 0 the chain is unlocked with no ball at all and the loop is skipped. With 5,
// each of the first four balls updates the text and keeps it blinking, and the fifth unlocks it.
TEST(Chain, UnlocksWhenEnoughBallsRestOnIt) {
    struct Case {
        int unlock;
    };
    for (Case c : {Case{0}, Case{5}}) {
        SCOPED_TRACE("UnlockNumber " + std::to_string(c.unlock));
        Stage s;
        ChainRig rig(s, c.unlock);
        ASSERT_NE(rig.trigger, nullptr);
        ASSERT_NE(rig.chain->counterBG, nullptr);
        EXPECT_EQ(rig.chain->unlocked, c.unlock == 0);
        for (int i = 1; i <= c.unlock; ++i) {
            rig.Enter(s.TakeBall());
            EXPECT_EQ(rig.Text(), std::to_string(i) + "/" + std::to_string(c.unlock));
            // The last ball unlocks the chain in the same call, so there is no blinking left to
            // check.
            if (i == c.unlock) break;
            s.run.Seconds(0.25);
            EXPECT_FALSE(IsWhite(rig.Color())) << "blinks at " << i;
            EXPECT_TRUE(rig.chain->colorTween.IsPlaying());
        }
        EXPECT_TRUE(rig.chain->unlocked);
        EXPECT_TRUE(IsGreen(rig.Color()));
        // The unlocked chain stays in view with its green count for a moment: still there after
        // 0.4 seconds, gone by 0.6.
        s.run.Seconds(0.4);
        EXPECT_TRUE(rig.Shown());
        EXPECT_TRUE(IsGreen(rig.Color()));
        s.run.Seconds(0.2);
        EXPECT_FALSE(rig.Shown());
    }
}

// The count follows balls only, and blinking goes on for as long as at least one of them is there.
TEST(Chain, BlinkStopsWhenAllBallsRollOffAndOnlyBallsCount) {
    Stage s;
    ChainRig rig(s, 5);
    Ball* a = s.TakeBall();
    Ball* b = s.TakeBall(kAside + Vec3(0, 4, 0));
    rig.Enter(a);
    rig.Enter(b);
    s.run.Seconds(0.3);
    EXPECT_TRUE(rig.chain->colorTween.IsPlaying());
    // Something that is not a ball.
    Node* box = s.run.world.CreateNode("Box", s.run.level()->GetNode());
    box->SetPosition(kAside + Vec3(0, 6, 0));
    auto* boxCollider = box->AddComponent<engine::BoxCollider>(Vec2{0.2f, 0.2f});
    rig.trigger->OnTriggerEnter(*boxCollider);
    EXPECT_EQ(rig.chain->ChainCount, 2);
    rig.Exit(a);
    s.run.world.RunFrames(1);
    EXPECT_TRUE(rig.chain->colorTween.IsPlaying()) << "one ball still rests on it";
    rig.Exit(b);
    // The box leaves as well. If its exit were counted, the count would end at -1 rather than 0.
    rig.trigger->OnTriggerExit(*boxCollider);
    EXPECT_EQ(rig.chain->ChainCount, 0);
    EXPECT_EQ(rig.Text(), "0/5");
    // The blink is given one frame to stop before the colour is checked.
    s.run.world.RunFrames(1);
    EXPECT_FALSE(rig.chain->colorTween.IsPlaying());
    EXPECT_TRUE(IsWhite(rig.Color()));
    // A tween that was still running would have coloured the text again within this second.
    s.run.Seconds(1.0);
    EXPECT_TRUE(IsWhite(rig.Color()));
    EXPECT_TRUE(rig.Shown());
}

TEST(Chain, PlateWidthFollowsTheCounterText) {
    struct Case {
        int count, unlock;
        float scale;
    };
    // "10/12" has two characters more than "3/5", and the plate is 0.5 wider for it. Both counts
    // stay below their unlock number, so updating the text does not open the chain.
    const Case cases[] = {{10, 12, 1.45f}, {3, 5, 0.95f}};
    Stage s;
    ChainRig rig(s, 5);
    CounterBG* bg = rig.chain->counterBG;
    ASSERT_NE(bg->Body, nullptr);
    for (const Case& c : cases) {
        rig.chain->ChainCount = c.count;
        rig.chain->UnlockNumber = c.unlock;
        rig.chain->ChainUpdate();
        EXPECT_NEAR(bg->Body->LocalScale().x, c.scale, 1e-5f) << rig.Text();
        EXPECT_FALSE(rig.chain->unlocked);
    }
}

namespace {
// WCAG contrast of two opaque colours (sRGB components), 1 to 21.
double Contrast(const engine::Color& a, const engine::Color& b) {
    // Relative luminance: each component is made linear first, then weighted by how bright the eye
    // finds it. Alpha is ignored, so a see-through colour must be blended with its background
    // before it is passed in.
    auto lum = [](const engine::Color& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    double x = lum(a) + 0.05, y = lum(b) + 0.05;
    return x > y ? x / y : y / x;
}
} // namespace

TEST(Chain, EveryCountColourReadsOnItsPlateOverEveryThemesSky) {
    Stage s;
    ChainRig rig(s, 5);
    auto* plate = rig.chain->counterBG->Body->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(plate, nullptr);
    const engine::Color p = plate->color;
    MaterialManager* mm = MaterialManager::instance(s.run.world);
    ASSERT_NE(mm, nullptr);
    // Pointers to the manager's own themes, which stay valid because nothing is added to its list
    // during the test.
    std::vector<const GameTheme*> themes{&mm->OriginalTheme};
    for (const GameTheme& t : mm->QuorvexThemes) themes.push_back(&t);
    ASSERT_GT(themes.size(), 1u) << "the shipped themes were not loaded";
    for (const GameTheme* t : themes) {
        ASSERT_NE(t->SkyBoxMaterial, nullptr) << t->Name;
        // Each theme's sky has two colours and the plate may be over either, so both are tried.
        // The plate lets some of it through: a component of 0.2 at alpha 0.8 over a sky of 1.0 is
        // seen as 0.2 * 0.8 + 1.0 * 0.2 = 0.36.
        for (const engine::Color& sky : {t->SkyBoxMaterial->MainColor(), t->SkyBoxMaterial->GetColor("_Color2")}) {
            // The plate as it is seen: blended over the sky behind it.
            const engine::Color seen{p.r * p.a + sky.r * (1 - p.a), p.g * p.a + sky.g * (1 - p.a),
                                     p.b * p.a + sky.b * (1 - p.a), 1};
            // The limit of 4.5 is the WCAG AA minimum for text of normal size, and it must hold
            // for the idle, blinking and unlocked colours alike.
            for (const engine::Color& text : {Chain::kIdleColor, Chain::kBlinkColor, Chain::kUnlockedColor})
                EXPECT_GE(Contrast(text, seen), 4.5)
                    << t->Name << ": text " << text.r << "," << text.g << "," << text.b;
        }
    }
}

TEST(ChainSegment, DropsTheTwistAboutZ) {
    Stage s;
    Node* n = s.run.world.CreateNode("Link", s.run.level()->GetNode());
    n->SetLocalEuler({20, 0, 0});
    auto* seg = n->AddComponent<ChainSegment>();
    s.run.world.RunFrames(1);
    // Twists the link from outside, as a swinging chain might, then makes one physics step by
    // hand. The step must take away the 35 about z and leave the 20 about x.
    n->SetLocalEuler({20, 0, 35});
    seg->PhysicsStep(0.02f);
    Vec3 e = n->LocalEuler();
    EXPECT_NEAR(e.x, 20, 1e-3f);
    // An angle just under zero may be given as nearly 360, so the distance to the nearer of the
    // two is checked.
    EXPECT_NEAR(std::min(e.z, 360.0f - e.z), 0, 1e-3f);
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // matters; 1 means the rotations are equal.
    EXPECT_NEAR(std::fabs(glm::dot(seg->rotation, engine::FromEuler({20, 0, 0}))), 1, 1e-5f);
}

// Builds every shipped template and checks that the builder gave each piece its behaviour
// component, with the values the template states.
TEST(GatesOnBuiltLevels, EveryShippedPieceGetsItsBehaviour) {
    LevelLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels", &error)) << error;
    // Pieces met of each kind, in the order multiplicators, divide gates, subtract gates, chains.
    int seen[4] = {0, 0, 0, 0};
    for (const auto& t : lib.All()) {
        SCOPED_TRACE(t->name);
        // A new world for each template, so pieces of one level cannot be found in the next.
        engine::World world;
        Level* level = BuildLevelFromTemplate(world, *t, world.CreateNode("DynamicObjects"));
        ASSERT_NE(level, nullptr);
        auto* layout = level->GetNode()->GetComponent<LevelLayout>();
        // Built pieces and template entries are matched by index, so this relies on the builder
        // keeping the template's order.
        for (size_t i = 0; i < layout->multiplicators.size(); ++i) {
            auto* m = layout->multiplicators[i]->GetComponent<Multiplicator>();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->Value, t->multiplicators[i].Value);
            EXPECT_EQ(m->isMoveX, t->multiplicators[i].isMoveX);
            EXPECT_NE(m->Text, nullptr);
            EXPECT_NE(m->visualMeshRenderer, nullptr);
            ++seen[0];
        }
        for (Node* n : layout->divideGates) {
            auto* g = n->GetComponent<DivideGate>();
            ASSERT_NE(g, nullptr);
            EXPECT_NE(g->TextScale, nullptr);
            ++seen[1];
        }
        for (size_t i = 0; i < layout->subGates.size(); ++i) {
            auto* g = layout->subGates[i]->GetComponent<SubGate>();
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->Value, t->subGates[i].Value);
            EXPECT_NE(g->collider, nullptr);
            ++seen[2];
        }
        for (size_t i = 0; i < layout->chains.size(); ++i) {
            auto* c = layout->chains[i]->GetComponent<Chain>();
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->UnlockNumber, t->chains[i].UnlockNumber);
            auto triggers = layout->chains[i]->GetComponentsInChildren<ChainTrigger>(true);
            // One trigger for each chain, pointing back at it; a second would count the same ball
            // twice.
            ASSERT_EQ(triggers.size(), 1u);
            EXPECT_EQ(triggers.front()->chain, c);
            EXPECT_FALSE(layout->chains[i]->GetComponentsInChildren<ChainSegment>(true).empty());
            ++seen[3];
        }
    }
    // The shipped set has every kind of piece, so the loop above checked each.
    for (int k : seen) EXPECT_GT(k, 0);
}

// Here nobody calls the handlers: the ball falls, and the pieces are met through the physics
// engine's own trigger events.
TEST(GatesUnderPhysics, FallingBallsMeetBarAndGateThroughTheirVolumes) {
    Stage s;
    LevelPiece* mp = s.Piece(LevelPiece::Kind::Multiplicator, level_tags::kMultiplicator, {40, 0}, {1.6f, 0.25f}, "x4");
    mp->Value = 3;
    // The bar counts as moving, so that its stopping can be seen, but a reach of 0.05 over 5
    // seconds keeps it practically under the falling ball.
    mp->isMoveX = true;
    mp->MoveTime = 5.0f;
    mp->moveRange = 0.05f;
    Multiplicator* m = AttachMultiplicator(s.run.world, *mp);
    LevelPiece* dp = s.Piece(LevelPiece::Kind::DivideGate, level_tags::kDivideGate, {40, -2}, {3, 0.25f}, "/2");
    DivideGate* d = AttachDivideGate(s.run.world, *dp);
    s.run.world.RunFrames(1);
    // Read before the ball is taken: the ball itself adds one and the bar's Value adds three,
    // which makes the four expected below. The gate then removes the second and fourth to pass,
    // leaving two.
    int total = s.Total();
    Ball* b = s.TakeBall(kAside + Vec3(0, 0.6f, 0));
    ASSERT_NE(b, nullptr);
    // One ball becomes four at the bar; the copies start inside its volume but never multiply.
    s.run.Seconds(0.8);
    EXPECT_FALSE(m->isMoveX);
    EXPECT_EQ(s.Total(), total + 4);
    // All four pass the gate: two are shrunk away.
    s.run.Seconds(2.5);
    EXPECT_EQ(d->ballsCounter, 4);
    EXPECT_EQ(s.Total(), total + 2);
}

// The ball and the bucket in a level world: speed caps and the forced sink, the finish
// space, sizes, maze-space parenting, the ignore list, the ways a ball leaves play, the divide and
// bonus animations, the bucket's overfill switch, its collect effect and shake, and whole levels
// played headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "engine/tween/tween.h"
#include "game/balls/ball.h"
#include "game/balls/bucket.h"
#include "game/balls/camera_move.h"
#include "game/balls/divide_gate.h"
#include "game/balls/multiplicator.h"
#include "game/level/level_builder.h"
#include "game/level/skin_manager.h"
#include "support/level_world.h"

namespace {
using engine::Vec2;
using engine::Vec3;

LevelLayout& Layout(LevelWorld& run) {
    LevelLayout* l = run.level()->GetNode()->GetComponent<LevelLayout>();
    EXPECT_NE(l, nullptr);
    return *l;
}

// Far to the side of every volume of the level, so nothing but the test touches it.
constexpr Vec3 kAside{40, 0, 0};

Ball* TakeBall(LevelWorld& run, const Vec3& at = kAside) {
    engine::Node* n = run.gm().BallsPool->Take(at, engine::Identity(), run.level()->BallsIn);
    EXPECT_NE(n, nullptr);
    Ball* b = n ? n->GetComponent<Ball>() : nullptr;
    EXPECT_NE(b, nullptr);
    return b;
}

// Lets a test pass a volume's collider straight to OnTriggerEnter or OnTriggerExit. The event then
// happens exactly when the test wants it, wherever the ball is and without running a physics
// frame.
engine::Collider& ColliderOf(engine::Node* n) {
    auto* c = n->GetComponent<engine::Collider>();
    EXPECT_NE(c, nullptr) << n->Name();
    return *c;
}

bool Taken(LevelWorld& run, Ball* b) { return run.gm().BallsPool->IsTaken(b->GetNode()); }

void ExpectVec(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// A ring maze above one wide bar of Value 2 (two copies a ball), the bucket below: the copy tests
// play on it whatever the shipped start levels become.
LevelWorldOptions BarLevel() {
    LevelWorldOptions o;
    o.templates = {{"bar.json", R"({
        "StartBallsAmount": 3, "CompleteAmount": 5, "PerfectAmount": 9, "CamPosition": [0, 0, -14],
        "maze": {
            "pivot": [0, 3], "spaceRadius": 1.75,
            "walls": [
                {"arc": {"radius": 1.5, "from": 115, "to": 425, "thickness": 0.25}},
                {"segment": {"from": [-0.72, -0.56], "to": [-0.25, -0.95], "thickness": 0.2}},
                {"segment": {"from": [0.72, -0.56], "to": [0.25, -0.95], "thickness": 0.2}}
            ]
        },
        "multiplicators": [{"position": [0, -1.0], "size": [2.2, 0.25], "Value": 2}],
        "finishSpace": {"position": [0, -3.2], "size": [3.0, 0.6]},
        "bucket": {"position": [0, -5], "size": [2.8, 1.2], "standHeight": 1.5},
        "counter": {"position": [2.45, -4.4]},
        "outOfPlay": {"position": [0, 0], "size": [9, 15]}
    })"}};
    return o;
}
} // namespace

TEST(BallPhysicsStep, SpeedCapsAndTheForcedSink) {
    LevelWorld run;
    struct Case {
        const char* what;
        bool inMaze, inBucket;
        float cap;
        Vec2 v, want;
    };
    const float sink10 = 10.0f / 6.0f, sink40 = 40.0f / 6.0f;
    const Case cases[] = {
        {"free fall sinks at cap/6", false, false, 10, {3, -20}, {3, -sink10}},
        {"at rest outside starts sinking", false, false, 40, {0, 0}, {0, -sink40}},
        {"fast sideways is cut to the cap", false, false, 10, {30, 0},
         Vec2(30, -sink10) * (10.0f / std::sqrt(900 + sink10 * sink10))},
        {"in the maze the speed is cut to MaxSpeed", true, false, 10, {12, -16}, {6, -8}},
        {"in the maze below the cap nothing changes", true, false, 10, {3, -4}, {3, -4}},
        {"in the bucket the cap applies, no sink", false, true, 40, {0, -50}, {0, -40}},
        {"negative cap keeps a straight fall at its speed", false, false, -50, {0, -50}, {0, -50}},
        {"negative cap in the bucket flips at full length", false, true, -30, {0, -10}, {0, 30}},
    };
    for (const Case& c : cases) {
        Ball* b = TakeBall(run);
        ASSERT_NE(b, nullptr);
        b->inMaze = c.inMaze;
        b->inBucket = c.inBucket;
        b->finalMaxSpeed = c.cap;
        b->rb->SetVelocity(c.v);
        b->PhysicsStep(0.02f);
        ExpectVec(b->rb->Velocity(), c.want, c.what);
        b->inMaze = false;  // kept across takes by design: reset for the next case
        run.gm().BallsPool->Return(b->GetNode());
    }
}

TEST(BallPhysicsStep, BossLevelFallsFreelyUntilTheFinishSpaceAndHoldsZ) {
    LevelWorld run;
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    b->isBossLevel = true;
    b->GetNode()->SetPosition({40, 0, 0.7f});
    b->rb->SetVelocity({5, -80});
    b->PhysicsStep(0.02f);
    ExpectVec(b->rb->Velocity(), {5, -80}, "no cap before the finish space");
    EXPECT_EQ(b->GetNode()->Position().z, 0.0f);
    EXPECT_EQ(b->GetNode()->Position().x, 40.0f);
    b->isFinishSpace = true;
    b->finalMaxSpeed = 40;
    b->PhysicsStep(0.02f);
    ExpectVec(b->rb->Velocity(), {5, -40.0f / 6.0f}, "capped once in the finish space");
}

TEST(BallPhysicsStep, SkinRotatorKeepsOnlyItsTurnAboutZ) {
    LevelWorld run;
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    b->skinRotator->SetEuler({30, 50, 70});
    b->PhysicsStep(0.02f);
    Vec3 e = b->skinRotator->Euler();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.y, 0, 1e-3f);
    // The z of a z-x-y rotation read back after x and y are dropped: whatever z the reading gave.
    Vec3 before = engine::ToEuler(engine::FromEuler({30, 50, 70}));
    EXPECT_NEAR(e.z, before.z, 1e-3f);
}

TEST(BallFinishSpace, EntrySetsTheCapFromTheFallSpeed) {
    LevelWorld run;
    engine::Node* finish = Layout(run).finishSpace;
    ASSERT_NE(finish, nullptr) << "the first level has a finish space";
    struct Case {
        Vec2 entry;
        float cap;
        Vec2 afterStep;
    };
    const Case cases[] = {
        {{0, -20}, 40, {0, -40.0f / 6.0f}},
        {{0, -50}, -50, {0, -50}},
        {{0, -40}, -40, {0, -40}},  // exactly at the threshold is not above it
    };
    for (const Case& c : cases) {
        Ball* b = TakeBall(run);
        ASSERT_NE(b, nullptr);
        b->inMaze = true;
        b->rb->SetVelocity(c.entry);
        b->OnTriggerEnter(ColliderOf(finish));
        EXPECT_TRUE(b->isFinishSpace);
        EXPECT_FALSE(b->inMaze);
        EXPECT_EQ(b->finalMaxSpeed, c.cap) << c.entry.y;
        b->PhysicsStep(0.02f);
        ExpectVec(b->rb->Velocity(), c.afterStep, "after entering at " + std::to_string(c.entry.y));
        run.gm().BallsPool->Return(b->GetNode());
    }
}

TEST(BallTake, SizesSkinScaleCountAndFreshState) {
    LevelWorld run;
    Level* lv = run.level();
    std::set<float> scales;
    const std::set<float> allowed{0.16f, 0.2f, 0.24f};
    for (int i = 0; i < 60; ++i) {
        int before = lv->TotalCount;
        Ball* b = TakeBall(run);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(lv->TotalCount, before + 1);
        Vec3 s = b->GetNode()->LocalScale();
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.x, s.z);
        EXPECT_EQ(s.x, Ball::ScaleOf(b->size));
        EXPECT_TRUE(allowed.count(s.x)) << s.x;
        scales.insert(s.x);
        EXPECT_EQ(b->GetNode()->Parent(), lv->BallsIn);
        EXPECT_EQ(b->meshRenderer->GetNode()->LocalScale(), run.gm().CurrentBallSkin->Scale);
        EXPECT_EQ(b->finalMaxSpeed, b->MaxSpeed);
        EXPECT_FALSE(b->filledBefore || b->inBucket || b->isFinishSpace || b->isDivide);
        ExpectVec(b->rb->Velocity(), {0, 0}, "taken at rest");
        // Dirty it for the next take of the same clone.
        b->filledBefore = b->inBucket = b->isFinishSpace = true;
        b->finalMaxSpeed = 40;
        b->rb->SetVelocity({3, 3});
        run.gm().BallsPool->Return(b->GetNode());
    }
    EXPECT_EQ(scales, allowed) << "every size is drawn";
}

TEST(BallMazeSpace, ParentedToTheMazeSpaceInsideAndToBallsOutAfter) {
    LevelWorld run;
    LevelLayout& l = Layout(run);
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    b->OnTriggerEnter(ColliderOf(l.mazeSpace));
    EXPECT_EQ(b->GetNode()->Parent(), l.mazeSpace);
    EXPECT_TRUE(b->inMaze);
    EXPECT_EQ(b->finalMaxSpeed, b->MaxSpeed);
    Vec3 p = b->GetNode()->Position();
    EXPECT_NEAR(p.x, kAside.x, 1e-4f) << "re-parenting keeps the world position";
    b->OnTriggerExit(ColliderOf(l.mazeSpace));
    EXPECT_EQ(b->GetNode()->Parent(), l.ballsOut);
    EXPECT_FALSE(b->inMaze);
    EXPECT_EQ(b->finalMaxSpeed, Ball::kOutOfMazeCap);
}

TEST(BallMazeSpace, StartBallsTurnWithTheMazeAndLeaveItWhenItOpens) {
    LevelWorld run;
    LevelLayout& l = Layout(run);
    run.Seconds(0.5);
    std::vector<Ball*> balls;
    for (engine::Node* n : run.gm().BallsPool->Taken()) balls.push_back(n->GetComponent<Ball>());
    ASSERT_EQ(balls.size(), 3u);
    for (Ball* b : balls) {
        EXPECT_TRUE(b->inMaze);
        EXPECT_EQ(b->GetNode()->Parent(), l.mazeSpace);
    }
    // Turn the ring's top gap to the bottom: the balls roll out under the maze.
    for (int i = 0; i < 60; ++i) {
        l.maze->SetLocalEuler({0, 0, 3.0f * static_cast<float>(i + 1)});
        run.world.RunFrames(1);
    }
    run.Seconds(1.5);
    int out = 0;
    for (Ball* b : balls)
        if (Taken(run, b) && !b->inMaze) {
            ++out;
            EXPECT_EQ(b->GetNode()->Parent(), l.ballsOut);
        }
    EXPECT_GT(out, 0);
}

TEST(BallIgnoreList, KeptAcrossPoolTripsAndForgetsDestroyedPieces) {
    LevelWorld run;
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    engine::Node* kept = run.world.CreateNode("Piece A", run.level()->GetNode());
    engine::Node* gone = run.world.CreateNode("Piece B", run.level()->GetNode());
    b->AddIgnored(kept);
    b->AddIgnored(gone);
    EXPECT_TRUE(b->IsIgnored(kept));
    EXPECT_TRUE(b->IsIgnored(gone));
    run.gm().BallsPool->Return(b->GetNode());
    Ball* again = TakeBall(run);
    ASSERT_EQ(again, b) << "the idle clone is reused";
    EXPECT_TRUE(b->IsIgnored(kept)) << "never cleared by the pool";
    run.world.Destroy(gone);
    run.world.RunFrames(1);
    EXPECT_FALSE(b->IsIgnored(gone)) << "a destroyed piece is no longer in the list";
    EXPECT_EQ(b->ignorMultiplicators.size(), 1u);
    EXPECT_FALSE(b->IsIgnored(run.level()->GetNode()));
}

// Every way out of play: the pool gets the ball back; only some change the level's count.
TEST(BallLeavesPlay, ReturnedToThePoolWithTheRightCount) {
    LevelWorld run;
    LevelLayout& l = Layout(run);
    ASSERT_NE(l.outOfPlay, nullptr);
    engine::Node* subVolume = run.world.CreateNode("SubVolume", run.level()->GetNode());
    subVolume->SetTag(level_tags::kSubGate);
    subVolume->SetLocalPosition(kAside);
    subVolume->AddComponent<engine::BoxCollider>(Vec2{1, 1})->SetTrigger(true);
    run.world.RunFrames(1);
    // Every ball that reaches the bucket stays in the filled total exactly once; only a ball that
    // never reached it leaves the level's total; the bucket's count is the balls inside it.
    struct Case {
        const char* what;
        bool filledFirst;  // the ball lies in the bucket when it leaves
        engine::Node* volume;
        bool enter;
        int totalChange, filledChange, insideChange;
    };
    const Case cases[] = {
        {"subtract gate", false, subVolume, true, -1, 0, 0},
        {"out of play (left)", false, l.outOfPlay, false, -1, 0, 0},
        {"overfill met before the fill volume", false, l.bucketDestroyTrigger, true, 0, +1, 0},
        {"overfill from inside the bucket", true, l.bucketDestroyTrigger, true, 0, 0, -1},
        {"out of play from inside the bucket", true, l.outOfPlay, false, 0, 0, -1},
        {"subtract gate from inside the bucket", true, subVolume, true, 0, 0, -1},
    };
    Bucket* bucket = run.level()->Bucket->GetComponent<Bucket>();
    for (const Case& c : cases) {
        Ball* b = TakeBall(run);
        ASSERT_NE(b, nullptr);
        if (c.filledFirst) b->OnTriggerEnter(ColliderOf(l.fillTrigger));
        const int total = run.level()->TotalCount, filled = run.level()->TotalFillCount;
        const int inside = bucket->CurrentFillCount;
        if (c.enter)
            b->OnTriggerEnter(ColliderOf(c.volume));
        else
            b->OnTriggerExit(ColliderOf(c.volume));
        EXPECT_FALSE(Taken(run, b)) << c.what;
        EXPECT_EQ(run.level()->TotalCount, total + c.totalChange) << c.what;
        EXPECT_EQ(run.level()->TotalFillCount, filled + c.filledChange) << c.what;
        EXPECT_EQ(bucket->CurrentFillCount, inside + c.insideChange) << c.what;
        EXPECT_LE(run.level()->TotalFillCount, run.level()->TotalCount) << c.what;
    }
}

TEST(BallCopies, NoCopyIsMadePastTheCapOnBallsInPlay) {
    LevelWorld run(BarLevel());  // a bar that makes two copies
    LevelLayout& l = Layout(run);
    ASSERT_FALSE(l.multiplicators.empty());
    engine::ObjectPool& pool = *run.gm().BallsPool;
    // Room for one more ball: the bar's second copy is not made.
    while (static_cast<int>(pool.TakenCount()) < kMaxBallsInPlay - 1) ASSERT_NE(TakeBall(run), nullptr);
    const int total = run.level()->TotalCount;
    Ball* b = pool.Taken().back()->GetComponent<Ball>();
    b->OnTriggerEnter(ColliderOf(l.multiplicators[0]));
    EXPECT_EQ(static_cast<int>(pool.TakenCount()), kMaxBallsInPlay);
    EXPECT_EQ(run.level()->TotalCount, total + 1) << "only the copy that was made counts";
}

TEST(BallLeavesPlay, BallsFallingOutOfPlayEndTheLevel) {
    LevelWorld run;
    run.gm().StartPlay();
    run.Seconds(0.5);
    Level* lv = run.level();
    ASSERT_EQ(lv->TotalCount, 3);
    // Carried right out of the play area, as a ball flung over the side would be.
    std::vector<engine::Node*> balls = run.gm().BallsPool->Taken();
    for (engine::Node* n : balls) n->SetPosition({30, 0, 0});
    run.Seconds(0.2);
    EXPECT_EQ(run.gm().BallsPool->TakenCount(), 0u);
    EXPECT_EQ(lv->TotalCount, 0);
    EXPECT_FALSE(run.gm().FailedThisLevel());
    run.Seconds(2.0);
    EXPECT_TRUE(run.gm().FailedThisLevel()) << "no ball left and none in the bucket: the level fails";
}

TEST(BallAnimations, DivideShrinksIgnoresVolumesAndReturns) {
    LevelWorld run;
    LevelLayout& l = Layout(run);
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    engine::Node* parent = b->GetNode()->Parent();
    int total = run.level()->TotalCount;
    b->Divide();
    EXPECT_TRUE(b->isDivide);
    b->OnTriggerEnter(ColliderOf(l.mazeSpace));
    EXPECT_EQ(b->GetNode()->Parent(), parent) << "a dividing ball ignores volumes";
    EXPECT_FALSE(b->inMaze);
    run.Seconds(0.5);
    EXPECT_TRUE(Taken(run, b));
    float mid = b->meshRenderer->GetNode()->LocalScale().x;
    EXPECT_LT(mid, run.gm().CurrentBallSkin->Scale.x);
    EXPECT_GT(mid, 0.0f);
    run.Seconds(0.35);
    EXPECT_FALSE(Taken(run, b));
    EXPECT_FALSE(b->isDivide) << "cleared on return";
    EXPECT_EQ(run.level()->TotalCount, total) << "the gate does the counting, not the ball";
}

TEST(BallAnimations, BonusEntranceDoublesTheSkinWithGravityOff) {
    LevelWorld run;
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    Vec3 s = b->meshRenderer->GetNode()->LocalScale();
    b->rb->SetVelocity({2, -5});
    b->BallBuffAnimation();
    EXPECT_FALSE(b->rb->UseGravity());
    EXPECT_EQ(b->meshRenderer->GetNode()->LocalScale(), s * 2.0f);
    run.Seconds(0.25);
    EXPECT_FALSE(b->rb->UseGravity());
    run.Seconds(0.35);
    EXPECT_TRUE(b->rb->UseGravity());
    Vec3 after = b->meshRenderer->GetNode()->LocalScale();
    EXPECT_NEAR(after.x, s.x, 1e-4f);
    EXPECT_NEAR(after.y, s.y, 1e-4f);
    // Cut short by a level reset: the ball must not go back to the pool weightless.
    b->BallBuffAnimation();
    run.gm().Reset();
    run.world.RunFrames(1);
    EXPECT_TRUE(b->rb->UseGravity()) << "idle or taken again as a start ball, it has weight";
}

TEST(BucketOverfill, LimitSwitchesTheOverfillVolume) {
    struct Case {
        bool boss;
        int limit;
    };
    for (Case c : {Case{false, 65}, Case{true, 35}}) {
        LevelWorld run;
        LevelManager::instance(run.world)->isBossLevel = c.boss;
        Bucket* bucket = run.level()->Bucket->GetComponent<Bucket>();
        ASSERT_NE(bucket, nullptr);
        ASSERT_NE(bucket->DestroyTrigger, nullptr);
        for (int i = 0; i < c.limit; ++i) bucket->OnFill(false);
        EXPECT_EQ(bucket->CurrentFillCount, c.limit);
        EXPECT_FALSE(bucket->DestroyTrigger->ActiveSelf()) << "at the limit " << c.limit;
        bucket->OnFill(false);
        EXPECT_TRUE(bucket->DestroyTrigger->ActiveSelf()) << "one over " << c.limit;
        bucket->OnOut();
        EXPECT_FALSE(bucket->DestroyTrigger->ActiveSelf()) << "back at " << c.limit;
    }
}

TEST(BucketFill, BallBouncingOutAndBackIsCountedOnce) {
    LevelWorld run;
    run.gm().StartPlay();
    LevelLayout& l = Layout(run);
    Level* lv = run.level();
    Bucket* bucket = lv->Bucket->GetComponent<Bucket>();
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    Vec3 inside = l.fillTrigger->Position();
    // Real physics events: dropped into the bucket, lifted out over it, dropped back in.
    b->GetNode()->SetPosition(inside);
    run.world.RunFrames(2);
    EXPECT_TRUE(b->inBucket);
    EXPECT_EQ(bucket->CurrentFillCount, 1);
    EXPECT_EQ(lv->TotalFillCount, 1);
    b->GetNode()->SetPosition(inside + Vec3(0, 2.5f, 0));
    run.world.RunFrames(2);
    EXPECT_FALSE(b->inBucket);
    EXPECT_TRUE(b->filledBefore);
    EXPECT_EQ(bucket->CurrentFillCount, 0);
    b->GetNode()->SetPosition(inside);
    run.world.RunFrames(2);
    EXPECT_TRUE(b->inBucket);
    EXPECT_EQ(bucket->CurrentFillCount, 1);
    EXPECT_EQ(lv->TotalFillCount, 1) << "the second arrival does not count again";
}

TEST(BucketWalls, NoBallComesToRestOnAWallTop) {
    LevelWorld run;
    run.gm().StartPlay();
    LevelLayout& l = Layout(run);
    const BucketTemplate& bt = l.source->bucket;
    const Vec3 base = l.bucket->Position();
    // Dropped over either wall, from inside its inner face to just short of its outer edge.
    for (int side : {-1, 1})
        for (float off : {-0.07f, -0.05f, -0.03f, -0.01f, 0.0f, 0.01f, 0.03f, 0.05f, 0.07f}) {
            const float x = static_cast<float>(side) * (bt.size.x * 0.5f - bt.wall * 0.5f + off);
            Ball* b = TakeBall(run, base + Vec3(x, bt.size.y + 0.4f, 0));
            ASSERT_NE(b, nullptr);
            run.Seconds(3);
            const bool fellPast = b->GetNode()->Position().y < base.y;
            EXPECT_TRUE(!Taken(run, b) || b->CountedAsFilled() || fellPast)
                << "side " << side << " offset " << off << ": ball rests at (" << b->GetNode()->Position().x - base.x
                << ", " << b->GetNode()->Position().y - base.y << ") from the bucket";
            if (Taken(run, b)) b->GetNode()->SetPosition(kAside);
        }
}

TEST(BucketFill, CollectEffectThrottledAndReturnedAfterItsLifetime) {
    LevelWorld run;
    Bucket* bucket = run.level()->Bucket->GetComponent<Bucket>();
    run.Seconds(0.3);  // the timer runs past 0.15
    for (int i = 0; i < 10; ++i) bucket->OnFill(false);
    engine::ObjectPool* fx = bucket->EffectPool()->Get("BucketCollectFX");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->TakenCount(), 1u) << "ten arrivals at once share one effect";
    engine::Node* e = fx->Taken().front();
    Vec3 want = bucket->GetNode()->Position() + Vec3(0, 1.2f, 0);
    EXPECT_NEAR(e->Position().y, want.y, 1e-4f);
    EXPECT_EQ(e->Parent(), LevelManager::instance(run.world)->DynamicObjects);
    run.Seconds(0.1);
    bucket->OnFill(false);
    EXPECT_EQ(fx->TakenCount(), 1u) << "still within 0.15 s of the last effect";
    run.Seconds(0.1);
    bucket->OnFill(false);
    EXPECT_EQ(fx->TakenCount(), 2u);
    run.Seconds(1.1);
    EXPECT_EQ(fx->TakenCount(), 0u) << "each effect goes back after 1 s";
    EXPECT_EQ(fx->IdleCount(), 2u);
}

TEST(BucketShake, RestartsOnEveryHitAndSettlesUpright) {
    LevelWorld run;
    Bucket* bucket = run.level()->Bucket->GetComponent<Bucket>();
    bucket->Shake();
    engine::Tween first = bucket->shakeTweener;
    EXPECT_TRUE(first.IsActive());
    run.world.RunFrames(1);
    bucket->Shake();
    EXPECT_FALSE(first.IsActive()) << "a new hit replaces the running shake";
    EXPECT_TRUE(bucket->shakeTweener.IsActive());
    run.Seconds(0.2);
    EXPECT_FALSE(bucket->shakeTweener.IsActive());
    // Hits come from the ball's collisions with the bucket's body only.
    Ball* b = TakeBall(run);
    ASSERT_NE(b, nullptr);
    engine::Collision other;
    other.otherNode = run.level()->BallsOut;
    b->OnCollisionEnter(other);
    EXPECT_FALSE(bucket->shakeTweener.IsActive()) << "another body does not shake the bucket";
    engine::Collision hit;
    hit.otherNode = bucket->GetNode();
    b->OnCollisionEnter(hit);
    EXPECT_TRUE(bucket->shakeTweener.IsActive());
    run.Seconds(0.2);
    Vec3 e = bucket->GetNode()->Euler();
    for (float a : {e.x, e.y, e.z}) EXPECT_NEAR(std::fmod(a + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
}

// Whole levels in the level world: play starts, the maze is turned, balls reach the bucket.
TEST(BallLevel, StartLevelsPlayedByTurningTheMazeComplete) {
    struct Case {
        int level;
        bool multiplies;  // the level has a bar on the way down
        bool allIn;       // every ball reaches the bucket, so the level ends by itself
    };
    // The second level's funnel arms leave a slot at the ring that can hold a small ball, so it
    // reaches its target but may not end on its own.
    for (Case c : {Case{1, false, true}, Case{2, true, false}}) {
        LevelWorld run;
        if (c.level != 1) {
            run.gm().CurrentLevel = c.level;
            run.gm().Reset();
            run.world.RunFrames(2);
        }
        run.gm().StartPlay();
        run.Seconds(0.5);
        LevelLayout& l = Layout(run);
        Level* lv = run.level();
        int start = lv->StartBallsAmount;
        // Keep turning at 45 degrees a second: every time the ring's gap passes the bottom, the
        // balls near it roll out.
        float angle = 0;
        bool ended = false;
        for (int frame = 0; frame < 60 * 40 && !ended; ++frame) {
            angle = std::fmod(angle + 0.75f, 360.0f);
            l.maze->SetLocalEuler({0, 0, angle});
            run.world.RunFrames(1);
            ended = run.gm().LevelCompleted || run.gm().FailedThisLevel() || (!c.allIn && lv->Completed);
        }
        EXPECT_FALSE(run.gm().FailedThisLevel()) << "level " << c.level;
        EXPECT_TRUE(lv->Completed) << "target reached, level " << c.level;
        EXPECT_GE(lv->TotalFillCount, lv->CompleteAmount) << "level " << c.level;
        if (c.allIn) {
            EXPECT_TRUE(run.gm().LevelCompleted) << "level " << c.level;
            EXPECT_EQ(lv->TotalFillCount, lv->TotalCount) << "every ball ended in the bucket, level " << c.level;
        }
        if (c.multiplies) {
            EXPECT_GT(lv->TotalCount, start) << "the bar copied balls, level " << c.level;
        }
    }
}

TEST(BallLevel, BossLevelBallsAreFollowedByTheCameraAndHeldAtZeroDepth) {
    LevelWorld run;
    run.gm().CurrentLevel = 11;
    run.gm().Reset();
    run.world.RunFrames(2);
    ASSERT_TRUE(LevelManager::instance(run.world)->isBossLevel);
    CameraMove* cam = run.gm().cameraMove;
    ASSERT_NE(cam, nullptr);
    // The reset drops the start balls from the follow; balls taken later are followed.
    EXPECT_TRUE(cam->balls.empty());
    Ball* a = TakeBall(run, {0, 0, 0});
    Ball* b = TakeBall(run, {0.5f, 0, 0.4f});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isBossLevel);
    EXPECT_EQ(cam->balls, (std::vector<engine::Node*>{a->GetNode(), b->GetNode()}));
    run.gm().BallsPool->Return(a->GetNode());
    EXPECT_EQ(cam->balls, (std::vector<engine::Node*>{b->GetNode()}));
    run.Seconds(1.0);
    for (engine::Node* n : run.gm().BallsPool->Taken()) EXPECT_EQ(n->Position().z, 0.0f);
}

// One ball into a bar of Value N: N copies beside it, each counted, none multiplying again there.
TEST(BallMultiplicator, ValueCopiesCountedOnceAndNeverAgainAtTheSameBar) {
    LevelWorld run(BarLevel());
    LevelLayout& l = Layout(run);
    ASSERT_FALSE(l.multiplicators.empty());
    engine::Node* bar = l.multiplicators.front();
    auto* m = bar->GetComponent<Multiplicator>();
    ASSERT_NE(m, nullptr);
    for (int value : {0, 1, 3}) {
        m->Value = value;
        Ball* b = TakeBall(run);
        ASSERT_NE(b, nullptr);
        size_t takenBefore = run.gm().BallsPool->TakenCount();
        int total = run.level()->TotalCount;
        m->isMoveX = true;  // a sliding bar: every touch stops it
        b->OnTriggerEnter(ColliderOf(bar));
        EXPECT_FALSE(m->isMoveX);
        EXPECT_EQ(run.level()->TotalCount, total + value) << "value " << value;
        ASSERT_EQ(run.gm().BallsPool->TakenCount(), takenBefore + static_cast<size_t>(value));
        std::vector<Ball*> copies;
        for (size_t i = takenBefore; i < run.gm().BallsPool->Taken().size(); ++i)
            copies.push_back(run.gm().BallsPool->Taken()[i]->GetComponent<Ball>());
        for (Ball* c : copies) {
            EXPECT_TRUE(c->IsIgnored(bar));
            EXPECT_LT(glm::length(c->GetNode()->Position() - bar->Position()), 1.5f) << "copies start at the bar";
        }
        // Re-entries: the ball and its copies pass, the bar only stops.
        m->isMoveX = true;
        b->OnTriggerEnter(ColliderOf(bar));
        for (Ball* c : copies) c->OnTriggerEnter(ColliderOf(bar));
        EXPECT_FALSE(m->isMoveX);
        EXPECT_EQ(run.level()->TotalCount, total + value) << "value " << value;
        for (Ball* c : copies) run.gm().BallsPool->Return(c->GetNode());
        run.gm().BallsPool->Return(b->GetNode());
        b->ignorMultiplicators.clear();  // the same clone comes back for the next value
    }
}

// A flood of balls crossing a bar together: their copies are laid out on the same slots, so once a
// slot holds kSlotDepth copies that have not moved off it the next one waits (hundreds of stacked
// copies make Box2D's contact search quadratic), and the level does not end while copies wait.
TEST(BallMultiplicator, CopiesOfAFloodWaitForTheirSlot) {
    LevelWorld run(BarLevel());
    LevelLayout& l = Layout(run);
    ASSERT_FALSE(l.multiplicators.empty());
    engine::Node* bar = l.multiplicators.front();
    auto* m = bar->GetComponent<Multiplicator>();
    m->Value = 3;
    constexpr int kCrossing = Multiplicator::kSlotDepth + 2;
    engine::ObjectPool& pool = *run.gm().BallsPool;
    const size_t taken0 = pool.TakenCount();
    const int total0 = run.level()->TotalCount;
    for (int i = 0; i < kCrossing; ++i) TakeBall(run, kAside + Vec3(float(i), 0, 0));
    std::vector<Ball*> crossing;
    for (size_t i = taken0; i < pool.Taken().size(); ++i) crossing.push_back(pool.Taken()[i]->GetComponent<Ball>());
    for (Ball* b : crossing) b->OnTriggerEnter(ColliderOf(bar));
    EXPECT_EQ(pool.TakenCount(), taken0 + kCrossing + 3 * Multiplicator::kSlotDepth);
    EXPECT_EQ(m->PendingCopies(), 6u);
    EXPECT_EQ(run.level()->pendingCopies, 6);
    // Everything else accounted for: the waiting copies still keep the level going.
    Level* lv = run.level();
    const int fill0 = lv->TotalFillCount;
    lv->TotalFillCount = lv->TotalCount;
    lv->StageCheck();
    lv->TotalFillCount = fill0;
    auto mostStacked = [&] {
        const auto& t = pool.Taken();
        int most = 0;
        for (size_t i = taken0 + kCrossing; i < t.size(); ++i) {
            int near = 0;
            for (size_t j = taken0 + kCrossing; j < t.size(); ++j)
                near += glm::length(t[i]->Position() - t[j]->Position()) < 0.1f;
            most = std::max(most, near);
        }
        return most;
    };
    EXPECT_EQ(mostStacked(), Multiplicator::kSlotDepth);
    for (int f = 0; f < 300 && m->PendingCopies() > 0; ++f) {
        run.world.RunFrames(1);
        ASSERT_LE(mostStacked(), Multiplicator::kSlotDepth) << "frame " << f;
    }
    EXPECT_EQ(m->PendingCopies(), 0u);
    EXPECT_EQ(run.level()->pendingCopies, 0);
    EXPECT_EQ(run.level()->TotalCount, total0 + kCrossing * 4) << "every copy is made and counted";
    EXPECT_FALSE(run.gm().FailedThisLevel());
    for (size_t i = taken0; i < pool.Taken().size(); ++i) EXPECT_TRUE(pool.Taken()[i]->GetComponent<Ball>()->IsIgnored(bar));
}

TEST(BallDivideGate, EachBallPassesOnceAndEverySecondOneShrinks) {
    LevelWorld run;
    engine::Node* gateNode = run.world.CreateNode("DivideGate", run.level()->GetNode());
    gateNode->SetTag(level_tags::kDivideGate);
    gateNode->SetLocalPosition(kAside);
    gateNode->AddComponent<engine::BoxCollider>(Vec2{1, 0.25f})->SetTrigger(true);
    auto* gate = gateNode->AddComponent<DivideGate>();
    run.world.RunFrames(1);
    Ball* first = TakeBall(run);
    Ball* second = TakeBall(run);
    ASSERT_TRUE(first && second);
    int total = run.level()->TotalCount;
    first->OnTriggerEnter(ColliderOf(gateNode));
    first->OnTriggerEnter(ColliderOf(gateNode));  // bounced back in: not counted again
    EXPECT_EQ(gate->ballsCounter, 1);
    EXPECT_FALSE(first->isDivide);
    second->OnTriggerEnter(ColliderOf(gateNode));
    EXPECT_EQ(gate->ballsCounter, 2);
    EXPECT_TRUE(second->isDivide);
    EXPECT_EQ(run.level()->TotalCount, total - 1);
    run.Seconds(1.0);
    EXPECT_FALSE(Taken(run, second)) << "shrunk away into the pool";
    EXPECT_TRUE(Taken(run, first));
}

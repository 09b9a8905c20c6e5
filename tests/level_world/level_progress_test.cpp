// Level progress in a level world: star progress, the counter, the delayed end of a level
// on the simulated clock, the boss level's own end, start balls, clearing and the ball buff.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/render/render_components.h"
#include "game/balls/counter_bg.h"
#include "game/level/level_builder.h"
#include "support/level_world.h"

namespace {
// The booted level, its balls not yet counting by themselves: the test sets the totals.
Level& Prepared(LevelWorld& run, int total, int complete, int perfect) {
    // ASSERT macros need a function returning void, so a helper that returns a reference can only
    // use EXPECT here.
    Level* lv = run.level();
    EXPECT_NE(lv, nullptr);
    // The totals decide when and how the level ends, so they are replaced before the caller's
    // first fill. The returned reference is good only as long as this level of the run is alive.
    lv->TotalCount = total;
    lv->CompleteAmount = complete;
    lv->PerfectAmount = perfect;
    return *lv;
}
} // namespace

TEST(LevelProgress, StarProgressTable) {
    struct Case {
        int c, p, f;
        int star;
        float progress;
    };
    // With C=30 and P=50 the half step t is (50-30)/2 = 10, so the stars span 0..30, 30..40 and
    // 40..50. F=35 gives star 1 at (35-30)/10 = 0.5. A count exactly on a border still belongs to
    // the lower star, at 1.0: F=30 is star 0, F=40 is star 1. With 10 and 13, t rounds down to 1,
    // so the last span is 11..13 and F=12 is halfway.
    const Case cases[] = {
        {30, 50, 15, 0, 0.5f}, {30, 50, 30, 0, 1.0f}, {30, 50, 35, 1, 0.5f}, {30, 50, 40, 1, 1.0f},
        {30, 50, 45, 2, 0.5f}, {30, 50, 50, 2, 1.0f}, {30, 50, 60, 2, 2.0f},  // not clamped
        {30, 31, 31, 2, 1.0f},                                                // t = 0: star 1 skipped
        {10, 13, 11, 1, 1.0f}, {10, 13, 12, 2, 0.5f},                         // t = 1, odd difference
        {30, 50, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        StarProgress s = Level::ComputeStarProgress(c.c, c.p, c.f);
        EXPECT_EQ(s.star, c.star) << c.c << "/" << c.p << " F=" << c.f;
        EXPECT_FLOAT_EQ(s.progress, c.progress) << c.c << "/" << c.p << " F=" << c.f;
    }
}

TEST(LevelProgress, CounterTextAndPlateWidth) {
    struct Case {
        int filled, target;
        std::string text;
        float scale;
    };
    // The plate grows by 0.25 per character on a base of 0.2: "5/30" has four characters, 0.2 + 4
    // * 0.25 = 1.2.
    const Case cases[] = {{5, 30, "5/30", 1.2f}, {10, 12, "10/12", 1.45f}, {3, 5, "3/5", 0.95f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Level::CounterText(c.filled, c.target), c.text);
        EXPECT_FLOAT_EQ(Level::CounterPlateScale(c.text), c.scale);
    }
}

TEST(LevelProgress, LastBallCompletesAfterTwoSecondsOrFailsAfterOnePointSix) {
    struct Case {
        const char* what;
        int total, complete;
        double before, after;
        bool completes;
    };
    // Both times count from the last fill and bracket the expected delay, 2 s for a reached target
    // and 1.6 s for a missed one.
    const Case cases[] = {
        {"target reached", 3, 2, 1.9, 2.1, true},
        {"target missed", 2, 5, 1.5, 1.7, false},
    };
    for (const Case& c : cases) {
        LevelWorld run;
        Level& lv = Prepared(run, c.total, c.complete, c.complete + 10);
        for (int i = 0; i < c.total; ++i) lv.OnFillBucket(false);
        run.Seconds(c.before);
        EXPECT_FALSE(run.gm().LevelCompleted) << c.what;
        EXPECT_FALSE(run.gm().FailedThisLevel()) << c.what;
        // Only the difference is run, because the clock already stands at the first time.
        run.Seconds(c.after - c.before);
        EXPECT_EQ(run.gm().LevelCompleted, c.completes) << c.what;
        EXPECT_EQ(run.gm().FailedThisLevel(), !c.completes) << c.what;
    }
}

TEST(LevelProgress, StageCheckEndsOnlyWhenNoBallIsLeft) {
    LevelWorld run;
    Level& lv = Prepared(run, 5, 2, 12);
    lv.OnFillBucket(false);
    lv.OnFillBucket(false);
    // Two of five balls are in and the target of 2 is met, yet that alone must not start the end,
    // even after 3 s.
    lv.StageCheck();  // three balls still in play
    run.Seconds(3);
    EXPECT_FALSE(run.gm().LevelCompleted);
    lv.TotalCount = 2;  // the others were lost
    // The two fills now equal the total, so this call starts the 2 s delay. It counts from here,
    // not from the fills more than 3 s ago.
    lv.StageCheck();
    run.Seconds(1.9);
    EXPECT_FALSE(run.gm().LevelCompleted);
    run.Seconds(0.2);
    EXPECT_TRUE(run.gm().LevelCompleted);
}

TEST(LevelProgress, ResetCancelsAPendingEnd) {
    LevelWorld run;
    // One ball against a target of 5 is a miss, due 1.6 s after the fill. The reset comes at 1.0
    // s, and the wait then runs well past the due time.
    Level& lv = Prepared(run, 1, 5, 10);
    lv.OnFillBucket(false);
    run.Seconds(1.0);
    run.gm().Reset();
    run.Seconds(2.0);
    EXPECT_FALSE(run.gm().FailedThisLevel());
}

TEST(LevelProgress, BossLevelEndsByItsOwnTimerAfterTheLastFill) {
    LevelWorld run;
    // A total of 50 keeps the ordinary end on the last ball out of the way, since only three fills
    // follow.
    Level& lv = Prepared(run, 50, 2, 20);
    run.Seconds(0.1);
    lv.isBossLevel = true;  // level 1 is no boss level; the timer rule is what is tested
    lv.OnFillBucket(false);
    lv.OnFillBucket(false);
    // 2 s until the buttons count as shown, then 1 s more without a fill.
    run.Seconds(2.9);
    EXPECT_FALSE(run.gm().LevelCompleted);
    EXPECT_TRUE(lv.completeBtnsShowed);
    lv.OnFillBucket(false);  // restarts the last second
    // The extra fill came at 2.9 s, so the end moves from 3.0 s to 3.9 s: at 3.8 s the level is
    // still open, at 4.0 s it is complete.
    run.Seconds(0.9);
    EXPECT_FALSE(run.gm().LevelCompleted);
    run.Seconds(0.2);
    EXPECT_TRUE(run.gm().LevelCompleted);
    EXPECT_TRUE(lv.bossLevelCompleted);
}

TEST(LevelProgress, StartMovesTheCameraAndCopiesTheBossFlag) {
    LevelWorld run;
    Level* lv = run.level();
    ASSERT_NE(lv, nullptr);
    LevelManager* lm = LevelManager::instance(run.world);
    EXPECT_EQ(lv->isBossLevel, lm->isBossLevel);
    // No frame is run here first: setting up the level world has already started the level and
    // moved the camera.
    engine::Vec3 cam = run.gm().MainCam->Position();
    EXPECT_NEAR(cam.x, lv->CamPosition.x, 1e-4f);
    EXPECT_NEAR(cam.y, lv->CamPosition.y, 1e-4f);
    EXPECT_NEAR(cam.z, lv->CamPosition.z, 1e-4f);
    EXPECT_EQ(lv->Counter->Text(), "0/" + std::to_string(lv->CompleteAmount));
}

TEST(LevelGeneratorOnStage, StartBallsClearingAndBallBuff) {
    LevelWorld run;
    LevelManager* lm = LevelManager::instance(run.world);
    engine::ObjectPool* pool = run.gm().BallsPool;
    ASSERT_NE(run.level(), nullptr);
    // Balls must be out beforehand, or the zero after clearing would prove nothing.
    EXPECT_GT(pool->TakenCount(), 0u);

    lm->ClearLevel();
    EXPECT_EQ(pool->TakenCount(), 0u);
    EXPECT_EQ(lm->CurrentLevel, nullptr);
    // The balls and the level pointer are gone at once, but the level's node leaves its parent
    // only after a frame.
    run.world.RunFrames(1);
    EXPECT_TRUE(lm->DynamicObjects->Children().empty());

    // Balls are checked where they were placed, before physics moves them.
    lm->CreateLevel(run.gm().CurrentLevel);
    Level* lv = lm->CurrentLevel;
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->BallsIn, nullptr);
    // One ball goes to each start position, in list order, until either the wanted amount or the
    // positions run out.
    size_t expected = std::min<size_t>(static_cast<size_t>(lv->StartBallsAmount), lm->startPositions.size());
    ASSERT_EQ(pool->TakenCount(), expected);
    for (size_t i = 0; i < expected; ++i) {
        engine::Node* ball = pool->Taken()[i];
        EXPECT_EQ(ball->Parent(), lv->BallsIn);
        engine::Vec3 p = ball->Position();
        EXPECT_NEAR(p.x, lm->startPositions[i].x, 1e-4f);
        EXPECT_NEAR(p.y, lm->startPositions[i].y, 1e-4f);
    }

    // More balls than start positions: the rest are not dropped.
    lm->startPositions.resize(3);
    // Five wanted balls meet three positions, so three are added. Those already out stay in play,
    // which makes the count expected + 3.
    lv->StartBallsAmount = 5;
    lm->CreateStartBalls();
    EXPECT_EQ(pool->TakenCount(), expected + 3);

    size_t start = pool->TakenCount();
    std::vector<engine::Vec3> placed;
    // The position is recorded when the hook is called, before physics can move the ball. It
    // captures locals by reference, so it must not be called after the test body ends.
    lm->BallBuffAnimation = [&](engine::Node* ball) {
        EXPECT_EQ(ball->Parent(), lm->CurrentLevel->BallsIn);
        placed.push_back(ball->Position());
    };
    lm->CreateOneBallBuff();
    // The buff is delayed: nothing is taken at 0.4 s, and by 0.6 s there is one ball per remaining
    // start position, each raised by 0.25.
    run.Seconds(0.4);
    EXPECT_EQ(pool->TakenCount(), start);
    run.Seconds(0.2);
    EXPECT_EQ(pool->TakenCount(), start + 3);
    ASSERT_EQ(placed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(placed[i].x, lm->startPositions[i].x, 1e-4f);
        EXPECT_NEAR(placed[i].y, lm->startPositions[i].y + 0.25f, 1e-4f);
    }
}

TEST(LevelGeneratorOnStage, ShippedLevelsOneToThirtyBuild) {
    LevelWorld run;
    LevelManager* lm = LevelManager::instance(run.world);
    for (int level = 1; level <= 30; ++level) {
        // The number is set before the reset, which builds the level from it.
        run.gm().CurrentLevel = level;
        run.gm().Reset();
        run.world.RunFrames(2);
        ASSERT_NE(lm->CurrentLevel, nullptr) << "level " << level;
        // Within the thirty levels this makes 11 and 22 the boss levels.
        EXPECT_EQ(lm->isBossLevel, level % 11 == 0) << "level " << level;
        EXPECT_EQ(lm->DynamicObjects->Children().size(), 1u) << "level " << level;
        EXPECT_GT(run.gm().BallsPool->TakenCount(), 0u) << "level " << level;
    }
}

// Level progress as the game screen shows it on the real main stage: the counter, the stars and
// their sparkles, and the complete button.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "flow/flow_fixture.h"
#include "game/balls/counter_bg.h"
#include "game/level/level_builder.h"
#include "game/screens/screens.h"

namespace {
std::string Db(const std::string& name) { return FlowTempDir("level-world-" + name) + "/progress.db"; }

// The booted level, its balls not yet counting by themselves: the test sets the totals.
Level& Prepared(GameRun& run, int total, int complete, int perfect) {
    Level* lv = run.level();
    EXPECT_NE(lv, nullptr);
    lv->TotalCount = total;
    lv->CompleteAmount = complete;
    lv->PerfectAmount = perfect;
    return *lv;
}
} // namespace

TEST(LevelProgress, FillsUpdateCounterStarsAndCompletionOnce) {
    GameRun run(Db("fills"), false);
    run.gm().StartPlay();
    run.Seconds(0.7);  // the main screen animates out, then past the sparkle throttle
    Level& lv = Prepared(run, 40, 30, 50);
    GameScreen* screen = run.gm().gameScreen;
    ASSERT_NE(lv.Counter, nullptr);
    ASSERT_NE(lv.counterBG, nullptr);
    ASSERT_NE(lv.Bucket, nullptr);
    for (int i = 0; i < 5; ++i) lv.OnFillBucket(false);
    EXPECT_EQ(lv.Counter->Text(), "5/30");
    EXPECT_FLOAT_EQ(lv.counterBG->Body->LocalScale().x, 1.2f);
    // The first star's progress reaches the screen; it sends no sparkle.
    EXPECT_FLOAT_EQ(screen->UnfilledStar1->FillAmount(), 5.0f / 30.0f);
    EXPECT_EQ(screen->SparklesInFlight(), 0u);

    // A ball counted before refreshes but does not count again.
    lv.completeTimer = 1.5f;
    lv.OnFillBucket(true);
    EXPECT_EQ(lv.TotalFillCount, 5);
    EXPECT_EQ(lv.completeTimer, 0.0f);

    for (int i = 0; i < 24; ++i) lv.OnFillBucket(false);
    EXPECT_FALSE(lv.Completed);
    EXPECT_FALSE(screen->CompleteLevelBtn->GetNode()->ActiveSelf());
    lv.OnFillBucket(false);
    EXPECT_TRUE(lv.Completed);
    EXPECT_TRUE(screen->CompleteLevelBtn->GetNode()->ActiveSelf());
    EXPECT_TRUE(screen->StarsPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(screen->FilledStar1->FillAmount(), 1.0f);
    EXPECT_EQ(lv.Counter->Text(), "30/30");

    // The next fill works on the second star: its sparkle starts on screen just above the bucket,
    // up to half a unit to either side.
    run.world.RunFrames(6);
    lv.OnFillBucket(false);
    ASSERT_EQ(screen->SparklesInFlight(), 1u);
    engine::Node* fx = screen->EffectPool()->Get(GameScreen::kStarFXKey)->Taken().front();
    engine::CameraView view = run.gm().MainCam->GetComponent<engine::Camera>()->View();
    engine::Vec3 bucket = lv.Bucket->Position();
    engine::Vec3 left = view.WorldToScreen(bucket + engine::Vec3(-0.5f, 1.4f, 0));
    engine::Vec3 right = view.WorldToScreen(bucket + engine::Vec3(0.5f, 1.4f, 0));
    EXPECT_GE(fx->Position().x, std::min(left.x, right.x) - 1);
    EXPECT_LE(fx->Position().x, std::max(left.x, right.x) + 1);
    EXPECT_NEAR(fx->Position().y, (left.y + right.y) / 2, std::abs(left.y - right.y) / 2 + 1);
    run.Seconds(1.7);
    EXPECT_FLOAT_EQ(screen->FilledStar2->FillAmount(), 0.1f);  // 1 of the 10 to the second star

    // Completion alone does not end a regular level while balls are in play.
    run.Seconds(5);
    EXPECT_FALSE(run.gm().LevelCompleted);
    EXPECT_TRUE(lv.completeBtnsShowed);
}

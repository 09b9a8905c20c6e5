// The in-level screen: the ball counter, the entrance locks and the restart, the completion row,
// the sparkle throttle and flight, the boss label, the tutorial hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/render_components.h"
#include "game/ui/background_controller.h"
#include "screens_fixture.h"

namespace {

struct BareGameScreen : BareCanvas {
    BareGameScreen() {
        gs = BuildGameScreen(world, root);
        gs->GetNode()->SetActive(true);
    }
    GameScreen* gs = nullptr;
};

engine::Vec2 Anchored(engine::Component* c) {
    return c->GetNode()->GetComponent<engine::RectTransform>()->AnchoredPosition();
}

} // namespace

TEST(GameScreenCounter, RunsUpOneStepPerFrameAndNeverDown) {
    BareGameScreen s;
    s.gs->SetBalls(5);
    std::vector<int> shown;
    for (int i = 0; i < 20 && s.gs->ballsCounterCurrentValue < 5; ++i) {
        s.world.RunFrames(1);
        shown.push_back(s.gs->ballsCounterCurrentValue);
    }
    // Several frames, each one further than the last, ending exactly at the target.
    ASSERT_GE(shown.size(), 2u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_EQ(shown.front(), 1);
    EXPECT_EQ(shown.back(), 5);
    EXPECT_EQ(s.gs->BallsCounterText->GetText(), "5");

    // A subtract gate lowers the total: the number shown stays.
    s.gs->SetBalls(3);
    s.world.RunFrames(10);
    EXPECT_EQ(s.gs->ballsCounterCurrentValue, 5);
    EXPECT_EQ(s.gs->BallsCounterText->GetText(), "5");
    // A large jump closes a fifteenth of the gap per 60 Hz frame (4/s) and never overshoots.
    s.gs->SetBalls(405);
    s.world.RunFrames(1);
    EXPECT_GT(s.gs->ballsCounterCurrentValue, 5 + 400 / 15 - 1);
    EXPECT_LT(s.gs->ballsCounterCurrentValue, 405);
    s.world.RunFrames(200);
    EXPECT_EQ(s.gs->ballsCounterCurrentValue, 405);
}

TEST(GameScreenCounter, StartsFromZeroEachTimeTheScreenOpens) {
    BareGameScreen s;
    s.gs->SetBalls(4);
    s.world.RunFrames(30);
    EXPECT_EQ(s.gs->BallsCounterText->GetText(), "4");
    s.gs->GetNode()->SetActive(false);
    s.gs->GetNode()->SetActive(true);
    EXPECT_EQ(s.gs->ballsCounterCurrentValue, 0);
    EXPECT_EQ(s.gs->BallsCounterText->GetText(), "0");
    s.world.RunFrames(1);
    EXPECT_EQ(s.gs->ballsCounterCurrentValue, 1);
}

TEST(GameScreenSparkles, ThrottleTable) {
    struct Case {
        const char* what;
        float timer;
        int star;
        float progress;
        bool sparkles;
    };
    const Case cases[] = {
        {"too soon", 0.0f, 1, 0.5f, false},
        {"too soon, but fills the star", 0.0f, 1, 1.0f, true},
        {"too soon and past full", 0.0f, 2, 1.5f, false},
        {"in time", 0.05f, 1, 0.5f, true},
        {"in time, fills", 0.2f, 2, 1.0f, true},
        {"in time but past full", 0.2f, 2, 1.0001f, false},
        {"first star never sparkles", 0.2f, 0, 0.4f, false},
    };
    for (const Case& c : cases) {
        BareGameScreen s;
        s.gs->ShowCompleteLevelBtns();
        s.gs->starFXTimer = c.timer;
        s.gs->FillStarEffect(c.star, c.progress, {0, 0, 0});
        EXPECT_EQ(s.gs->SparklesInFlight(), c.sparkles ? 1u : 0u) << c.what;
        // A sparkle restarts the throttle; a dropped one or the first star leaves it.
        EXPECT_FLOAT_EQ(s.gs->starFXTimer, c.sparkles ? 0.0f : c.timer) << c.what;
    }
}

TEST(GameScreenSparkles, TenArrivalsInOneBurstSendOneSparkleUnlessOneFillsTheStar) {
    for (bool withFull : {false, true}) {
        BareGameScreen s;
        s.gs->ShowCompleteLevelBtns();
        s.world.RunFrames(6);  // past the 0.05 s
        for (int i = 0; i < 10; ++i) {
            float p = withFull && i == 6 ? 1.0f : 0.1f * static_cast<float>(i);
            s.gs->FillStarEffect(1, p, {0, 0, 0});
            if (i == 4) s.world.RunFrames(1);  // a 60th of a second: still within 0.05 s
        }
        EXPECT_EQ(s.gs->SparklesInFlight(), withFull ? 2u : 1u);
    }
}

TEST(GameScreenSparkles, StarOneFillsTheUnfilledOutlineOnly) {
    BareGameScreen s;
    s.world.RunFrames(6);
    s.gs->FillStarEffect(0, 0.4f, {0, 0, 0});
    EXPECT_FLOAT_EQ(s.gs->UnfilledStar1->FillAmount(), 0.4f);
    EXPECT_FLOAT_EQ(s.gs->FilledStar1->FillAmount(), 0.0f);
    s.gs->ShowCompleteLevelBtns();
    EXPECT_FLOAT_EQ(s.gs->FilledStar1->FillAmount(), 1.0f);
}

TEST(GameScreenSparkles, FlightStartsAtTheBucketOnScreenAndFillsTheStarOnArrival) {
    GameRun run(FlowTempDir("sparkle") + "/progress.db", false);
    GameManager& gm = run.gm();
    GameScreen* gs = Play(run);
    gs->ShowCompleteLevelBtns();
    run.Seconds(0.6);  // the stars are in place
    Level* lv = run.level();
    ASSERT_NE(lv, nullptr);
    lv->FilledStarCount = 1;

    engine::Vec3 world{0.4f, -3.0f, 0.0f};
    engine::Vec3 expected = gm.MainCam->GetComponent<engine::Camera>()->View().WorldToScreen(world);
    gs->FillStarEffect(1, 0.5f, world);
    ASSERT_EQ(gs->SparklesInFlight(), 1u);
    engine::ObjectPool* pool = gs->EffectPool()->Get(GameScreen::kStarFXKey);
    ASSERT_NE(pool, nullptr);
    engine::Node* fx = pool->Taken().front();
    EXPECT_EQ(fx->Parent(), gs->Stars);
    EXPECT_NEAR(fx->Position().x, expected.x, 0.5f);
    EXPECT_NEAR(fx->Position().y, expected.y, 0.5f);
    float scale = fx->LocalScale().x;
    EXPECT_GE(scale, 0.3f);
    EXPECT_LE(scale, 0.65f);

    // It swings to a side first, then back past the star, and lands on the star at 1.6 s.
    engine::Vec3 target = gs->UnfilledStar2->GetNode()->Position();
    run.Seconds(0.3);
    float swing = fx->Position().x - target.x;
    EXPECT_GE(std::abs(swing), 79.0f);
    EXPECT_LE(std::abs(swing), 160.0f);
    run.Seconds(0.65);
    EXPECT_LT(swing * (fx->Position().x - target.x), 0.0f);  // the other side
    EXPECT_FLOAT_EQ(gs->FilledStar2->FillAmount(), 0.0f);
    run.Seconds(0.68);
    EXPECT_EQ(gs->SparklesInFlight(), 0u);
    EXPECT_EQ(pool->TakenCount(), 0u);
    EXPECT_FLOAT_EQ(gs->FilledStar2->FillAmount(), 0.5f);
    EXPECT_EQ(lv->FilledStarCount, 1);  // not full: no star counted, no pulse
    EXPECT_FLOAT_EQ(gs->UnfilledStar2->GetNode()->LocalScale().x, 1.0f);

    // The third star filling: counted, and its outline pulses to 1.25 and back.
    gs->starFXTimer = 1;
    gs->FillStarEffect(2, 1.0f, world);
    run.Seconds(1.62);
    EXPECT_EQ(lv->FilledStarCount, 3);
    EXPECT_FLOAT_EQ(gs->FilledStar3->FillAmount(), 1.0f);
    run.Seconds(0.1);
    EXPECT_GT(gs->UnfilledStar3->GetNode()->LocalScale().x, 1.1f);
    run.Seconds(0.3);
    EXPECT_NEAR(gs->UnfilledStar3->GetNode()->LocalScale().x, 1.0f, 1e-4f);
    // A late sparkle of a lower star never lowers the count.
    gs->starFXTimer = 1;
    gs->FillStarEffect(1, 1.0f, world);
    run.Seconds(1.7);
    EXPECT_EQ(lv->FilledStarCount, 3);
}

TEST(GameScreenSparkles, AResetMidFlightLeavesNoSparkleOnTheNextLevel) {
    GameRun run(FlowTempDir("sparkle-reset") + "/progress.db", false);
    GameManager& gm = run.gm();
    GameScreen* gs = Play(run);
    gs->ShowCompleteLevelBtns();
    gs->starFXTimer = 1;
    gs->FillStarEffect(1, 0.5f, {0, 0, 0});
    run.Seconds(0.5);
    gm.RestartGame();  // kills every tween, the flight included
    Play(run);
    EXPECT_EQ(gs->SparklesInFlight(), 0u);
    EXPECT_EQ(gs->EffectPool()->Get(GameScreen::kStarFXKey)->TakenCount(), 0u);
}

TEST(GameScreenButtons, RestartIsLockedDuringTheEntranceAndWorksOnce) {
    GameRun run(FlowTempDir("restart") + "/progress.db", false);
    GameManager& gm = run.gm();
    GameScreen* gs = Play(run);
    ASSERT_TRUE(run.Active(gs));
    run.Seconds(0.2);  // the 0.5 s entrance is still running
    gs->RestartBtn->Click();
    EXPECT_TRUE(gm.GameStarted);
    EXPECT_TRUE(run.Active(gs));
    EXPECT_EQ(run.Count("MissionFailed"), 0);

    run.Seconds(0.4);
    EXPECT_FALSE(gs->restartBtnLock);
    gs->RestartBtn->Click();
    gs->OnClickRestart();  // a second press in the same moment
    EXPECT_EQ(run.Count("MissionFailed"), 1);
    EXPECT_FALSE(gm.GameStarted);
    EXPECT_FALSE(run.Active(gs));
    EXPECT_TRUE(run.Active(gm.mainScreen));
    // The retry is reported as one.
    gm.StartPlay();
    auto& last = run.kit->events.back();
    EXPECT_EQ(last.name, "MissionStarted");
    EXPECT_EQ(std::get<std::string>(last.params.at("missionStartedType")), "retry");
}

TEST(GameScreenButtons, CompletionRowSlidesInAndCompletesOnce) {
    GameRun run(FlowTempDir("complete-row") + "/progress.db", false);
    GameManager& gm = run.gm();
    GameScreen* gs = Play(run);
    EXPECT_FALSE(gs->CompleteLevelBtn->GetNode()->ActiveSelf());
    EXPECT_FALSE(gs->StarsPanel->ActiveSelf());
    run.Seconds(0.6);
    gs->ShowCompleteLevelBtns();
    EXPECT_TRUE(gs->CompleteLevelBtn->GetNode()->ActiveSelf());
    EXPECT_TRUE(gs->RestartLevelBtn->GetNode()->ActiveSelf());
    EXPECT_TRUE(gs->StarsPanel->ActiveSelf());
    EXPECT_FALSE(gs->LevelText->GetNode()->ActiveSelf());
    // The row as laid out: restart-level on the left, complete on the right. Complete slides in
    // from the right, restart-level from the left.
    EXPECT_LT(gs->defaultRestartLevelBtnPos.x, gs->defaultCompleteLevelBtnPos.x);
    EXPECT_NEAR(Anchored(gs->CompleteLevelBtn).x, gs->defaultCompleteLevelBtnPos.x + 250, 1e-3f);
    EXPECT_NEAR(Anchored(gs->RestartLevelBtn).x, gs->defaultRestartLevelBtnPos.x - 250, 1e-3f);
    run.Seconds(0.55);
    EXPECT_NEAR(Anchored(gs->CompleteLevelBtn).x, gs->defaultCompleteLevelBtnPos.x, 1e-3f);
    EXPECT_NEAR(Anchored(gs->RestartLevelBtn).x, gs->defaultRestartLevelBtnPos.x, 1e-3f);
    EXPECT_NEAR(gs->RestartBtn->GetNode()->LocalScale().x, 0.0f, 1e-4f);
    EXPECT_NEAR(gs->StarsPanel->LocalScale().x, 1.0f, 1e-4f);

    gs->CompleteLevelBtn->Click();
    gs->CompleteLevelBtn->Click();
    EXPECT_TRUE(gm.LevelCompleted);
    EXPECT_EQ(run.Count("MissionCompleted"), 1);
    EXPECT_TRUE(run.Active(gm.completeLevelScreen));

    // The next level opens the screen as laid out: buttons back in place and hidden.
    gm.NextLevel();
    Play(run);
    EXPECT_FALSE(gs->CompleteLevelBtn->GetNode()->ActiveSelf());
    EXPECT_FALSE(gs->StarsPanel->ActiveSelf());
    EXPECT_TRUE(gs->LevelText->GetNode()->ActiveSelf());
    EXPECT_NEAR(Anchored(gs->CompleteLevelBtn).x, gs->defaultCompleteLevelBtnPos.x, 1e-3f);
    EXPECT_FLOAT_EQ(gs->FilledStar1->FillAmount(), 0.0f);
    run.Seconds(0.4);
    EXPECT_NEAR(gs->RestartBtn->GetNode()->LocalScale().x, 1.0f, 1e-4f);
}

TEST(GameScreenLabel, BossLevelsSayHardLevelWhateverTheNumber) {
    GameRun run(FlowTempDir("boss-label") + "/progress.db", false);
    GameManager& gm = run.gm();
    Play(run);
    EXPECT_EQ(gm.gameScreen->LevelText->GetText(), "关卡 1");
    gm.CurrentLevel = 11;  // every eleventh level is a boss level
    gm.Reset();
    ASSERT_TRUE(LevelManager::instance(run.world)->isBossLevel);
    Play(run);
    EXPECT_EQ(gm.gameScreen->LevelText->GetText(), "困难关卡");
    gm.gameScreen->SetLevel(12);
    EXPECT_EQ(gm.gameScreen->LevelText->GetText(), "困难关卡");
    gm.CurrentLevel = 12;
    gm.Reset();
    Play(run);
    EXPECT_EQ(gm.gameScreen->LevelText->GetText(), "关卡 12");
}

TEST(GameScreenLabel, AResetDuringTheEntranceLeavesNothingHalfFaded) {
    GameRun run(FlowTempDir("half-fade") + "/progress.db", false);
    GameManager& gm = run.gm();
    Play(run);
    run.Seconds(0.2);
    gm.Reset();  // kills the fades half way
    ProgressBar* bar = gm.gameScreen->progressBar;
    EXPECT_FLOAT_EQ(bar->Background->Alpha(), bar->BackgroundColor.a);
    EXPECT_FLOAT_EQ(bar->Fill->Alpha(), bar->FillColor.a);
    Play(run);
    run.Seconds(0.6);
    EXPECT_FLOAT_EQ(gm.gameScreen->LevelText->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(bar->FillLeft->Alpha(), bar->FillColor.a);
    EXPECT_FLOAT_EQ(gm.gameScreen->progressBar->ProgressSlider->Value(), 0.0f);
}

TEST(TutorialHand, SwingsBetweenItsTwoPointsAlongACurve) {
    GameRun run(FlowTempDir("tutorial") + "/progress.db", false);
    GameManager& gm = run.gm();
    Tutorial* t = gm.Tutorial->GetComponent<Tutorial>();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(gm.Tutorial->ActiveSelf());
    gm.StartPlay();
    EXPECT_FALSE(gm.Tutorial->ActiveSelf());
    EXPECT_FALSE(t->fingerTweenerX.IsActive());
    gm.RestartGame();  // shown again, from its default point
    ASSERT_TRUE(gm.Tutorial->ActiveSelf());
    engine::Vec3 p = t->Finger->LocalPosition();
    EXPECT_NEAR(p.x, t->DefaultPos.x, 1e-3f);
    EXPECT_NEAR(p.y, t->DefaultPos.y, 1e-3f);
    run.Seconds(0.5);
    // Half way in time: y (eased out) is further along than x (eased in).
    p = t->Finger->LocalPosition();
    float fx = (p.x - t->DefaultPos.x) / (t->TargetPos.x - t->DefaultPos.x);
    float fy = (p.y - t->DefaultPos.y) / (t->TargetPos.y - t->DefaultPos.y);
    EXPECT_NEAR(fx, 0.25f, 0.03f);
    EXPECT_NEAR(fy, 0.75f, 0.03f);
    run.Seconds(0.5);
    EXPECT_NEAR(t->Finger->LocalPosition().x, t->TargetPos.x, 1.0f);
    run.Seconds(1.0);  // and back
    EXPECT_NEAR(t->Finger->LocalPosition().x, t->DefaultPos.x, 1.0f);
}

TEST(TutorialHand, KeepsSwingingAfterAResetWhileItIsShown) {
    GameRun run(FlowTempDir("tutorial-reset") + "/progress.db", false);
    GameManager& gm = run.gm();
    Tutorial* t = gm.Tutorial->GetComponent<Tutorial>();
    run.Seconds(0.3);
    gm.Reset();  // the shop closing: every tween is killed, the hand stays switched on
    run.Seconds(0.1);
    engine::Vec3 before = t->Finger->LocalPosition();
    run.Seconds(0.3);
    EXPECT_TRUE(t->fingerTweenerX.IsActive());
    EXPECT_GT(std::abs(t->Finger->LocalPosition().x - before.x), 1.0f);
}

TEST(GameScreenButtons, TheCompletionRowStaysAboveABannerAndTheStarsReplaceTheBar) {
    // With a banner (Android) and without: both buttons clear the banner's strip, in place
    // without one; the progress bar gives way to the stars and is back on the next level.
    for (bool android : {false, true}) {
        SCOPED_TRACE(android ? "android" : "desktop");
        GameRun run(FlowTempDir(android ? "complete-row-banner" : "complete-row-plain") + "/progress.db", android);
        GameScreen* gs = Play(run);
        EXPECT_EQ(BackgroundController::BannerShown(run.world), android);
        run.Seconds(0.6);
        EXPECT_TRUE(gs->progressBar->GetNode()->ActiveSelf());
        gs->ShowCompleteLevelBtns();
        run.Seconds(0.55);
        EXPECT_FALSE(gs->progressBar->GetNode()->ActiveSelf());
        engine::Canvas* canvas = gs->GetNode()->GetComponentInParent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        float scale = canvas->ScaleFactor();
        for (engine::Component* b : {static_cast<engine::Component*>(gs->CompleteLevelBtn),
                                     static_cast<engine::Component*>(gs->RestartLevelBtn)}) {
            engine::UiRect r = b->GetNode()->GetComponent<engine::RectTransform>()->ScreenRect();
            if (android)
                EXPECT_GT(r.min.y, BackgroundController::kStripHeight * scale) << b->GetNode()->Name();
            else
                EXPECT_LT(r.min.y, BackgroundController::kStripHeight * scale) << b->GetNode()->Name() << " moved";
        }
        if (!android) {
            EXPECT_NEAR(Anchored(gs->CompleteLevelBtn).y, gs->defaultCompleteLevelBtnPos.y, 1e-3f);
        }
        run.gm().RestartGame();
        Play(run);
        EXPECT_TRUE(gs->progressBar->GetNode()->ActiveSelf());
    }
}

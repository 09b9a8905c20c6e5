// Whole levels on the real stages, played through the finger: a start level completed by the bot
// and the game moving on, a level failed by a subtract gate eating every ball, a boss level whose
// camera follows the balls down and that completes on its own timer, and a ball bouncing out of
// the bucket counted once.
#include "flow_fixture.h"

#include <algorithm>
#include <cmath>

#include "app/autoplay.h"
#include "engine/core/random.h"
#include "engine/input/finger.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/rect_transform.h"
#include "game/balls/ball.h"
#include "game/balls/bucket.h"
#include "game/balls/camera_move.h"
#include "game/balls/rotate_controller.h"
#include "game/balls/sub_gate.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/screens/screens.h"

namespace {
using engine::Vec2;
using engine::Vec3;

// Every scenario starts from the same generator state, so ball sizes, colours and spawn jitter
// (and with them the whole run) repeat.
constexpr uint32_t kSeed = 20240611;

std::string Db(const std::string& name) { return FlowTempDir("scenario-" + name) + "/progress.db"; }

// A tap through the finger on the middle of a UI element.
void Tap(GameRun& run, engine::Node* button) {
    auto* rt = button->GetComponent<engine::RectTransform>();
    ASSERT_NE(rt, nullptr) << button->Name();
    Vec2 at = rt->ScreenRect().Center();
    auto* finger = run.world.GetSystem<engine::Finger>();
    finger->PointerDown(at);
    run.world.RunFrames(1);
    finger->PointerUp(at);
    run.world.RunFrames(1);
}

// Runs frames until `done` holds; false after `seconds` of game time.
template <typename F>
bool RunUntil(GameRun& run, double seconds, F done) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        run.world.RunFrames(1);
    }
    return done();
}
} // namespace

TEST(LevelScenario, BotCompletesTheFirstStartLevelAndTheNextButtonBuildsTheSecond) {
    GameRun run(Db("start"), false, {}, {}, nullptr, kSeed);
    app::BotSettings bot;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, bot));
    int gems = run.gm().GemCounter;
    app::LevelRun r = app::PlayCurrentLevel(run.world, bot);
    ASSERT_EQ(r.result, "completed") << app::FormatLevelLine(r);
    EXPECT_EQ(r.level, 1);
    EXPECT_GE(r.filled, r.complete);
    EXPECT_GE(r.stars, 1);
    EXPECT_GE(run.level()->FilledStarCount, 1) << "the game screen filled the first star";
    EXPECT_LT(r.simSeconds, 60) << "the bot plays a start level in well under a minute";

    // The result screen's leader board climbs, then offers the next button; the player taps it.
    CompleteLevelScreen* done = run.gm().completeLevelScreen;
    ASSERT_TRUE(run.Active(done));
    ASSERT_TRUE(RunUntil(run, 15, [&] { return done->NextLevelBtn->ActiveInTree(); }))
        << "the next button never came up";
    run.Seconds(0.6);  // it zooms in from nothing
    Tap(run, done->NextLevelBtn);
    ASSERT_TRUE(app::WaitForLevelReady(run.world, bot)) << "no second level on the main screen";
    EXPECT_EQ(run.gm().CurrentLevel, 2);
    EXPECT_EQ(GameStorage::Keys().GetInt("current_level"), 2);
    EXPECT_GE(run.gm().GemCounter, gems + CompleteLevelScreen::kBaseGems);
    auto* layout = run.level()->GetNode()->GetComponent<LevelLayout>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->source, LevelManager::instance(run.world)->ChooseTemplate(2).template_)
        << "the generator's level 2";
    EXPECT_EQ(run.level()->TotalFillCount, 0);
    EXPECT_FALSE(run.Active(done));
}

// The first start level with a subtract gate across the whole way down from the maze: every ball
// the bot turns out of the maze is swallowed, so the level fails with nothing in the bucket.
TEST(LevelScenario, SubtractGateEatingEveryBallFailsTheLevelAndTheFailScreenFollows) {
    GameRun run(Db("fail"), false, {}, {}, nullptr, kSeed);
    const LevelTemplate* base = LevelLibrary::Get().Find("start_01");
    ASSERT_NE(base, nullptr);
    static LevelTemplate eater;
    eater = *base;
    eater.name = "start_01_eater";
    ASSERT_TRUE(base->multiplicators.empty() && base->divideGates.empty()) << "a plain level was expected";
    // Half way between the maze and the finish space (or the bucket), wider than the level.
    float below = base->finishSpace ? base->finishSpace->position.y + 0.5f * base->finishSpace->size.y
                                    : base->bucket.position.y + base->bucket.size.y;
    SubGateTemplate gate;
    gate.box.position = {base->maze.pivot.x, 0.5f * (base->maze.pivot.y - base->maze.spaceRadius + below)};
    gate.box.size = {8, 0.3f};
    gate.Value = 100;
    eater.subGates = {gate};
    // Level 1 of either start list (the experiment flags pick one).
    LevelManager* lm = LevelManager::instance(run.world);
    for (LevelManager::TemplateList* list : {&lm->StartLevelTemplates, &lm->StartLevelTemplatesWithoutObstacles}) {
        ASSERT_FALSE(list->empty());
        (*list)[0] = &eater;
    }
    run.gm().Reset();

    app::BotSettings bot;
    bot.timeLimit = 60;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, bot));
    Level* lv = run.level();
    auto* layout = lv->GetNode()->GetComponent<LevelLayout>();
    ASSERT_EQ(layout->subGates.size(), 1u);
    SubGate* sub = layout->subGates[0]->GetComponent<SubGate>();
    ASSERT_NE(sub, nullptr);

    app::LevelRun r = app::PlayCurrentLevel(run.world, bot);
    ASSERT_EQ(r.result, "failed") << app::FormatLevelLine(r);
    EXPECT_EQ(sub->Value, 100 - lv->StartBallsAmount) << "the gate took every start ball";
    EXPECT_EQ(lv->TotalCount, 0);
    EXPECT_EQ(lv->TotalFillCount, 0);
    EXPECT_EQ(r.stars, 0);
    EXPECT_FALSE(run.gm().LevelCompleted);
    EXPECT_FALSE(lv->Controller->Enabled()) << "failure switches the maze off";
    EXPECT_FALSE(run.Active(run.gm().failLevelScreen)) << "the fail screen waits a second";
    run.Seconds(1.1);
    EXPECT_TRUE(run.Active(run.gm().failLevelScreen));
    EXPECT_FALSE(run.Active(run.gm().completeLevelScreen));
    EXPECT_EQ(run.Count("MissionFailed"), 1);
    EXPECT_EQ(GameStorage::Keys().GetInt("current_level"), 1) << "a failed level is played again";
}

// Level 11 on a save that stores it: the boss drop. The camera goes down after the balls, never
// up, and stops at the floor above the bucket; the level ends by its own timer.
TEST(LevelScenario, BossLevelCameraFollowsTheBallsDownAndTheTimerCompletesIt) {
    std::string db = Db("boss");
    {
        engine::Storage s;
        s.Open(db);
        s.Keys().SetInt("current_level", 11);
        s.Keys().Save();
    }
    GameRun run(db, false, {}, {}, nullptr, kSeed);
    ASSERT_EQ(run.gm().CurrentLevel, 11);
    app::BotSettings bot;
    bot.timeLimit = 120;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, bot));
    ASSERT_TRUE(LevelManager::instance(run.world)->isBossLevel);
    // The boss targets are tuned to the bot and move with the level data; this scenario is about
    // the camera and the timer, so a target the drop always reaches keeps it about them.
    Level* lv = run.level();
    lv->CompleteAmount = std::min(lv->CompleteAmount, 20);
    lv->PerfectAmount = std::max(lv->PerfectAmount, lv->CompleteAmount + 1);
    // A straggler far to the side of every volume: still falling when the level ends, so only the
    // boss timer can end it (the last-ball check never finds every ball accounted for).
    engine::Node* straggler = run.gm().BallsPool->Take({40, 0, 0}, engine::Identity(), run.level()->BallsIn);
    ASSERT_NE(straggler, nullptr);
    CameraMove* cam = run.gm().cameraMove;
    engine::Node* camNode = cam->GetNode();
    const float startY = camNode->Position().y;
    float lastY = startY, highestRise = 0, lowestY = startY;
    int followedMost = 0;
    // Watches the camera after every frame the bot plays.
    bot.frame = [&](engine::World& w) {
        w.RunFrames(1);
        float y = camNode->Position().y;
        highestRise = std::max(highestRise, y - lastY);
        lowestY = std::min(lowestY, y);
        lastY = y;
        followedMost = std::max(followedMost, static_cast<int>(cam->balls.size()));
    };
    app::LevelRun r = app::PlayCurrentLevel(run.world, bot);
    ASSERT_EQ(r.result, "completed") << app::FormatLevelLine(r);
    EXPECT_TRUE(r.boss);
    ASSERT_EQ(run.level(), lv);
    EXPECT_TRUE(lv->bossLevelCompleted) << "completed by the boss timer";
    EXPECT_LT(lv->TotalFillCount, lv->TotalCount) << "while a ball was still falling";
    EXPECT_FALSE(straggler->GetComponent<Ball>()->inBucket);
    EXPECT_GE(lv->TotalFillCount, lv->CompleteAmount);
    EXPECT_GT(followedMost, lv->StartBallsAmount) << "multiplied balls were followed";

    const float floorY = cam->posYLimit;
    EXPECT_LT(floorY, startY - 10) << "the boss floor lies far below the start";
    EXPECT_LE(highestRise, 1e-4f) << "the camera never rises";
    EXPECT_GE(lowestY, floorY - 1e-3f) << "never below the floor above the bucket";
    EXPECT_NEAR(lastY, floorY, 1.0f) << "settled at the floor once every ball is low";
}

// A ball dropped into the bucket, knocked up out of its fill volume and falling back: the bucket
// sees two arrivals, the level counts one.
TEST(LevelScenario, BallBouncingOutOfTheBucketIsCountedOnce) {
    GameRun run(Db("bounce"), false, {}, {}, nullptr, kSeed);
    run.gm().StartPlay();
    Level* lv = run.level();
    auto* layout = lv->GetNode()->GetComponent<LevelLayout>();
    ASSERT_NE(layout, nullptr);
    Bucket* bucket = lv->Bucket->GetComponent<Bucket>();
    ASSERT_NE(bucket, nullptr);
    const int fillBefore = lv->TotalFillCount;
    Vec3 top = layout->fillTrigger->Position() + Vec3(0, 1.0f, 0);
    engine::Node* n = run.gm().BallsPool->Take(top, engine::Identity(), lv->BallsIn);
    ASSERT_NE(n, nullptr);
    Ball* b = n->GetComponent<Ball>();

    ASSERT_TRUE(RunUntil(run, 3, [&] { return b->inBucket; })) << "the ball never reached the bucket";
    EXPECT_EQ(lv->TotalFillCount, fillBefore + 1);
    EXPECT_EQ(bucket->CurrentFillCount, 1);
    // The knock: straight up, fast enough to clear the fill volume.
    b->rb->SetVelocity({0, 7});
    ASSERT_TRUE(RunUntil(run, 2, [&] { return !b->inBucket; })) << "the ball never left the bucket";
    EXPECT_TRUE(b->filledBefore);
    EXPECT_EQ(bucket->CurrentFillCount, 0);
    ASSERT_TRUE(RunUntil(run, 3, [&] { return b->inBucket; })) << "the ball never fell back";
    EXPECT_EQ(bucket->CurrentFillCount, 1) << "the bucket holds it again";
    run.Seconds(1);
    EXPECT_TRUE(b->inBucket) << "it stays in";
    EXPECT_EQ(lv->TotalFillCount, fillBefore + 1) << "counted once";
    EXPECT_TRUE(run.gm().BallsPool->IsTaken(n));
}

// The skin's upright hold skips its rebuild only when nothing above it tilts: a ball under a
// tilted parent is still set upright, and an upright one keeps its turn about z.
TEST(LevelScenario, BallSkinIsHeldUprightUnderATiltedParentAndKeptWhenUpright) {
    GameRun run(Db("upright"), false, {}, {}, nullptr, kSeed);
    engine::Node* tilted = run.world.CreateNode("Tilted", run.level()->BallsIn);
    tilted->SetLocalEuler({30, 0, 0});
    engine::Node* n = run.gm().BallsPool->Take({40, 0, 0}, engine::Identity(), run.level()->BallsIn);
    ASSERT_NE(n, nullptr);
    Ball* b = n->GetComponent<Ball>();
    n->SetParent(tilted, true);
    n->SetLocalRotation(engine::Identity());
    b->skinRotator->SetLocalRotation(engine::FromEuler({0, 0, 25}));
    b->PhysicsStep(0.02f);
    Vec3 e = b->skinRotator->Euler();
    EXPECT_NEAR(std::fmod(e.x + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f) << "the parent's tilt is taken out";
    EXPECT_NEAR(std::fmod(e.y + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, 25.0f, 1e-3f);

    n->SetParent(run.level()->BallsIn, true);
    n->SetRotation(engine::FromEuler({0, 0, 10}));
    b->skinRotator->SetRotation(engine::FromEuler({0, 0, 40}));
    b->PhysicsStep(0.02f);
    EXPECT_NEAR(b->skinRotator->Euler().z, 40.0f, 1e-3f);
    EXPECT_NEAR(b->skinRotator->Euler().x, 0.0f, 1e-3f);
}

// The level being played: its design values (targets, containers, camera placement), the ball
// counters, the level's own fill counter, the star progress shown by the game screen and the
// delayed end of the level.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/balls/level_base.h"

namespace engine {
class WorldText;
class MeshRenderer;
} // namespace engine
class RotateController;
class CounterBG;

// Which star a fill count works on and how far it is (not clamped: passes 1 beyond the target).
struct StarProgress {
    int star = 0;          // 0, 1 or 2
    float progress = 0;
};

// The fields the balls and the pieces use are in LevelBase: the containers (BallsIn, BallsOut,
// Bucket, first in the level record) and the counters TotalCount, ballCapReported, pendingCopies.
class Level : public engine::Component, public LevelBase {
public:
    // Design values, in the order the level record declares them.
    engine::Node* BallTemplate = nullptr;  // not read by the game
    engine::WorldText* Counter = nullptr;  // "filled/target" label
    CounterBG* counterBG = nullptr;        // plate behind the label, stretched to the text
    RotateController* Controller = nullptr;
    int StartBallsAmount = 3;
    int CompleteAmount = 10;
    int PerfectAmount = 20;  // must exceed CompleteAmount
    engine::Vec3 CamPosition{0, 0, -14};
    engine::Quat CamRotation{1, 0, 0, 0};
    engine::MeshRenderer* Stand = nullptr;

    // Run-time state.
    int TotalFillCount = 0;   // balls that reached the bucket, each once
    bool Completed = false;   // TotalFillCount reached CompleteAmount
    int FilledStarCount = 0;  // raised by the game screen
    float completeTimer = 0;  // seconds since the last fill, once Completed
    bool completeBtnsShowed = false;
    float bossLevelCompleteTimer = 0;
    bool bossLevelCompleted = false;
    bool isBossLevel = false;  // the generator's flag, copied when the level starts

    // Seconds from the last ball being accounted for to the end call.
    static constexpr float kCompleteDelay = 2.0f;
    static constexpr float kFailDelay = 1.6f;
    // A completed level shows its buttons this long after the last fill; a boss level then ends
    // by itself after kBossCompleteDelay more without a fill.
    static constexpr float kCompleteButtonsDelay = 2.0f;
    static constexpr float kBossCompleteDelay = 1.0f;

    void OnFillBucket(bool filledBefore) override;
    void StageCheck() override;
    void AddTotal() override;
    void SubtractTotal() override;

    // The star and its progress for F balls in the bucket against targets C and P (P > C).
    static StarProgress ComputeStarProgress(int completeAmount, int perfectAmount, int filled);
    // The counter's text and its plate's width rule.
    static std::string CounterText(int filled, int completeAmount);
    static float CounterPlateScale(const std::string& text);

    void Start() override;
    void Update(float dt) override;

    // Keeps the counter's plate whole on screen: a longer count ("18/12") or a narrower view
    // moves it in from the template's place, never further out than that.
    void KeepCounterOnScreen();

private:
    void UpdateCounter();
    void ScheduleEnd();
    engine::Vec3 counterHome_{0, 0, 0};
    bool counterHomeKept_ = false;
};

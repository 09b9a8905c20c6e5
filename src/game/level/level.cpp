// Level progress: ball counters, the fill counter label, star progress and the delayed level end.
#include "game/level/level.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/tween/tween_manager.h"
#include "game/balls/camera_move.h"
#include "game/balls/counter_bg.h"
#include "game/base/game_manager_base.h"
#include "game/level/level_manager.h"
#include "game/level/level_view.h"
#include "game/level/material_manager.h"

namespace {
struct ViewLookup {
    LevelView* (*lookup)(engine::World&) = nullptr;
};
// Returns null when no lookup was set for this world or the lookup finds no screen, so each caller
// tests the result and the level also runs without one. Find is used so that asking does not need
// an entry to exist.
LevelView* Screen(engine::World& world) {
    const ViewLookup* v = world.Context().Find<ViewLookup>();
    return v && v->lookup ? v->lookup(world) : nullptr;
}
} // namespace

void SetLevelViewLookup(engine::World& world, LevelView* (*lookup)(engine::World&)) {
    world.Context().Get<ViewLookup>().lookup = lookup;
}

// Splits the way to P into three stretches: up to C, the first half of the gap, and the rest. With
// C = 10 and P = 20, t is 5: 5 balls give star 0 at 0.5, 12 give star 1 at 0.4, and 18 give star 2
// at 0.6. An odd gap leaves the extra ball to the last stretch.
StarProgress Level::ComputeStarProgress(int c, int p, int f) {
    int t = (p - c) / 2;
    float ff = static_cast<float>(f);
    if (f <= c) return {0, c != 0 ? ff / static_cast<float>(c) : 1.0f};
    // When P is C + 1, t is 0, but f is already above c here, so this test fails and the division
    // by t is not reached.
    if (f <= c + t) return {1, static_cast<float>(f - c) / static_cast<float>(t)};
    int rest = p - c - t;
    // A template with P <= C is rejected by the loader; keep a broken one from dividing by zero.
    if (rest <= 0) return {2, 1.0f};
    return {2, static_cast<float>(f - c - t) / static_cast<float>(rest)};
}

std::string Level::CounterText(int filled, int completeAmount) {
    return std::to_string(filled) + "/" + std::to_string(completeAmount);
}

// The width grows with the character count: "3/10" has 4 characters and gives 1.2, "10/10" has 5
// and gives 1.45.
float Level::CounterPlateScale(const std::string& text) { return 0.2f + 0.25f * static_cast<float>(text.size()); }

void Level::Start() {
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    if (gm && gm->MainCam) gm->MainCam->SetPositionAndRotation(CamPosition, CamRotation);
    UpdateCounter();
    if (MaterialManager* mm = MaterialManager::instance(GetWorld()); mm && Stand)
        mm->ApplyStandMaterials(Stand->GetNode());
    if (gm && gm->cameraMove && Bucket) gm->cameraMove->PosYLimitUpdate(Bucket->Position().y);
    LevelManager* lm = LevelManager::instance(GetWorld());
    isBossLevel = lm && lm->isBossLevel;
}

void Level::UpdateCounter() {
    std::string text = CounterText(TotalFillCount, CompleteAmount);
    if (Counter) Counter->SetText(text);
    if (counterBG) counterBG->SetScaleX(CounterPlateScale(text));
    // Comes after the plate is rescaled, because the plate's current world scale decides how far
    // the counter must move in.
    KeepCounterOnScreen();
}

void Level::KeepCounterOnScreen() {
    if (!Counter || !counterBG || !counterBG->Body) return;
    engine::Node* n = Counter->GetNode();
    // The template position is kept once, before the first move. Each later call starts from it
    // and not from the current position, so the counter does not drift and goes back when the view
    // widens.
    if (!counterHomeKept_) {
        counterHome_ = n->Position();
        counterHomeKept_ = true;
    }
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    auto* sprite = counterBG->Body->GetComponent<engine::SpriteRenderer>();
    if (!cam || !sprite) return;
    const engine::CameraView view = cam->View();
    // Half the plate's width in world units; the absolute value keeps it positive when the plate
    // is mirrored by a negative scale.
    const float half = 0.5f * sprite->size.x * std::fabs(counterBG->Body->LossyScale().x);
    const engine::Vec3 at = view.WorldToScreen(counterHome_);
    if (at.z <= 0) return;
    // The screen's edges at the counter's depth, less a small margin.
    const float margin = 0.12f;
    const float left = view.ScreenToWorld({0, at.y, at.z}).x + half + margin;
    const float right = view.ScreenToWorld({view.width, at.y, at.z}).x - half - margin;
    float x = counterHome_.x;
    // The plate is wider than the view when the limits cross. It is then centred, as std::clamp is
    // undefined for a lower bound above the upper one.
    if (left > right)
        x = 0.5f * (left + right);
    else
        x = std::clamp(x, left, right);
    n->SetPosition({x, counterHome_.y, counterHome_.z});
}

void Level::AddTotal() {
    TotalCount += 1;
    if (LevelView* s = Screen(GetWorld())) s->SetBalls(TotalCount);
}

void Level::SubtractTotal() {
    TotalCount -= 1;
    if (LevelView* s = Screen(GetWorld())) s->SetBalls(TotalCount);
}

void Level::ScheduleEnd() {
    // Each check that finds every ball accounted for schedules its own call; the game manager
    // guards against completing (and failing) twice.
    bool completed = Completed;
    // The outcome is read at scheduling time and captured by value, so the delay chosen here and
    // the call made after it always match.
    engine::TweenManager::Of(GetWorld())
        .NewSequence()
        .AppendInterval(completed ? kCompleteDelay : kFailDelay)
        .SetTarget(this)
        .OnComplete([completed, &world = GetWorld()] {
            GameManagerBase* gm = GameManagerBase::instance(world);
            if (!gm) return;
            if (completed)
                gm->CompleteLevel();
            else
                gm->FailLevel();
        });
}

void Level::OnFillBucket(bool filledBefore) {
    // Both timers restart even for a ball that was counted before, so any arrival postpones the
    // buttons and a boss level's automatic end.
    bossLevelCompleteTimer = 0;
    completeTimer = 0;
    if (!filledBefore) TotalFillCount += 1;
    UpdateCounter();
    // This has to precede the ScheduleEnd check below: if the last ball is also the one that
    // reaches the target, Completed must already be true for the end to be a success.
    if (TotalFillCount >= CompleteAmount && !Completed) {
        Completed = true;
        if (LevelView* s = Screen(GetWorld())) s->ShowCompleteLevelBtns();
    }
    if (TotalFillCount == TotalCount) ScheduleEnd();

    engine::Vec3 bucketPos = Bucket ? Bucket->Position() : GetNode()->Position();
    float side = GetWorld().GetLooksRandom().Range(-0.5f, 0.5f);
    engine::Vec3 effectPos = bucketPos + engine::Vec3(0, 1.4f, 0) + side * engine::Vec3(-1, 0, 0);
    StarProgress sp = ComputeStarProgress(CompleteAmount, PerfectAmount, TotalFillCount);
    if (LevelView* s = Screen(GetWorld())) s->FillStarEffect(sp.star, sp.progress, effectPos);
}

void Level::StageCheck() {
    // Copies still waiting at a bar will count: the level is not over before they are out.
    if (TotalCount - TotalFillCount <= 0 && pendingCopies == 0) ScheduleEnd();
}

void Level::Update(float dt) {
    KeepCounterOnScreen();  // the screen may change shape (a rotation, a resize, a banner)
    if (Completed && !completeBtnsShowed) {
        completeTimer += dt;
        if (completeTimer > kCompleteButtonsDelay) completeBtnsShowed = true;
    }
    // Runs only once the first delay has passed, so a boss level ends a little over 3 seconds
    // after its last fill. The flag is set before CompleteLevel, which keeps later frames from
    // calling it again from here.
    if (isBossLevel && completeBtnsShowed && !bossLevelCompleted) {
        bossLevelCompleteTimer += dt;
        if (bossLevelCompleteTimer > kBossCompleteDelay) {
            bossLevelCompleted = true;
            if (GameManagerBase* gm = GameManagerBase::instance(GetWorld())) gm->CompleteLevel();
        }
    }
}

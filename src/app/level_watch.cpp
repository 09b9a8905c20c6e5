/*
 * Turns the game's state, polled at the end of each frame, into one result record per level
 * played. EndFrame decides when a level opens and closes; Open notes the goals and both clocks,
 * and Close adds the counts and durations and passes the record to the sink. The level pointer is
 * paired with a weak handle on its node's life, which tells whether the pointer may still be
 * followed.
 */
#include "app/level_watch.h"

#include <algorithm>

#include "app/play_checks.h"
#include "engine/core/node.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"

namespace app {

LevelWatch* LevelWatch::Install(engine::World& world, Sink sink) {
    // A second call gets the existing watch, and its own sink is dropped.
    if (LevelWatch* w = world.GetSystem<LevelWatch>()) return w;
    return world.AddSystem<LevelWatch>(std::move(sink));
}

LevelWatch* LevelWatch::Of(engine::World& world) { return world.GetSystem<LevelWatch>(); }

void LevelWatch::EndFrame(engine::World& world) {
    GameManager* gm = GameManager::instance(world);
    LevelManager* lm = LevelManager::instance(world);
    Level* current = lm ? lm->CurrentLevel : nullptr;
    if (open_ && (life_.expired() || current != level_)) {
        Close(world, "left");  // restarted or replaced while still in play
    }
    if (!gm || !current) return;
    // The address alone is not enough: a new level may be allocated where a dead one stood, and
    // the expired handle tells them apart.
    if (!open_) {
        // Once per build of a level: a closed level stays closed until it is built again.
        const bool same = current == level_ && !life_.expired();
        if (gm->GameStarted && !same && !current->GetNode()->DestroyPending()) Open(world, current);
        return;
    }
    if (gm->LevelCompleted) Close(world, "completed");
    else if (gm->FailedThisLevel()) Close(world, "failed");
}

void LevelWatch::Open(engine::World& world, Level* level) {
    GameManager* gm = GameManager::instance(world);
    LevelManager* lm = LevelManager::instance(world);
    open_ = true;
    level_ = level;
    life_ = level->GetNode()->Life();
    start_ = world.GetTime().time;
    wallStart_ = std::chrono::steady_clock::now();
    run_ = LevelRun{};
    run_.level = gm->CurrentLevel;
    auto* layout = level->GetNode()->GetComponent<LevelLayout>();
    run_.templateName = layout && layout->source ? layout->source->name : level->GetNode()->Name();
    run_.boss = lm->isBossLevel;
    run_.complete = level->CompleteAmount;
    run_.perfect = level->PerfectAmount;
    run_.bot = player_;
}

// level_ and life_ are kept on purpose, as EndFrame needs them to recognise the closed level. If
// the node is already gone, the ball counts keep their initial values.
void LevelWatch::Close(engine::World& world, const char* result) {
    open_ = false;
    run_.result = result;
    if (!life_.expired()) {
        run_.balls = level_->TotalCount;
        run_.filled = level_->TotalFillCount;
        if (run_.result == "completed")
            run_.stars = std::max(StarsFor(run_.complete, run_.perfect, run_.filled), level_->FilledStarCount);
    }
    run_.simSeconds = world.GetTime().time - start_;
    run_.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_).count();
    if (PlayChecks* checks = PlayChecks::Of(world)) {
        run_.wallEscapes = checks->LevelCount(play_rules::kWall);
        run_.violations = checks->LevelTotal();
    }
    last_ = run_;
    ++closed_;
    if (sink_) sink_(last_);
}

void LevelWatch::GiveUp(engine::World& world) {
    if (open_) Close(world, "stuck");
}

} // namespace app

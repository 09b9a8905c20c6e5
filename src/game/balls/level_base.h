// The parts of the level, the level generator and the materials manager that the balls and the
// pieces see. Level, LevelManager and MaterialManager (game/level) are the implementations: the
// level code builds the balls and their pieces, so it sits above them, and the balls reach it
// through these, provided to their world.
#pragma once
#include "engine/render/material.h"
#include "game/base/provided.h"

// Balls alive at once in a level. No shipped level comes near it (the largest could reach 864 if
// every ball crossed every bar); copies past it are not made, so a flood still ends. The loader
// refuses a template whose worst case is more than kWorstCaseFactor times this.
inline constexpr int kMaxBallsInPlay = 1200;

// The level being played, as its balls and pieces count into it.
class LevelBase {
public:
    engine::Node* BallsIn = nullptr;   // balls live under it while in the level
    engine::Node* BallsOut = nullptr;  // balls move here when they leave a maze space
    engine::Node* Bucket = nullptr;    // the bucket's root node (its height drives the camera floor)

    int TotalCount = 0;            // balls that count: spawned minus lost or divided away
    bool ballCapReported = false;  // the cap on balls in play was met (said once per level)
    int pendingCopies = 0;         // multiplicator copies waiting for a free slot (not yet counted)

    // A ball entered the bucket's fill zone; filledBefore: it was counted already.
    virtual void OnFillBucket(bool filledBefore) = 0;
    // After a ball was lost or divided away: schedules the end once no ball is left in play.
    virtual void StageCheck() = 0;
    virtual void AddTotal() = 0;
    virtual void SubtractTotal() = 0;

protected:
    ~LevelBase() = default;
};

// The level generator: which level is played, whether it is a boss level, where levels are built.
class LevelManagerBase {
public:
    engine::Node* DynamicObjects = nullptr;
    bool isBossLevel = false;

    // The level being played (null between levels).
    virtual LevelBase* PlayedLevel() const = 0;

    static LevelManagerBase* instance(engine::World& world) { return Provided<LevelManagerBase>::Of(world); }

protected:
    ~LevelManagerBase() = default;
};

// The materials the balls and the pieces wear.
class PieceMaterials {
public:
    engine::MaterialPtr BallDivideMaterial;

    // Material of a multiplicator of `value`; -1 asks for the gates' material.
    virtual engine::MaterialPtr GetMultiplicatorMaterial(int value) const = 0;
    // A fresh ball's material, by the current skin and theme.
    virtual engine::MaterialPtr GetBallMaterial() const = 0;

    static PieceMaterials* instance(engine::World& world) { return Provided<PieceMaterials>::Of(world); }

protected:
    ~PieceMaterials() = default;
};

// What a level shows while it is played: the ball count, the stars filling and the finish buttons.
// The game screen implements it and the screens side installs the lookup, so the level code needs
// none of the screen headers (the screens sit above the level).
#pragma once
#include "engine/core/math.h"

namespace engine {
class World;
}

class LevelView {
public:
    virtual void SetBalls(int value) = 0;
    virtual void ShowCompleteLevelBtns() = 0;
    virtual void FillStarEffect(int startIndex, float progress, const engine::Vec3& startFXpos) = 0;

protected:
    ~LevelView() = default;
};

// How a level of the world finds the view it reports to at the time of each report (null: none
// to report to).
void SetLevelViewLookup(engine::World& world, LevelView* (*lookup)(engine::World&));

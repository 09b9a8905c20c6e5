// The level being played: its ball counters, targets and maze controller.
#pragma once
#include "engine/core/component.h"

class RotateController;

class Level : public engine::Component {
public:
    int StartBallsAmount = 3;
    int CompleteAmount = 10;
    int PerfectAmount = 20;
    RotateController* Controller = nullptr;
    int TotalCount = 0;
    int TotalFillCount = 0;
    bool Completed = false;
    int FilledStarCount = 0;
};

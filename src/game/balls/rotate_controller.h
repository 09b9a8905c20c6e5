// The maze controller: turns the maze by the finger's drag (the drag handling comes with the balls work).
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class RotateController : public engine::Component {
public:
    // Design values, filled from the level template.
    engine::Node* Target = nullptr;  // the node the drag turns (the maze)
    int Space = 0;                   // 0: Axis in world space, 1: in Target's own space
    engine::Vec3 Axis{0, -1, 0};
    bool ScaleByTime = false;

    float Multiplier = 1.0f;
    float Damping = 1.0f;
};

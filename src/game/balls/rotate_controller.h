// The maze controller: turns the maze by the finger's drag (the drag handling comes with the balls work).
#pragma once
#include "engine/core/component.h"

class RotateController : public engine::Component {
public:
    float Multiplier = 1.0f;
    float Damping = 1.0f;
};

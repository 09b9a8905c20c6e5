// One link of a chain lock: it may tilt about x and y but never twists about z.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class ChainSegment : public engine::Component {
public:
    engine::Quat rotation{1, 0, 0, 0};  // local rotation at start, recorded only

    void Start() override;
    void PhysicsStep(float dt) override;
};

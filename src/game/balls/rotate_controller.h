// The maze controller: a drag around the maze turns it like a dial. The drag only adds to a
// pending rotation; each physics step applies a damped part of it to the maze and its targets.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Finger;
}

// A further node turned by the controller's steps: Dir 1 turns it against the maze, any other
// value with it.
struct RotateTarget {
    engine::Node* Target = nullptr;
    int Dir = 1;
};

class RotateController : public engine::Component {
public:
    // Design values, filled from the level template.
    engine::Node* Target = nullptr;  // the node the drag turns (the maze)
    std::vector<RotateTarget> Targets;
    int Space = 0;                   // 0: Axis in world space, 1: in Target's own space
    engine::Vec3 Axis{0, -1, 0};
    bool ScaleByTime = false;

    float Multiplier = 1.0f;
    float Damping = 10.0f;

    // Run-time state.
    engine::Quat remainingDelta{1, 0, 0, 0};  // asked for, not yet applied
    engine::Vec2 refecencePoint{0, 0};        // Target's pivot on the screen, taken at start and
                                              // again whenever the screen changes shape
    float targetDistance = 14.0f;             // depth of the finger's plane in front of the camera

    // The drag handler: adds this frame's drag of the first finger to the pending rotation.
    // Runs whether or not the component is enabled (its binding calls it every frame while a
    // finger is down), so drags made while the maze is off are caught up later.
    void RotateAB();
    // One physics step: applies the damped part of the pending rotation.
    void UpdateRotation(float stepSeconds);

    // Where the dial's pivot is on the screen as it is now: the target's point as the camera saw
    // it at start (refecencePoint follows it at the next drag).
    engine::Vec2 PivotOnScreen() const;

    void Awake() override;
    void Start() override;
    void PhysicsStep(float dt) override;

private:
    engine::Finger* finger() const;
    // Projects the pivot as the camera saw it at start onto the screen as it is now. True when
    // the screen (size or field of view) changed since the last projection.
    bool TakePivot(bool force);

    // What the pivot is taken from: the target's world point and the camera's pose at start,
    // and the screen it was last projected onto.
    engine::Vec3 pivotWorld{0, 0, 0};
    engine::Vec3 startCameraPosition{0, 0, 0};
    engine::Quat startCameraRotation{1, 0, 0, 0};
    bool startCamera = false;
    engine::Vec2 pivotScreenSize{0, 0};
    float pivotFieldOfView = 0;
};

// Calls RotateAB every frame while the first finger is down for the game. A separate component
// so that switching the controller off does not stop drags from piling up.
class RotateDragBinding : public engine::Component {
public:
    void Update(float dt) override;
};

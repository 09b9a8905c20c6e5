// Camera follow: returns the camera to its start for every level and, in boss levels, moves it
// down after the highest followed ball, never up and never below a floor above the bucket.
// Also FixMobileDepth, which asks its camera for a depth texture.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
}

class CameraMove : public engine::Component {
public:
    float Damping = 3.0f;                // smoothing speed, per second
    float BossLevelBucketOffset = 4.0f;  // floor height above the bucket in boss levels
    float maxPosY = 0;
    bool isBossLevel = false;
    engine::Node* transformCache = nullptr;
    engine::Vec3 defaultPos{0, 0, 0};
    float posYLimit = 0;
    std::vector<engine::Node*> balls;

    void AddBall(engine::Node* ball);
    void DeleteBall(engine::Node* ball);
    void Reset();
    void PosYLimitUpdate(float bucketPosY);
    void UpdateTargetPosition();

    void Start() override;
    void Update(float dt) override;
    void PhysicsStep(float dt) override;

private:
    void EnsureStarted();
    bool started_ = false;
    std::vector<std::weak_ptr<void>> ballLives_;  // parallel to balls: skips destroyed nodes
};

class FixMobileDepth : public engine::Component {
public:
    void Awake() override;
};

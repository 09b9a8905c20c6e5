// The ball: one pooled physics body falling through the level. Owns its size and skin on every
// take, the speed caps of each physics step, and the divide and bonus-ball animations; it reacts
// to the tagged volumes it meets (multiplicators, maze space, bucket, gates, finish space,
// out-of-play) through the table of pieces (game/level/level_pieces.h).
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/pool/pool.h"

namespace engine {
class MeshRenderer;
class RigidBody;
} // namespace engine
class LevelBase;
class CameraMove;
class Bucket;

enum class BallSize { Small = 0, Medium = 1, Big = 2 };

class Ball : public engine::Component, public engine::Poolable {
public:
    // Multiplicators and divide gates that already acted on this ball. Entries keep the node's
    // life token so a destroyed piece can never be mistaken for a new one at the same address.
    struct IgnoreEntry {
        engine::Node* node = nullptr;
        std::weak_ptr<void> life;
    };
    std::vector<IgnoreEntry> ignorMultiplicators;
    float MaxSpeed = 10.0f;
    engine::MeshRenderer* meshRenderer = nullptr;  // the visible skin
    engine::Node* skinRotator = nullptr;
    engine::RigidBody* rb = nullptr;
    float finalMaxSpeed = 10.0f;
    bool inMaze = false;
    bool filledBefore = false;
    bool inBucket = false;
    LevelBase* level = nullptr;
    BallSize size = BallSize::Medium;
    bool isDivide = false;
    bool isBossLevel = false;
    engine::Node* transformCache = nullptr;
    CameraMove* cameraMove = nullptr;
    bool isFinishSpace = false;
    unsigned takeSerial = 0;  // raised on every take, so watchers can tell a reused ball from a moved one

    static constexpr float kOutOfMazeCap = 40.0f;
    static constexpr float kFinishSpaceThreshold = -40.0f;
    static constexpr float kSinkDivisor = -6.0f;
    static constexpr float kDivideWait = 0.25f;
    static constexpr float kDivideShrink = 0.5f;
    static constexpr float kBuffShrink = 0.5f;
    // Uniform scale of the ball's own node per size.
    static float ScaleOf(BallSize s);

    void SetSize();
    // Chosen by a divide gate: ignore every volume, shrink, then go back to the pool.
    void Divide();
    // Entrance of a bonus ball: doubled skin shrinking back while gravity is off.
    void BallBuffAnimation();

    // The ball reached the bucket at least once since it was taken: it is in the level's filled
    // total, so losing it later must not take it off the level's total as well.
    bool CountedAsFilled() const { return inBucket || filledBefore; }

    bool IsIgnored(const engine::Node* n);
    void AddIgnored(engine::Node* n);

    // What the pieces' reactions do with the ball (game/level/level_pieces.cpp).
    // Copies of this ball at the multiplicator of `volume`, unless that bar has copied it before.
    void Multiply(engine::Node* volume);
    // Back to the pool, leaving the bucket's fill count first when it is inside.
    void ReturnToPool();
    // A ball that leaves play: off the level's total unless it already counts as filled.
    void Lose();
    Bucket* LevelBucket() const;

    void Awake() override;
    void OnTakeFromPool() override;
    void OnReturnToPool() override;
    void PhysicsStep(float dt) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    void CacheParts();
    engine::Node* skin_ = nullptr;  // meshRenderer's node
};

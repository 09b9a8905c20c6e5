// A divide gate: every second ball that reaches it is shrunk away, lowering the level's total;
// the label pulses and a floating text rises for each removal.
#pragma once
#include "engine/core/component.h"
#include "engine/tween/tween.h"

namespace engine {
class MeshRenderer;
class World;
} // namespace engine
class Ball;
class LevelPiece;

class DivideGate : public engine::Component {
public:
    engine::Node* TextScale = nullptr;
    engine::MeshRenderer* VisualMeshRenderer = nullptr;
    int ballsCounter = 0;
    engine::Sequence textSequence;
    int divideEffectTargetCount = 0;
    int divideEffectCurrentCount = 0;

    static constexpr float kPulseScale = 1.25f;
    static constexpr float kPulseHalf = 0.075f;

    // A ball reached the gate for the first time.
    void Divide(Ball* ball);

    void Start() override;
    void Update(float dt) override;
};

// Puts a DivideGate on a built divide-gate piece.
DivideGate* AttachDivideGate(engine::World& world, LevelPiece& piece);

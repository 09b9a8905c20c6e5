// A subtract gate: swallows `Value` balls, counting down on its label, then hides and lets the
// rest fall through; a floating text rises for each swallowed ball.
#pragma once
#include "engine/core/component.h"

namespace engine {
class BoxCollider;
class MeshRenderer;
class WorldText;
class World;
} // namespace engine
class LevelPiece;

class SubGate : public engine::Component {
public:
    int Value = 1;
    engine::WorldText* ValueText = nullptr;
    engine::MeshRenderer* visual = nullptr;
    engine::BoxCollider* collider = nullptr;
    engine::Node* transformCache = nullptr;
    int subEffectTargetCount = 0;
    int subEffectCurrentCount = 0;

    // A ball entered; the ball then leaves play and lowers the level's total itself.
    void Sub();
    bool Closed() const { return closed_; }

    void Start() override;
    void Update(float dt) override;

private:
    void ShowValue();
    bool closed_ = false;
};

// Puts a SubGate on a built subtract-gate piece.
SubGate* AttachSubGate(engine::World& world, LevelPiece& piece);

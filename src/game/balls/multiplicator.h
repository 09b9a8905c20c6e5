// A multiplicator bar: takes the colour of its value, may slide from side to side until the first
// ball touches it, and pulses, vibrates and sounds each time a ball is multiplied. The copies
// themselves are spawned by the ball.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {
class MeshRenderer;
class WorldText;
class World;
class Random;
} // namespace engine
class LevelPiece;

class Multiplicator : public engine::Component {
public:
    int Value = 1;
    engine::WorldText* Text = nullptr;
    engine::MeshRenderer* visualMeshRenderer = nullptr;
    bool isMoveX = false;
    float MoveTime = 1.0f;
    engine::Sequence textSequence;
    engine::Tween moveTweener;
    float startPosX = 0;
    // The slide mirrors the start across this world x; 0 keeps the classic slide about the
    // level's middle, the builder sets the bar's own centre so a bar placed at x = 0 still moves.
    float moveCentreX = 0;

    static constexpr float kPulseScale = 1.25f;
    static constexpr float kPulseHalf = 0.075f;
    // Copies closer than this overlap (the biggest ball is 0.24 across).
    static constexpr float kSpawnSpacing = 0.25f;

    void StopMove();
    void MultiEffect();
    void Move();

    // Offsets from the bar's world position for `count` copies, laid out across the bar's width
    // (further rows alternately below and above it when they do not fit) with a little jitter,
    // so copies never start on top of each other. z stays 0.
    std::vector<engine::Vec3> SpawnOffsets(int count) const;
    // The same layout for a bar `width` wide turned by `rotation`; `jitter` null lays the slots
    // exactly (the level rules measure where copies can land without a world).
    static std::vector<engine::Vec3> SpawnLayout(float width, const engine::Quat& rotation, int count,
                                                 engine::Random* jitter);

    void Start() override;
    void OnDestroy() override;
};

// Puts a Multiplicator on a built multiplicator piece, taking over its template values.
Multiplicator* AttachMultiplicator(engine::World& world, LevelPiece& piece);

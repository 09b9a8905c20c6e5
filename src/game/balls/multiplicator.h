// A multiplicator bar: takes the colour of its value, may slide from side to side until the first
// ball touches it, and pulses, vibrates and sounds each time a ball is multiplied. The copies
// themselves are spawned by the ball.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "game/balls/ball.h"

namespace engine {
class MeshRenderer;
class WorldText;
class World;
class Random;
} // namespace engine
class LevelPiece;
class LevelBase;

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
    // Copies a slot may hold before the next waits (a few overlap as they always did).
    static constexpr int kSlotDepth = 4;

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

    // Takes a copy at the bar's position plus `offset` into slot `slot` of the layout, or, while
    // kSlotDepth copies are still on that slot, queues it for the slot: a flood of balls crossing
    // the bar together would otherwise stack hundreds of copies on the same slots, and that many
    // overlapping balls make Box2D's pair search and time-of-impact pass quadratic (the ball cap
    // scene spent 20-40 ms a frame there). Queued copies count for the level's end.
    void PlaceCopy(size_t slot, const engine::Vec3& offset, const engine::Quat& rotation, engine::Node* parent,
                   const std::vector<Ball::IgnoreEntry>& ignore, LevelBase* level);
    size_t PendingCopies() const { return pending_.size(); }

    void Start() override;
    void OnDestroy() override;
    void PhysicsStep(float dt) override;

private:
    struct Copy {
        engine::Node* ball = nullptr;
        unsigned takeSerial = 0;
    };
    // The last copies taken into a slot, oldest first.
    struct Slot {
        engine::Vec3 spot{0, 0, 0};
        Copy copies[kSlotDepth];
        int count = 0;
    };
    struct Pending {
        size_t slot;
        engine::Vec3 offset;
        engine::Quat rotation;
        engine::Node* parent;
        std::vector<Ball::IgnoreEntry> ignore;
        LevelBase* level;
    };
    bool SlotFree(size_t slot) const;
    void Take(size_t slot, const engine::Vec3& offset, const engine::Quat& rotation, engine::Node* parent,
              const std::vector<Ball::IgnoreEntry>& ignore);
    std::vector<Slot> slots_;
    std::vector<Pending> pending_;
};

// Puts a Multiplicator on a built multiplicator piece, taking over its template values.
Multiplicator* AttachMultiplicator(engine::World& world, LevelPiece& piece);

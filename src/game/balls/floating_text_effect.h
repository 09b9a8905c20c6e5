// The floating text a gate sends up for each ball it takes: its labels fade while it rises, then
// it goes back to its pool. One implementation; DivideEffect and SubEffect only name their pool
// and build their own labels.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/pool/pool.h"

namespace engine {
class WorldText;
} // namespace engine

namespace floating_text {
inline constexpr float kStartHeight = 0.25f;
inline constexpr float kSpreadX = 0.4f;
inline constexpr float kDepth = -0.52f;
// Catch-up rate of a gate's owed effects, per second.
inline constexpr float kCatchUpRate = 4.0f;

// Effects a gate spawns this frame: at least one while any are owed, a big backlog drains by
// frame time x 4 of the gap.
int DueThisFrame(int current, int target, float frameTime);
// Age `timer` by dt, fade `labels`, rise; true once the effect has lived `duration`.
bool Step(engine::Node* node, const std::vector<engine::WorldText*>& labels, float& timer, float dt, float duration,
          float speed, float posX, float posZ);
// Opaque white labels, back at the start height.
void Restart(engine::Node* node, const std::vector<engine::WorldText*>& labels, float posX, float posZ);
// Returns `node` to `pool` when it is one of its clones, else destroys it.
void Release(engine::ObjectPool* pool, engine::Node* node);
} // namespace floating_text

class FloatingTextEffect : public engine::Component, public engine::Poolable {
public:
    std::vector<engine::WorldText*> labels;  // fading together (a text and its glow, or one text)
    float EffectDuration = 0.8f;
    float translateSpeed = 1.0f;
    float timer = 0;
    engine::Node* transformCache = nullptr;
    float posX = 0;
    float posZ = floating_text::kDepth;

    void OnTakeFromPool() override;
    void Start() override;
    void Update(float dt) override;

protected:
    // The game manager's pool this kind of effect is a clone of (null without a game manager).
    virtual engine::ObjectPool* HomePool() const = 0;
};

// The floating text that rises from a divide gate for each ball it removes; pooled by the game
// manager's DivideEffectPool. Also the shared frame step of the gates' floating texts.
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

class DivideEffect : public engine::Component, public engine::Poolable {
public:
    engine::WorldText* Txt1 = nullptr;
    engine::WorldText* Txt2 = nullptr;
    float EffectDuration = 0.8f;
    float translateSpeed = 1.0f;
    float timer = 0;
    engine::Node* transformCache = nullptr;
    float posX = 0;
    float posZ = floating_text::kDepth;

    void OnTakeFromPool() override;
    void Start() override;
    void Update(float dt) override;
};

// The pool template of the divide gate's floating text (for GameManager::DivideEffectPool).
engine::ObjectPool::Template MakeDivideEffectTemplate();

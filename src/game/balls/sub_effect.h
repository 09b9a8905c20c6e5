// The floating text that rises from a subtract gate for each ball it swallows; pooled by the game
// manager's SubEffectPool.
#pragma once
#include "engine/core/component.h"
#include "engine/pool/pool.h"
#include "game/balls/divide_effect.h"

namespace engine {
class WorldText;
} // namespace engine

class SubEffect : public engine::Component, public engine::Poolable {
public:
    engine::WorldText* Txt = nullptr;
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

// The pool template of the subtract gate's floating text (for GameManager::SubEffectPool).
engine::ObjectPool::Template MakeSubEffectTemplate();

// The bucket's collect effect: a flash sprite that stretches up and fades, and a particle burst;
// it returns itself to its pool after its lifetime.
#pragma once
#include "engine/core/component.h"
#include "engine/pool/pool.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
} // namespace engine

class BucketCollectFX : public engine::Component, public engine::Poolable {
public:
    engine::Node* fx1 = nullptr;
    engine::ParticleSystem* fx2 = nullptr;
    engine::SpriteRenderer* fx1SR = nullptr;
    engine::GeneralPool* pool = nullptr;  // where it goes back when done (set by the taker)

    static constexpr float kLifetime = 1.0f;
    static constexpr float kFlashTime = 0.3f;
    static constexpr float kFlashScaleY = 1.5f;
    static constexpr float kFlashRise = 0.75f;

    void OnTakeFromPool() override;
    void OnReturnToPool() override;
};

// The effect object: root "BucketCollectFX" with the flash "Fx1" and the particles "Fx2".
// Whoever takes a clone sets its `pool`.
engine::ObjectPool::Template MakeBucketCollectFXTemplate();

// The bucket: counts the balls inside its fill volume, forwards arrivals to the level, switches
// the overfill volume on while it holds too many, shakes when hit and throttles its collect effect.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/pool/pool.h"
#include "engine/tween/tween.h"

class LevelBase;
namespace engine {
class World;
}

class Bucket : public engine::Component {
public:
    int CurrentFillCount = 0;
    engine::Node* DestroyTrigger = nullptr;  // overfill volume, tag "BucketDestroyTrigger"
    engine::Node* FillTrigger = nullptr;     // carried only
    engine::ObjectPool::Template bucketCollectFX;
    engine::Tween shakeTweener;
    float bucketCollectFxTimer = 0;
    LevelBase* level = nullptr;

    static constexpr int kOverfillLimit = 65;
    static constexpr int kOverfillLimitBoss = 35;
    static constexpr float kCollectFxInterval = 0.15f;
    static constexpr float kCollectFxHeight = 1.2f;
    static constexpr float kShakeTime = 0.025f;
    static constexpr float kShakeStrength = 3.0f;

    void OnFill(bool filledBefore);
    void OnOut();
    void Shake();
    void OverFillCheck();

    // Where the collect effects come from; the bucket makes its own unless given one.
    void SetEffectPool(engine::GeneralPool* pool) { effectPool_ = pool; }
    engine::GeneralPool* EffectPool();

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    std::unique_ptr<engine::GeneralPool> ownPool_;
    engine::GeneralPool* effectPool_ = nullptr;
};

// Puts the Bucket (and its collect effect template) on a level's built bucket nodes.
Bucket* AttachBucket(engine::World& world, engine::Node* bucket, engine::Node* fillTrigger,
                     engine::Node* destroyTrigger);

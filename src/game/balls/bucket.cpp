// Bucket behaviour: the fill count, the overfill switch, the shake and the throttled collect effect.
#include "game/balls/bucket.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/balls/bucket_collect_fx.h"
#include "game/flow/haptic_manager.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"

namespace {
constexpr const char* kCollectFxKey = "BucketCollectFX";
}

engine::GeneralPool* Bucket::EffectPool() {
    if (effectPool_) return effectPool_;
    if (!ownPool_) ownPool_ = std::make_unique<engine::GeneralPool>(GetWorld());
    return ownPool_.get();
}

void Bucket::Start() {
    // The level this bucket was built into; in play that is always the generator's current one,
    // but a level built on its own (checks, tools) must not report to another.
    level = GetNode()->GetComponentInParent<Level>();
    if (!level)
        if (LevelManager* lm = LevelManager::instance(GetWorld())) level = lm->CurrentLevel;
}

void Bucket::OnDestroy() {
    // Idle effects sit under the pool's own root, outside the level: drop them with the bucket.
    if (ownPool_)
        if (engine::ObjectPool* p = ownPool_->Get(kCollectFxKey)) p->DropIdle();
}

void Bucket::Update(float dt) { bucketCollectFxTimer += dt; }

void Bucket::OnFill(bool filledBefore) {
    CurrentFillCount += 1;
    if (!level) Start();  // a fill before the first frame (tests driving the bucket directly)
    if (level) level->OnFillBucket(filledBefore);
    OverFillCheck();
    if (bucketCollectFxTimer > kCollectFxInterval) {
        LevelManager* lm = LevelManager::instance(GetWorld());
        engine::Node* parent = lm ? lm->DynamicObjects : nullptr;
        engine::GeneralPool* pool = EffectPool();
        engine::Node* fx = bucketCollectFX ? pool->Take(kCollectFxKey, bucketCollectFX,
                                                        GetNode()->Position() + engine::Vec3(0, kCollectFxHeight, 0),
                                                        engine::Identity(), parent)
                                           : nullptr;
        if (fx)
            if (auto* c = fx->GetComponent<BucketCollectFX>()) c->pool = pool;
        bucketCollectFxTimer = 0;
    }
}

void Bucket::OnOut() {
    CurrentFillCount -= 1;
    OverFillCheck();
}

void Bucket::OverFillCheck() {
    LevelManager* lm = LevelManager::instance(GetWorld());
    int limit = lm && lm->isBossLevel ? kOverfillLimitBoss : kOverfillLimit;
    if (DestroyTrigger) DestroyTrigger->SetActive(CurrentFillCount > limit);
}

void Bucket::Shake() {
    if (shakeTweener) shakeTweener.Kill();
    engine::Node* self = GetNode();
    std::weak_ptr<void> life = self->Life();
    shakeTweener = engine::tween::ShakeRotation(self, kShakeTime, kShakeStrength, 1, 90, true)
                       .OnComplete([self, life] {
                           if (!life.expired()) engine::tween::Rotate(self, engine::Vec3(0, 0, 0), kShakeTime);
                       });
    if (HapticManager* h = HapticManager::instance(GetWorld())) h->LightImpact();
}

Bucket* AttachBucket(engine::World&, LevelLayout& layout) {
    if (!layout.bucket) {
        engine::Log::Warning("#### Bucket.AttachBucket: the level has no bucket");
        return nullptr;
    }
    auto* b = layout.bucket->AddComponent<Bucket>();
    b->DestroyTrigger = layout.bucketDestroyTrigger;
    b->FillTrigger = layout.fillTrigger;
    b->bucketCollectFX = MakeBucketCollectFXTemplate();
    return b;
}

// Bucket behaviour: the fill count, the overfill switch, the shake and the throttled collect effect.
#include "game/balls/bucket.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/balls/bucket_collect_fx.h"
#include "game/balls/level_base.h"
#include "game/balls/level_piece.h"
#include "game/base/haptic_manager.h"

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
    level = GetNode()->GetComponentInParent<LevelBase>();
    if (!level)
        if (LevelManagerBase* lm = LevelManagerBase::instance(GetWorld())) level = lm->PlayedLevel();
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
        LevelManagerBase* lm = LevelManagerBase::instance(GetWorld());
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
    LevelManagerBase* lm = LevelManagerBase::instance(GetWorld());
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

Bucket* AttachBucket(engine::World&, engine::Node* bucket, engine::Node* fillTrigger, engine::Node* destroyTrigger) {
    if (!bucket) {
        engine::Log::Warning("#### Bucket.AttachBucket: the level has no bucket");
        return nullptr;
    }
    auto* b = bucket->AddComponent<Bucket>();
    b->DestroyTrigger = destroyTrigger;
    b->FillTrigger = fillTrigger;
    b->bucketCollectFX = MakeBucketCollectFXTemplate();
    return b;
}

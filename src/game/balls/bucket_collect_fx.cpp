// The bucket's collect effect and its template.
#include "game/balls/bucket_collect_fx.h"

#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"

// Plays a short flash and particle burst, then hands its node back to the pool. The template at
// the end builds the node tree and wires both parts; each take then restarts them and starts a
// sequence whose completion returns the node. The pool pointer is read only at that completion, so
// Bucket::OnFill can set it after Take; while it is null the node is not returned.
void BucketCollectFX::OnTakeFromPool() {
    if (fx2) fx2->Play();
    fx1SR = fx1 ? fx1->GetComponent<engine::SpriteRenderer>() : nullptr;
    // A reused flash still has the raised, stretched, transparent state its last run ended in, so
    // position, scale and colour are all reset before the tweens start.
    if (fx1) {
        fx1->SetLocalPosition({0, 0, 0});
        fx1->SetLocalScale({1, 0, 1});
    }
    if (fx1SR) fx1SR->color = {1, 1, 1, 1};
    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    // Keeps the sequence at least kLifetime long; the tweens inserted at 0 run alongside this
    // wait, not after it.
    seq.AppendInterval(kLifetime);
    if (fx1) {
        seq.Insert(0, engine::tween::ScaleAxis(fx1, 1, kFlashScaleY, kFlashTime).SetEase(engine::Ease::OutCubic));
        seq.Insert(0, engine::tween::MoveAxis(fx1, 1, kFlashRise, kFlashTime, engine::Space::Local)
                          .SetEase(engine::Ease::OutCubic));
    }
    if (fx1SR) {
        engine::SpriteRenderer* sr = fx1SR;
        // The tween holds a raw sprite pointer, so both lambdas check this token before touching
        // it.
        std::weak_ptr<void> srLife = sr->Life();
        seq.Insert(0, engine::tween::To(GetWorld(), [sr, srLife] { return srLife.expired() ? engine::Color(1, 1, 1, 0) : sr->color; },
                                        [sr, srLife](const engine::Color& c) {
                                            if (!srLife.expired()) sr->color = c;
                                        },
                                        engine::Color(1, 1, 1, 0), kFlashTime)
                          .SetTarget(sr)
                          .SetEase(engine::Ease::InCubic));
    }
    engine::Node* self = GetNode();
    std::weak_ptr<void> life = Life();
    seq.OnComplete([this, self, life] {
        // The token is tested first because reading pool needs this component to be alive.
        if (!life.expired() && pool) pool->Return(self);
    });
    seq.SetTarget(self);
}

void BucketCollectFX::OnReturnToPool() {
    if (fx2) fx2->Stop();
}

engine::ObjectPool::Template MakeBucketCollectFXTemplate() {
    return [](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.CreateNode("BucketCollectFX", parent);
        engine::Node* flash = w.CreateNode("Fx1", root);
        auto* sprite = flash->AddComponent<engine::SpriteRenderer>();
        sprite->shape = engine::SpriteShape::SoftCircle;
        sprite->size = {1.6f, 1.0f};
        sprite->sortOrder = 1;
        engine::Node* sparks = w.CreateNode("Fx2", root);
        auto* ps = sparks->AddComponent<engine::ParticleSystem>();
        ps->duration = 0.2f;
        ps->burstCount = 12;
        ps->lifetime = 0.6f;
        ps->lifetimeJitter = 0.3f;
        ps->startSpeed = 2.5f;
        ps->speedJitter = 0.4f;
        ps->startSize = 0.12f;
        ps->endSize = 0.02f;
        ps->startColor = {1, 0.95f, 0.6f, 1};
        ps->endColor = {1, 1, 1, 0};
        ps->gravity = {0, -4, 0};
        ps->spreadDegrees = 50;
        ps->shape = engine::SpriteShape::Star;
        auto* fx = root->AddComponent<BucketCollectFX>();
        fx->fx1 = flash;
        fx->fx2 = ps;
        return root;
    };
}

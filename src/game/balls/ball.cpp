// The ball's behaviour: take/return steps, the per-step speed caps and the volume reactions.
#include "game/balls/ball.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "game/balls/bucket.h"
#include "game/flow/game_manager.h"
#include "game/level/camera_move.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"

#include "game/balls/divide_gate.h"
#include "game/balls/multiplicator.h"
#include "game/balls/sub_gate.h"

namespace {
bool Is(const engine::Collider& c, const char* tag) { return c.GetNode()->Tag() == tag; }

// A rotation about the z axis alone; rebuilding it from its Euler angles as (0, 0, z) gives it back.
bool TurnsAboutZOnly(const engine::Quat& q) { return q.x == 0.0f && q.y == 0.0f; }

template <typename T>
T* PieceOf(engine::Node* n) {
    if (T* t = n->GetComponent<T>()) return t;
    return n->GetComponentInParent<T>();
}
} // namespace

float Ball::ScaleOf(BallSize s) {
    switch (s) {
        case BallSize::Small: return 0.16f;
        case BallSize::Medium: return 0.2f;
        case BallSize::Big: return 0.24f;
    }
    return 0.2f;
}

void Ball::CacheParts() {
    transformCache = GetNode();
    if (!rb) rb = GetNode()->GetComponent<engine::RigidBody>();
    if (!skinRotator) skinRotator = GetNode()->FindChild("SkinRotator");
    if (!meshRenderer && skinRotator) {
        auto renderers = skinRotator->GetComponentsInChildren<engine::MeshRenderer>(true);
        if (!renderers.empty()) meshRenderer = renderers.front();
    }
    skin_ = meshRenderer ? meshRenderer->GetNode() : nullptr;
    if (!cameraMove)
        if (GameManager* gm = GameManager::instance(GetWorld())) cameraMove = gm->cameraMove;
}

void Ball::Awake() { CacheParts(); }

bool Ball::IsIgnored(const engine::Node* n) {
    // Pieces of a cleared level can never be met again: forget them.
    ignorMultiplicators.erase(std::remove_if(ignorMultiplicators.begin(), ignorMultiplicators.end(),
                                             [](const IgnoreEntry& e) { return e.life.expired(); }),
                              ignorMultiplicators.end());
    for (const IgnoreEntry& e : ignorMultiplicators)
        if (e.node == n) return true;
    return false;
}

void Ball::AddIgnored(engine::Node* n) { ignorMultiplicators.push_back({n, n->Life()}); }

void Ball::OnTakeFromPool() {
    CacheParts();
    ++takeSerial;
    isFinishSpace = false;
    LevelManager* lm = LevelManager::instance(GetWorld());
    level = lm ? lm->CurrentLevel : nullptr;
    if (level && level->BallsIn) GetNode()->SetParent(level->BallsIn, true);
    finalMaxSpeed = MaxSpeed;
    if (rb) {
        rb->SetVelocity({0, 0});
        rb->SetAngularVelocity(0);
    }
    if (meshRenderer) {
        if (MaterialManager* mm = MaterialManager::instance(GetWorld()))
            if (engine::MaterialPtr m = mm->GetBallMaterial()) meshRenderer->SetSharedMaterial(m);
    }
    GameManager* gm = GameManager::instance(GetWorld());
    if (skin_ && gm && gm->CurrentBallSkin) skin_->SetLocalScale(gm->CurrentBallSkin->Scale);
    SetSize();
    filledBefore = false;
    inBucket = false;
    if (level) level->AddTotal();
    isBossLevel = lm && lm->isBossLevel;
    if (isBossLevel && cameraMove) cameraMove->AddBall(transformCache);
}

void Ball::OnReturnToPool() {
    finalMaxSpeed = MaxSpeed;
    if (rb) {
        rb->SetVelocity({0, 0});
        rb->SetAngularVelocity(0);
    }
    isDivide = false;
    // A bonus entrance cut short (level reset) must not leave a weightless ball in the pool.
    if (rb) rb->SetUseGravity(true);
    if (isBossLevel && cameraMove) cameraMove->DeleteBall(transformCache);
}

void Ball::SetSize() {
    size = static_cast<BallSize>(GetWorld().GetRandom().Range(0, 3));
    float s = ScaleOf(size);
    GetNode()->SetLocalScale({s, s, s});
}

void Ball::PhysicsStep(float) {
    if (rb && (!isBossLevel || isFinishSpace)) {
        engine::Vec2 v = rb->Velocity();
        if (!inMaze && !inBucket) v.y = finalMaxSpeed / kSinkDivisor;
        float len = std::sqrt(v.x * v.x + v.y * v.y);
        // A negative cap (fast entry into the finish space) flips v at full length; a ball at
        // rest has no direction to flip.
        if (len > finalMaxSpeed && len > 0) v = v / (len / finalMaxSpeed);
        rb->SetVelocity(v);
    }
    // Bodies and mazes turn about z only, so the rotator is nearly always upright already and
    // the Euler round trip (and the world matrix it needs) would change nothing.
    if (skinRotator && !(transformCache && TurnsAboutZOnly(skinRotator->LocalRotation()) &&
                         TurnsAboutZOnly(transformCache->Rotation()))) {
        float z = skinRotator->Euler().z;
        skinRotator->SetRotation(engine::FromEuler({0, 0, z}));
    }
    if (isBossLevel) {
        engine::Vec3 p = transformCache->Position();
        if (p.z != 0) transformCache->SetPosition({p.x, p.y, 0});
    }
}

Bucket* Ball::LevelBucket() const {
    if (!level || !level->Bucket) return nullptr;
    return level->Bucket->GetComponent<Bucket>();
}

void Ball::ReturnToPool() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm || !gm->BallsPool || !gm->BallsPool->IsTaken(GetNode())) return;
    // A body leaving play reports no exit, so the bucket would count this ball for ever.
    if (inBucket) {
        inBucket = false;
        if (Bucket* b = LevelBucket()) b->OnOut();
    }
    gm->BallsPool->Return(GetNode());
}

void Ball::Lose() {
    bool counted = CountedAsFilled();
    ReturnToPool();
    if (!level) return;
    if (!counted) level->SubtractTotal();
    level->StageCheck();
}

void Ball::Multiply(engine::Node* volume) {
    Multiplicator* m = PieceOf<Multiplicator>(volume);
    if (!m) {
        engine::Log::Warning("#### Ball.OnTriggerEnter: volume \"", volume->Name(), "\" has no Multiplicator");
        return;
    }
    m->StopMove();
    engine::Node* mNode = m->GetNode();
    if (IsIgnored(mNode)) return;
    AddIgnored(mNode);
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->BallsPool) {
        engine::Quat rotation = GetNode()->Rotation();
        // Copies laid out across the bar rather than drawn into a 0.2 x 0.1 box: a dozen
        // overlapping balls pushed apart by Box2D can be thrown through the maze walls.
        std::vector<engine::Vec3> offsets = m->SpawnOffsets(m->Value);
        for (size_t i = 0; i < offsets.size(); ++i) {
            const int pending = level ? level->pendingCopies : 0;
            if (static_cast<int>(gm->BallsPool->TakenCount()) + pending >= kMaxBallsInPlay) {
                if (level && !level->ballCapReported) {
                    level->ballCapReported = true;
                    engine::Log::Warning("balls: ", kMaxBallsInPlay, " balls in play, the most a level holds; no more copies");
                }
                break;
            }
            m->PlaceCopy(i, offsets[i], rotation, GetNode()->Parent(), ignorMultiplicators, level);
        }
    }
    m->MultiEffect();
}

void Ball::OnTriggerEnter(engine::Collider& other) {
    engine::Node* v = other.GetNode();
    // A level being cleared still has its volumes until the frame ends: never follow one.
    if (isDivide || v->DestroyPending()) return;
    if (Is(other, level_tags::kMultiplicator)) Multiply(v);
    if (Is(other, level_tags::kMazeSpace)) {
        GetNode()->SetParent(v, true);
        inMaze = true;
        finalMaxSpeed = MaxSpeed;
    }
    if (Is(other, level_tags::kBucketFill)) {
        if (Bucket* b = LevelBucket()) b->OnFill(filledBefore);
        inBucket = true;
    }
    if (Is(other, level_tags::kBucketDestroy)) {
        // The overfill volume lies over the fill volume, and Box2D may report it first: a ball
        // arriving there is counted as arrived before it goes, so it stays in the filled total.
        if (!inBucket) {
            if (Bucket* b = LevelBucket()) b->OnFill(filledBefore);
            inBucket = true;
        }
        ReturnToPool();
        return;
    }
    if (Is(other, level_tags::kSubGate)) {
        if (SubGate* g = PieceOf<SubGate>(v)) g->Sub();
        Lose();
        return;
    }
    if (Is(other, level_tags::kDivideGate)) {
        if (DivideGate* g = PieceOf<DivideGate>(v)) {
            if (!IsIgnored(g->GetNode())) {
                AddIgnored(g->GetNode());
                g->Divide(this);
            }
        }
    }
    if (Is(other, level_tags::kFinishSpace)) {
        isFinishSpace = true;
        inMaze = false;
        float vy = rb ? rb->Velocity().y : 0.0f;
        finalMaxSpeed = vy > kFinishSpaceThreshold ? kOutOfMazeCap : -std::fabs(vy);
    }
}

void Ball::OnTriggerExit(engine::Collider& other) {
    if (other.GetNode()->DestroyPending()) return;
    if (Is(other, level_tags::kMazeSpace)) {
        if (level && level->BallsOut) GetNode()->SetParent(level->BallsOut, true);
        inMaze = false;
        finalMaxSpeed = kOutOfMazeCap;
    }
    if (Is(other, level_tags::kOutOfPlay)) {
        // Out of play counts as lost, so the level can still end once every ball is gone.
        Lose();
        return;
    }
    if (Is(other, level_tags::kBucketFill)) {
        filledBefore = true;
        inBucket = false;
        if (Bucket* b = LevelBucket()) b->OnOut();
    }
}

void Ball::OnCollisionEnter(const engine::Collision& c) {
    if (c.otherNode && c.otherNode->Tag() == level_tags::kBucketShake)
        if (Bucket* b = LevelBucket()) b->Shake();
}

void Ball::Divide() {
    isDivide = true;
    if (meshRenderer)
        if (MaterialManager* mm = MaterialManager::instance(GetWorld()))
            if (mm->BallDivideMaterial) meshRenderer->SetSharedMaterial(mm->BallDivideMaterial);
    engine::Node* self = GetNode();
    std::weak_ptr<void> life = Life();
    auto back = [this, life] {
        if (!life.expired()) ReturnToPool();
    };
    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    seq.AppendInterval(kDivideWait);
    if (skin_) seq.Append(engine::tween::Scale(skin_, engine::Vec3(0, 0, 0), kDivideShrink));
    seq.AppendCallback(back).SetTarget(self);
}

void Ball::BallBuffAnimation() {
    if (rb) {
        rb->SetUseGravity(false);
        rb->SetVelocity({0, 0});
    }
    if (!skin_) return;
    engine::Vec3 s = skin_->LocalScale();
    skin_->SetLocalScale(s * 2.0f);
    std::weak_ptr<void> life = Life();
    engine::tween::Scale(skin_, s, kBuffShrink).OnComplete([this, life] {
        if (!life.expired() && rb) rb->SetUseGravity(true);
    });
}

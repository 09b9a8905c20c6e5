// Transform sync both ways: nodes push their poses to their bodies before the solve (carried
// bodies get their parent's motion as velocity), bodies write theirs back after it.
#include "engine/physics/physics_world_impl.h"

#include <cmath>

#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {

void PhysicsWorld::SyncGeometry(Collider* c, float dt) {
    Node* n = c->GetNode();
    b2Body* b = c->ownBody_;
    auto stop = [&] {
        if (!c->moving_) return;
        b->SetLinearVelocity({0, 0});
        b->SetAngularVelocity(0);
        c->moving_ = false;
    };
    if (n->WorldVersion() == c->seenVersion_) {
        stop();
        return;
    }
    Vec3 p = n->Position();
    float a = TwistZ(n->Rotation());
    c->seenVersion_ = n->WorldVersion();
    Vec2 s = PlaneScale(n);
    if (s != c->scale_) Reshape(c);
    const float speed = SweepTo(b, {p.x, p.y}, a, c->reach_, 1e-7f, dt);
    if (speed < 0) {
        stop();
        return;
    }
    c->moving_ = true;
    // Volumes push nothing: only solid geometry sweeps over bodies.
    // Only a wall with a moving body near it (a contact, touching or not: their boxes overlap)
    // needs its sweep cut into sub-steps; a maze whose balls are all solved in its own frame
    // sweeps nothing.
    if (!c->IsTrigger() && NearDynamic(b)) maxWallSpeed_ = std::max(maxWallSpeed_, speed);
}

void PhysicsWorld::SyncBody(RigidBody* rb, float dt) {
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
    Node* n = rb->GetNode();
    b2Body* b = rb->body_;
    rb->awakeBefore_ = b->IsAwake();
    Node* parent = n->Parent();
    // A jammed body's time in the world's own solve is up: look at its frame again.
    if (rb->frameHoldOff_ > 0 && --rb->frameHoldOff_ == 0) rb->seenParent_ = nullptr;
    // A new parent may keep the world pose (and the version): look at it first.
    if (parent != rb->seenParent_ && !frames_.empty()) {
        Frame* f = rb->frameHoldOff_ > 0 ? nullptr : FrameOf(parent);
        if (f != rb->frame_) {
            MoveBody(rb, f);
            return;
        }
    }
    if (n->WorldVersion() == rb->seenVersion_) return;
    if (rb->frame_) {
        SyncFrameBody(rb);
        return;
    }
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    // Split the change into what the parent did (carried: swept by velocity) and what was done
    // to the node itself (a jump). A new parent counts as carrying.
    bool own = parent == rb->seenParent_ &&
               (n->LocalPosition() != rb->writtenLocalPos_ || n->LocalRotation() != rb->writtenLocalRot_);
    b2Vec2 bp = b->GetPosition();
    float ba = b->GetAngle();
    b2Vec2 carried(p.x, p.y);
    float carriedA = a;
    if (own) {
        if (parent) {
            Vec3 e = parent->TransformPoint(rb->writtenLocalPos_);
            carried.Set(e.x, e.y);
            carriedA = TwistZ(parent->Rotation() * rb->writtenLocalRot_);
        } else {
            carried = bp;
            carriedA = ba;
        }
    }
    b2Vec2 jump(p.x - carried.x, p.y - carried.y);
    float jumpA = WrapPi(a - carriedA);
    b2Vec2 carry = carried - bp;
    float carryA = WrapPi(carriedA - ba);
    if (Len(carry) > kMaxSweep || std::fabs(carryA) > kMaxSweepAngle) {
        jump += carry;
        jumpA += carryA;
        carry.SetZero();
        carryA = 0;
    }
    if (Len(jump) > 1e-7f || std::fabs(jumpA) > 1e-7f) {
        bp += jump;
        ba += jumpA;
        b->SetTransform(bp, ba);
        b->SetAwake(true);
        rb->awakeBefore_ = true;
    }
    if (Len(carry) > 1e-7f || std::fabs(carryA) > 1e-7f) {
        float inv = 1.0f / dt;
        b2Transform to(bp + carry, b2Rot(ba + carryA));
        b2Vec2 cmTo = b2Mul(to, b->GetLocalCenter());
        b2Vec2 cmFrom = b->GetWorldCenter();
        rb->carryVel_ = {(cmTo.x - cmFrom.x) * inv, (cmTo.y - cmFrom.y) * inv};
        rb->carryAngVel_ = carryA * inv;
        b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        b->SetAngularVelocity(b->GetAngularVelocity() + rb->carryAngVel_);
        b->SetAwake(true);
        rb->awakeBefore_ = true;
    }
    SyncShapeAndSeen(rb, p, q, a);
}

// What both syncs end with: a new scale reshapes the colliders; the pose the body was synced to
// is what the next step compares with.
void PhysicsWorld::SyncShapeAndSeen(RigidBody* rb, const Vec3& p, const Quat& q, float a) {
    Node* n = rb->GetNode();
    Vec2 s = PlaneScale(n);
    if (s != rb->scale_) {
        rb->scale_ = s;
        const auto& comps = n->AllComponents();
        for (size_t i = 0; i < comps.size(); ++i)
            if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) Reshape(c);
        RefreshBodyShapeFigures(rb);
    }
    rb->swing_ = glm::normalize(RotZ(-a) * q);
    rb->z_ = p.z;
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->seenVersion_ = n->WorldVersion();
}

void PhysicsWorld::WriteBack(RigidBody* rb) {
    b2Body* b = rb->body_;
    rb->forced_ = false;
    bool awake = b->IsAwake();
    if (awake && (rb->carryVel_.x != 0 || rb->carryVel_.y != 0 || rb->carryAngVel_ != 0)) {
        // Velocity stays in world space: the parent's motion was lent for this step only.
        b->SetLinearVelocity(b->GetLinearVelocity() - b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        b->SetAngularVelocity(b->GetAngularVelocity() - rb->carryAngVel_);
    }
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
    if (!awake && !rb->awakeBefore_) return;
    Node* n = rb->GetNode();
    const b2Vec2& p = b->GetPosition();
    if (const Frame* f = rb->frame_) {
        // Back from the frame's coordinates (the node follows the frame by its parents anyway).
        Vec2 at = f->origin + Rot({p.x, p.y}, f->twist);
        n->SetPositionAndRotation(Vec3(at.x, at.y, rb->z_), RotZ(b->GetAngle() + f->twist) * rb->swing_);
    } else {
        n->SetPositionAndRotation(Vec3(p.x, p.y, rb->z_), RotZ(b->GetAngle()) * rb->swing_);
    }
    (void)n->WorldMatrix();  // settle the cache so the next change bumps the version
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->seenVersion_ = n->WorldVersion();
}

} // namespace engine

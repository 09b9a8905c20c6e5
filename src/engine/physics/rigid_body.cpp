// RigidBody component: body settings, velocities in world units, entering and leaving play.
#include "engine/physics/rigid_body.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

// Leave is called only while body_ exists, so a component that did not enter play is skipped.
RigidBody::~RigidBody() {
    if (physics_ && body_) physics_->Leave(this);
}

void RigidBody::OnEnable() {
    // Without a PhysicsWorld the component stays out of play, and the setters only store their
    // values.
    physics_ = GetWorld().GetSystem<PhysicsWorld>();
    if (physics_) physics_->Enter(this);
}

void RigidBody::OnDisable() {
    if (physics_ && body_) physics_->Leave(this);
}

void RigidBody::SetType(BodyType type) {
    if (type == type_) return;
    type_ = type;
    if (!body_) return;
    // Box2D drops a body's contacts when its type changes: make that an honest leave and enter.
    Vec2 v = Velocity();
    // Both are read before Leave, while body_ exists, so they come in world axes and degrees per
    // second, the units the pending fields hold.
    float w = AngularVelocity();
    PhysicsWorld* pw = physics_;
    pw->Leave(this);
    pendingVel_ = v;
    pendingAngVel_ = w;
    pw->Enter(this);  // takes the node's colliders back from static geometry
}

void RigidBody::SetUseGravity(bool on) {
    gravity_ = on;
    if (body_) {
        body_->SetGravityScale(on ? 1.0f : 0.0f);
        // Box2D does not apply gravity to a sleeping body, so without waking, one that fell asleep
        // weightless would stay hanging.
        body_->SetAwake(true);
    }
}

// A body in a frame keeps its velocity in the frame's axes: Rot turns it to and from the world's.
Vec2 RigidBody::Velocity() const {
    if (!body_) return pendingVel_;
    b2Vec2 v = body_->GetLinearVelocity();
    if (frame_) return Rot({v.x, v.y}, frame_->LiveTwist());
    // The parent's imposed motion is taken out: a body moving at 5 with a carry of 2 reads 3, and
    // SetVelocity(3) writes 5 back.
    return {v.x - carryVel_.x, v.y - carryVel_.y};
}

void RigidBody::SetVelocity(const Vec2& v) {
    if (!body_) {
        pendingVel_ = v;
        return;
    }
    if (frame_) {
        Vec2 l = Rot(v, -frame_->LiveTwist());
        body_->SetLinearVelocity({l.x, l.y});
        return;
    }
    body_->SetLinearVelocity({v.x + carryVel_.x, v.y + carryVel_.y});
}

float RigidBody::AngularVelocity() const {
    if (!body_) return pendingAngVel_;
    // carryAngVel_ is in radians like Box2D's value, so it is subtracted before the conversion to
    // degrees.
    return (body_->GetAngularVelocity() - carryAngVel_) * kRad2Deg;
}

void RigidBody::SetAngularVelocity(float degreesPerSecond) {
    if (!body_) {
        pendingAngVel_ = degreesPerSecond;
        return;
    }
    body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad + carryAngVel_);
}

void RigidBody::SetDetection(CollisionDetection mode) {
    detection_ = mode;
    // Discrete and Continuous both clear the bullet flag.
    if (body_) body_->SetBullet(mode == CollisionDetection::ContinuousDynamic);
}

void RigidBody::SetLinearDamping(float d) {
    linearDamping_ = d;
    if (body_) body_->SetLinearDamping(d);
}

void RigidBody::SetAngularDamping(float d) {
    angularDamping_ = d;
    if (body_) body_->SetAngularDamping(d);
}

void RigidBody::SetFixedRotation(bool fixed) {
    fixedRotation_ = fixed;
    if (body_) body_->SetFixedRotation(fixed);
}

float RigidBody::Mass() const { return body_ ? body_->GetMass() : 0.0f; }

void RigidBody::AddForce(const Vec2& force) {
    // Out of play a force or impulse is dropped, while a velocity is kept as pending.
    if (!body_) return;
    Vec2 f = frame_ ? Rot(force, -frame_->LiveTwist()) : force;
    body_->ApplyForceToCenter({f.x, f.y}, true);
    // Box2D holds a force until the step, so it is flagged. An impulse changes the velocity at
    // once and needs no flag.
    forced_ = true;
}

void RigidBody::AddImpulse(const Vec2& impulse) {
    if (!body_) return;
    Vec2 i = frame_ ? Rot(impulse, -frame_->LiveTwist()) : impulse;
    body_->ApplyLinearImpulseToCenter({i.x, i.y}, true);
}

bool RigidBody::IsSleeping() const { return body_ && !body_->IsAwake(); }

void RigidBody::WakeUp() {
    if (body_) body_->SetAwake(true);
}

} // namespace engine

// Life of bodies and shapes in the world: colliders and bodies entering and leaving play.
#include "engine/physics/physics_world_impl.h"

#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {

// Box2D objects for colliders and bodies are made here when they enter play and destroyed when
// they leave. A collider puts its fixtures on a body already in play on its node; otherwise it
// gets a kinematic body of its own and a slot in geometry_, plus a copy in the moving frame that
// holds its node. When a body enters or leaves, the colliders beside it switch between these two
// states. silent_ is raised around each DestroyBody call.
void PhysicsWorld::Enter(Collider* c) {
    if (c->ownBody_ || c->attached_) return;
    c->physics_ = this;
    // Each entry takes a new serial, so an event recorded before a collider left and came back
    // fails the Alive check.
    c->serial_ = nextSerial_++;
    Node* n = c->GetNode();
    RigidBody* rb = n->GetComponent<RigidBody>();
    if (rb && rb->InPlay()) {
        c->attached_ = rb;
        BuildFixtures(c, rb->body_);
        RefreshBodyShapeFigures(rb);
        return;
    }
    // Static geometry: a kinematic body of its own, so it can follow its node by velocity.
    Vec3 p = n->Position();
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(p.x, p.y);
    def.angle = TwistZ(n->Rotation());
    c->ownBody_ = world_->CreateBody(&def);
    c->seenVersion_ = n->WorldVersion();
    c->moving_ = false;
    BuildFixtures(c, c->ownBody_);
    c->index_ = geometry_.size();
    geometry_.push_back(c);
    if (Frame* f = FrameOf(n)) AddFrameCopy(c, f);
}

void PhysicsWorld::Leave(Collider* c) {
    if (c->ownBody_) {
        RemoveFrameCopy(c);
        silent_ = true;
        world_->DestroyBody(c->ownBody_);
        silent_ = false;
        c->ownBody_ = nullptr;
        c->fixtures_.clear();
        // The last entry fills the gap and takes over its index: removing slot 1 of 5 moves entry
        // 4 into slot 1. Order is not kept.
        geometry_[c->index_] = geometry_.back();
        geometry_[c->index_]->index_ = c->index_;
        geometry_.pop_back();
    } else if (c->attached_) {
        DestroyFixtures(c);
        RigidBody* rb = c->attached_;
        c->attached_ = nullptr;
        if (rb->body_) {
            rb->body_->ResetMassData();
            RefreshBodyShapeFigures(rb);
        }
    }
    c->fixtures_.clear();
}

void PhysicsWorld::CreateBody(RigidBody* rb, const Vec2& velocity, float angularVelocity) {
    Node* n = rb->GetNode();
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    Vec2 at{p.x, p.y}, v = velocity;
    float angle = a;
    b2World* w = world_.get();
    if (Frame* f = rb->frame_) {
        const float t = f->LiveTwist();
        // World pose to frame coordinates: with the frame at (10, 0) twisted 90 degrees, a body at
        // (10, 2) lands at (2, 0). The velocity is only turned; the frame's own motion is not
        // subtracted.
        at = Rot(at - f->LiveOrigin(), -t);
        v = Rot(v, -t);
        angle = a - t;
        w = f->world.get();
    }
    b2BodyDef def;
    def.type = rb->type_ == BodyType::Dynamic ? b2_dynamicBody : b2_kinematicBody;
    def.position.Set(at.x, at.y);
    def.angle = angle;
    def.linearVelocity.Set(v.x, v.y);
    def.angularVelocity = angularVelocity * kDeg2Rad;
    def.gravityScale = rb->gravity_ ? 1.0f : 0.0f;
    def.bullet = rb->detection_ == CollisionDetection::ContinuousDynamic;
    def.fixedRotation = rb->fixedRotation_;
    def.linearDamping = rb->linearDamping_;
    def.angularDamping = rb->angularDamping_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = w->CreateBody(&def);
    if (const Frame* f = rb->frame_) {
        rb->stillAt_ = at;
        rb->stillTurnMin_ = rb->stillTurnMax_ = f->turned;
    }
    // Box2D holds only the angle about z, so the rest of the rotation is kept here.
    rb->swing_ = glm::normalize(RotZ(-a) * q);
    rb->z_ = p.z;
    rb->scale_ = PlaneScale(n);
    rb->seenVersion_ = n->WorldVersion();
    rb->seenParent_ = n->Parent();
    // SyncFrameBody compares the node with these to tell a move of the node itself from one lent
    // by its frame.
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
}

void PhysicsWorld::Enter(RigidBody* rb) {
    if (rb->body_) return;
    rb->physics_ = this;
    Node* n = rb->GetNode();
    // The search starts at the parent, so a body on a frame's own node is not carried by that
    // frame.
    rb->frame_ = FrameOf(n->Parent());
    CreateBody(rb, rb->pendingVel_, rb->pendingAngVel_);
    rb->index_ = bodies_.size();
    bodies_.push_back(rb);
    // Colliders of this node that entered first as static geometry move onto the body.
    const auto& comps = n->AllComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->ownBody_) {
            // Leave must come first, as Enter ignores a collider that still has ownBody_.
            Leave(c);
            Enter(c);
        }
    RefreshBodyShapeFigures(rb);
}

void PhysicsWorld::Leave(RigidBody* rb) {
    if (!rb->body_) return;
    Node* n = rb->GetNode();
    const auto& comps = n->AllComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) {
            c->fixtures_.clear();  // go with the body
            c->attached_ = nullptr;
        }
    DropHeld(rb);
    rb->frameHoldOff_ = 0;
    silent_ = true;
    // The body may live in a frame's world rather than world_, so it is asked for its own.
    rb->body_->GetWorld()->DestroyBody(rb->body_);
    silent_ = false;
    rb->body_ = nullptr;
    rb->frame_ = nullptr;
    rb->pendingVel_ = {0, 0};
    rb->pendingAngVel_ = 0;
    bodies_[rb->index_] = bodies_.back();
    bodies_[rb->index_]->index_ = rb->index_;
    bodies_.pop_back();
    // Only the body went (the node is still in play): its colliders stay as static geometry.
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && !c->InPlay() && c->ActiveAndEnabled()) Enter(c);
}

void PhysicsWorld::ScanExisting(World& world) {
    scanned_ = true;
    const auto& comps = world.RegisteredComponents();
    // Frames go first so that FrameOf finds them as bodies and colliders enter.
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* f = dynamic_cast<PhysicsFrame*>(comps[i]); f && f->ActiveAndEnabled() && !f->physics_) {
            f->physics_ = this;
            AddFrame(f);
        }
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* rb = dynamic_cast<RigidBody*>(comps[i]); rb && rb->ActiveAndEnabled()) Enter(rb);
    // Bodies are in by now, so a collider beside one attaches at once instead of being built as
    // static geometry and moved.
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i]); c && c->ActiveAndEnabled()) Enter(c);
}

} // namespace engine

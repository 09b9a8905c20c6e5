// Moving frames: a maze's own Box2D world where its walls stand still and the bodies it carries
// move in its coordinates; still copies of its geometry there, and the motion it lends.
#include "engine/physics/physics_world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {


PhysicsFrameSpace::~PhysicsFrameSpace() = default;
Vec2 PhysicsFrameSpace::LiveOrigin() const {
    Vec3 p = node->Position();
    return {p.x, p.y};
}
float PhysicsFrameSpace::LiveTwist() const { return TwistZ(node->Rotation()); }

PhysicsWorld::Frame* PhysicsWorld::FrameOf(const Node* n) const {
    if (frames_.empty()) return nullptr;
    for (; n; n = n->Parent())
        for (const auto& f : frames_)
            if (f->node == n) return f.get();
    return nullptr;
}

void PhysicsWorld::PoseFrame(Frame& f) {
    const float t = f.LiveTwist();
    const Vec2 o = f.LiveOrigin();
    f.lastTwist = f.posed ? f.twist : t;
    f.lastOrigin = f.posed ? f.origin : o;
    if (f.posed) f.turned += WrapPi(t - f.twist);
    f.twist = t;
    f.origin = o;
    f.posed = true;
    f.maxWallSpeed = 0;
}

// What the world's own solve does to a carried body while its parent moves, done here to the
// frame's bodies: damping acts on the motion the frame lends (air drag is the world's, not the
// maze's), and a moving frame wakes what sleeps in it, as moving walls would.
void PhysicsWorld::LendFrameMotion(Frame& f, float dt, int subSteps) {
    const float turn = WrapPi(f.twist - f.lastTwist);
    if (std::fabs(turn) < 1e-6f && glm::length(f.origin - f.lastOrigin) < 1e-7f) return;
    const float inv = 1.0f / dt;
    const float h = dt / static_cast<float>(subSteps);
    for (RigidBody* rb : bodies_) {
        if (rb->frame_ != &f || rb->type_ != BodyType::Dynamic) continue;
        b2Body* b = rb->body_;
        // Box2D damps v by 1 / (1 + h c) each sub-step; lending the carry first and taking it off
        // after damps the carry away too, which is lending x = -((1 + h c)^n - 1) carry (capped).
        if (rb->linearDamping_ > 0) {
            const b2Vec2 c = b->GetWorldCenter();
            const Vec2 at{c.x, c.y};
            const Vec2 was = f.lastOrigin + Rot(at, f.lastTwist);
            const Vec2 now = f.origin + Rot(at, f.twist);
            const Vec2 carry = Rot((now - was) * inv, -f.twist);
            Vec2 x = carry * -(std::pow(1.0f + h * rb->linearDamping_, static_cast<float>(subSteps)) - 1.0f);
            const float most = kMaxFrameDrag * dt;
            const float len = glm::length(x);
            if (len > most) x *= most / len;
            b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(x.x, x.y));
        }
        if (rb->angularDamping_ > 0)
            b->SetAngularVelocity(b->GetAngularVelocity() -
                                  turn * inv * (std::pow(1.0f + h * rb->angularDamping_, static_cast<float>(subSteps)) - 1.0f));
        b->SetAwake(true);
    }
}

// A carried body's velocity stays in world axes: after the step, in the axes of the frame where
// it now stands, it is turned back by the frame's turn.
void PhysicsWorld::TurnFrameVelocities(Frame& f) {
    const float turn = WrapPi(f.twist - f.lastTwist);
    if (std::fabs(turn) < 1e-6f) return;
    for (RigidBody* rb : bodies_) {
        if (rb->frame_ != &f || rb->type_ != BodyType::Dynamic) continue;
        b2Body* b = rb->body_;
        const b2Vec2 v = b->GetLinearVelocity();
        const Vec2 back = Rot({v.x, v.y}, -turn);
        b->SetLinearVelocity({back.x, back.y});
    }
}

float PhysicsWorld::ThinnestWall(const Frame& f) {
    if (f.thinnestWall >= 0) return f.thinnestWall;
    float t = 1e30f;
    for (const Collider* c : f.geometry)
        if (!c->IsTrigger()) t = std::min(t, std::max(c->InnerRadius(), 0.0f));
    f.thinnestWall = t > 1e29f ? 0.0f : t;
    return f.thinnestWall;
}

void PhysicsWorld::AddFrame(PhysicsFrame* pf) {
    for (auto& f : frames_)
        if (f->owner == pf) return;
    auto f = std::make_unique<Frame>();
    f->owner = pf;
    f->node = pf->GetNode();
    f->world = std::make_unique<b2World>(world_->GetGravity());
    f->listener = std::make_unique<Listener>(this);
    f->world->SetContactListener(f->listener.get());
    Frame* raw = f.get();
    frames_.push_back(std::move(f));
    // What is already under the node joins it: geometry gets a still copy (an inner frame's
    // geometry stays with the inner one), carried bodies move over.
    for (size_t i = 0; i < geometry_.size(); ++i) {
        Collider* c = geometry_[i];
        if (FrameOf(c->GetNode()) != raw) continue;
        RemoveFrameCopy(c);
        AddFrameCopy(c, raw);
    }
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (FrameOf(bodies_[i]->GetNode()->Parent()) == raw) MoveBody(bodies_[i], raw);
}

void PhysicsWorld::RemoveFrame(PhysicsFrame* pf) {
    auto it = std::find_if(frames_.begin(), frames_.end(), [pf](const auto& f) { return f->owner == pf; });
    if (it == frames_.end()) return;
    std::unique_ptr<Frame> gone = std::move(*it);
    frames_.erase(it);
    Frame* f = gone.get();
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->frame_ == f) MoveBody(bodies_[i], FrameOf(bodies_[i]->GetNode()->Parent()));
    while (!f->geometry.empty()) RemoveFrameCopy(f->geometry.back());
    for (size_t i = 0; i < geometry_.size(); ++i)
        if (!geometry_[i]->frame_)
            if (Frame* outer = FrameOf(geometry_[i]->GetNode())) AddFrameCopy(geometry_[i], outer);
    f->world->SetContactListener(nullptr);
}

void PhysicsWorld::AddFrameCopy(Collider* c, Frame* f) {
    Node* n = c->GetNode();
    Vec3 p = n->Position();
    const float t = f->LiveTwist();
    Vec2 at = Rot(Vec2{p.x, p.y} - f->LiveOrigin(), -t);
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(at.x, at.y);
    def.angle = TwistZ(n->Rotation()) - t;
    c->frameBody_ = f->world->CreateBody(&def);
    c->frame_ = f;
    c->frameSeenVersion_ = n->WorldVersion();
    c->frameMoving_ = false;
    std::swap(c->fixtures_, c->frameFixtures_);
    BuildFixtures(c, c->frameBody_);
    std::swap(c->fixtures_, c->frameFixtures_);
    c->frameIndex_ = f->geometry.size();
    f->geometry.push_back(c);
    f->thinnestWall = -1;
}

void PhysicsWorld::RemoveFrameCopy(Collider* c) {
    Frame* f = c->frame_;
    if (!f) return;
    silent_ = true;
    f->world->DestroyBody(c->frameBody_);
    silent_ = false;
    c->frameBody_ = nullptr;
    c->frameFixtures_.clear();
    f->geometry[c->frameIndex_] = f->geometry.back();
    f->geometry[c->frameIndex_]->frameIndex_ = c->frameIndex_;
    f->geometry.pop_back();
    f->thinnestWall = -1;
    c->frame_ = nullptr;
}

// Geometry under the frame that moves against it (rare: walls stand still in their maze) moves
// in the frame's world as geometry does in the world's own.
void PhysicsWorld::SyncFrameCopy(Collider* c, float dt) {
    Node* n = c->GetNode();
    b2Body* b = c->frameBody_;
    Frame* f = c->frame_;
    auto stop = [&] {
        if (!c->frameMoving_) return;
        b->SetLinearVelocity({0, 0});
        b->SetAngularVelocity(0);
        c->frameMoving_ = false;
    };
    if (n->WorldVersion() == c->frameSeenVersion_) {
        stop();
        return;
    }
    c->frameSeenVersion_ = n->WorldVersion();
    Vec3 p = n->Position();
    Vec2 at = Rot(Vec2{p.x, p.y} - f->origin, -f->twist);
    // Below 1e-5 it is the rounding of turning there and back, not motion.
    const float speed = SweepTo(b, {at.x, at.y}, TwistZ(n->Rotation()) - f->twist, c->reach_, 1e-5f, dt);
    if (speed < 0) {
        stop();
        return;
    }
    c->frameMoving_ = true;
    if (!c->IsTrigger()) f->maxWallSpeed = std::max(f->maxWallSpeed, speed);
}

// A body in a frame: the frame's motion carries it without a velocity (its coordinates do not
// change); a change made to the node itself, or a new parent in the same frame, is a jump.
void PhysicsWorld::SyncFrameBody(RigidBody* rb) {
    Node* n = rb->GetNode();
    Node* parent = n->Parent();
    b2Body* b = rb->body_;
    const Frame* f = rb->frame_;
    bool own = parent != rb->seenParent_ || n->LocalPosition() != rb->writtenLocalPos_ ||
               n->LocalRotation() != rb->writtenLocalRot_;
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    if (own) {
        Vec2 at = Rot(Vec2{p.x, p.y} - f->origin, -f->twist);
        b2Vec2 d(at.x - b->GetPosition().x, at.y - b->GetPosition().y);
        float da = WrapPi(a - f->twist - b->GetAngle());
        if (Len(d) > 1e-5f || std::fabs(da) > 1e-5f) {
            b->SetTransform({at.x, at.y}, b->GetAngle() + da);
            b->SetAwake(true);
            rb->awakeBefore_ = true;
        }
    }
    SyncShapeAndSeen(rb, p, q, a);
}

} // namespace engine

// The physics system: its settings and figures, and one physics step (sync, sub-stepped
// solves of the world and its frames, write-back, event dispatch).
#include "engine/physics/physics_world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))), listener_(std::make_unique<Listener>(this)) {
    world_->SetContactListener(listener_.get());
    events_.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the system (a world torn down in an unusual order) must not
    // reach back into it.
    for (auto* c : geometry_) {
        c->ownBody_ = nullptr;
        c->fixtures_.clear();
        c->frameBody_ = nullptr;
        c->frameFixtures_.clear();
        c->frame_ = nullptr;
        c->physics_ = nullptr;
    }
    for (auto* rb : bodies_) {
        for (auto& comp : rb->GetNode()->AllComponents())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->attached_ == rb) {
                c->fixtures_.clear();
                c->attached_ = nullptr;
                c->physics_ = nullptr;
            }
        rb->body_ = nullptr;
        rb->frame_ = nullptr;
        rb->held_.clear();
        rb->physics_ = nullptr;
    }
    for (auto& f : frames_) {
        f->owner->physics_ = nullptr;
        f->world->SetContactListener(nullptr);
    }
    world_->SetContactListener(nullptr);
}

Vec2 PhysicsWorld::Gravity() const {
    b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}
void PhysicsWorld::SetGravity(const Vec2& g) { world_->SetGravity({g.x, g.y}); }
void PhysicsWorld::SetIterations(int velocity, int position) {
    velocityIterations_ = std::max(1, velocity);
    positionIterations_ = std::max(1, position);
}
int PhysicsWorld::BodyCount() const { return world_->GetBodyCount(); }
int PhysicsWorld::FrameBodyCount() const {
    int n = 0;
    for (const RigidBody* rb : bodies_) n += rb->frame_ != nullptr;
    return n;
}

bool PhysicsWorld::NeedContinuous(const Frame* frame, float dt, bool withWalls, float wallSpeed) const {
    if (policy_ == ContinuousPolicy::Always || policy_ == ContinuousPolicy::Never)
        return policy_ == ContinuousPolicy::Always;
    // A frame knows all the walls its bodies can meet: the thinnest one's half thickness is
    // margin too (a centre that has not passed a wall's middle is pushed back out on its side).
    // The world's own geometry may hold anything, so there the walls count as lines.
    const float wallInner = frame ? ThinnestWall(*frame) : 0.0f;
    for (const RigidBody* rb : bodies_) {
        if (rb->frame_ != frame) continue;
        if (rb->detection_ == CollisionDetection::Discrete || rb->type_ != BodyType::Dynamic) continue;
        const b2Body* b = rb->body_;
        if (!b->IsAwake()) continue;
        // Against any wall: the body's full velocity (its own and what its parent lends it) plus
        // the fastest moving wall point. Sub-steps already keep the walls' sweep short: then what
        // counts is the body's motion against the parent that carries it, walls and all.
        const b2Vec2 v = b->GetLinearVelocity();
        const float rel = withWalls ? Len(v) + wallSpeed : Len(v - b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        if (rel * dt > kContinuousFraction * (rb->innerRadius_ + wallInner)) return true;
    }
    return false;
}

// ---- the step ------------------------------------------------------------------------------

// Awake bodies of a world about to be sub-stepped, and those of them near a moving wall (a
// contact with it, touching or not): the rest pay the sub-steps without needing them.
void PhysicsWorld::CountSubStepped(const Frame* frame) {
    for (const RigidBody* rb : bodies_) {
        if (rb->frame_ != frame || rb->type_ != BodyType::Dynamic || !rb->body_->IsAwake()) continue;
        ++subSteppedBodies_;
        for (const b2ContactEdge* e = rb->body_->GetContactList(); e; e = e->next) {
            const b2Fixture* other = e->contact->GetFixtureA()->GetBody() == e->other ? e->contact->GetFixtureA()
                                                                                      : e->contact->GetFixtureB();
            const Collider* c = ColliderOf(other);
            if (c && (frame ? c->frameBody_ : c->ownBody_) == e->other && !c->IsTrigger() &&
                (frame ? c->frameMoving_ : c->moving_)) {
                ++subSteppedNearWalls_;
                break;
            }
        }
    }
}

int PhysicsWorld::SubSteps(float wallSpeed, float dt) {
    return std::clamp(static_cast<int>(std::ceil(wallSpeed * dt / kSubStepWallMove)), 1, kMaxSubSteps);
}

int PhysicsWorld::StepWorld(b2World& w, const Frame* frame, float dt, float wallSpeed, bool& continuous) {
    const int subSteps = SubSteps(wallSpeed, dt);
    const float subDt = dt / static_cast<float>(subSteps);
    if (frame && subSteps == 1 && OwnSweeps(*frame)) {
        // Walls still: the fast bodies' own sweeps stand in for Box2D's pass.
        continuous = false;
        w.SetContinuousPhysics(false);
        w.Step(dt, velocityIterations_, positionIterations_);
        CheckSweeps(*frame);
        return 1;
    }
    if (!frame && subSteps > 1 && nearWallsOnly_ && StepNearWallsOnly(w, dt, subSteps, wallSpeed, continuous))
        return subSteps;
    continuous = NeedContinuous(frame, subDt, subSteps == 1, wallSpeed);
    w.SetContinuousPhysics(continuous);
    if (subSteps > 1) CountSubStepped(frame);
    for (int i = 0; i < subSteps; ++i) w.Step(subDt, velocityIterations_, positionIterations_);
    return subSteps;
}

void PhysicsWorld::PhysicsSolve(World& world, float dt) {
    if (!scanned_) ScanExisting(world);
    if (dt <= 0) return;
    stepDt_ = dt;
    maxWallSpeed_ = 0;
    for (auto& f : frames_) {
        PoseFrame(*f);
        // The step is solved where the frame stood when it began, as the world's own solve does
        // with carried bodies: gravity in those axes.
        Vec2 g = Rot(Gravity(), -(f->lastTwist + 0.5f * WrapPi(f->twist - f->lastTwist)));
        f->world->SetGravity({g.x, g.y});
    }
    for (size_t i = 0; i < geometry_.size(); ++i) SyncGeometry(geometry_[i], dt);
    for (auto& f : frames_)
        for (size_t i = 0; i < f->geometry.size(); ++i) SyncFrameCopy(f->geometry[i], dt);
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(bodies_[i], dt);
    bool continuous = false;
    lastSubSteps_ = StepWorld(*world_, nullptr, dt, maxWallSpeed_, continuous);
    for (auto& f : frames_) {
        TurnFrameVelocities(*f);
        LendFrameMotion(*f, dt, SubSteps(f->maxWallSpeed, dt));
        bool c = false;
        StepWorld(*f->world, f.get(), dt, f->maxWallSpeed, c);
        continuous = continuous || c;
    }
    lastContinuous_ = continuous;
    continuousSteps_ += lastContinuous_ ? 1 : 0;
    ++steps_;
    for (size_t i = 0; i < bodies_.size(); ++i) WriteBack(bodies_[i]);
    if (!frames_.empty()) WatchJams();
    for (size_t i = 0; i < holders_.size();) {
        RigidBody* rb = holders_[i];
        if (rb->moved_) SettleHeld(rb);
        if (i < holders_.size() && holders_[i] == rb) ++i;  // settled bodies leave the list
    }
    Dispatch();
}

} // namespace engine

// Sub-steps only where walls move: when the world's own solve is cut into sub-steps for a fast
// wall, what is near it (every body reached from a moving wall through contacts, touching or not,
// and the walls those touch) is sub-stepped, and everything else is stepped once, as it would be
// with no fast wall at all. Box2D has no per-body step: each part sleeps while the other is
// solved (its velocity kept aside, as sleeping clears it). At 720 degrees a second this spared
// about 680 resting balls four sub-steps each in the boss level, for 5 balls near the maze.
#include "engine/physics/physics_world_impl.h"

#include "engine/physics/rigid_body.h"

namespace engine {

// Where a Box2D body's mark lives: on its RigidBody, or on the collider a geometry body is of.
uint32_t* PhysicsWorld::NearMark(b2Body* b) const {
    if (auto* rb = reinterpret_cast<RigidBody*>(b->GetUserData().pointer)) return &rb->nearMark_;
    const b2Fixture* f = b->GetFixtureList();
    return f ? &ColliderOf(f)->nearMark_ : nullptr;
}

void PhysicsWorld::Park(b2Body* b) {
    const b2Vec2 v = b->GetLinearVelocity();
    parked_.push_back({b, v.x, v.y, b->GetAngularVelocity()});
    b->SetAwake(false);
}

void PhysicsWorld::Unpark() {
    for (const Parked& p : parked_) {
        p.body->SetAwake(true);
        p.body->SetLinearVelocity({p.vx, p.vy});
        p.body->SetAngularVelocity(p.w);
    }
    parked_.clear();
}

bool PhysicsWorld::StepNearWallsOnly(b2World& w, float dt, int subSteps, float wallSpeed, bool& continuous) {
    // What is near: reached from the moving walls through any contact (volumes aside). Two parts
    // that share no contact cannot meet in this step, and Box2D's islands (which run through
    // walls) never join them: each part can sleep while the other is solved.
    ++nearMark_;
    nearStack_.clear();
    near_.clear();
    for (Collider* c : geometry_)
        if (c->moving_ && !c->IsTrigger() && NearDynamic(c->ownBody_)) {
            c->nearMark_ = nearMark_;
            nearStack_.push_back(c->ownBody_);
        }
    while (!nearStack_.empty()) {
        b2Body* b = nearStack_.back();
        nearStack_.pop_back();
        near_.push_back(b);
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
            if (e->contact->GetFixtureA()->IsSensor() || e->contact->GetFixtureB()->IsSensor()) continue;
            uint32_t* mark = NearMark(e->other);
            if (!mark || *mark == nearMark_) continue;
            *mark = nearMark_;
            nearStack_.push_back(e->other);
        }
    }
    bool far = false;
    for (const RigidBody* rb : bodies_) {
        if (rb->frame_) continue;
        if (rb->forced_) return false;  // a sleeping body loses its force: the plain sub-steps
        far = far || (rb->type_ == BodyType::Dynamic && rb->nearMark_ != nearMark_ && rb->body_->IsAwake());
    }
    if (!far) return false;

    // The far part, once: what is near sleeps.
    for (b2Body* b : near_)
        if (b->IsAwake()) Park(b);
    bool farContinuous = NeedContinuous(nullptr, dt, true, 0.0f);
    w.SetContinuousPhysics(farContinuous);
    w.Step(dt, velocityIterations_, positionIterations_);
    Unpark();

    // The near part in sub-steps: everything else sleeps but the volumes (they solve nothing and
    // report what passes them).
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
        if (!b->IsAwake()) continue;
        const uint32_t* mark = NearMark(b);
        if (mark && *mark == nearMark_) continue;
        const b2Fixture* f = b->GetFixtureList();
        if (b->GetType() != b2_dynamicBody && f && f->IsSensor()) continue;
        Park(b);
    }
    CountSubStepped(nullptr);
    const float subDt = dt / static_cast<float>(subSteps);
    const bool nearContinuous = NeedContinuous(nullptr, subDt, false, wallSpeed);
    w.SetContinuousPhysics(nearContinuous);
    for (int i = 0; i < subSteps; ++i) w.Step(subDt, velocityIterations_, positionIterations_);
    Unpark();
    continuous = farContinuous || nearContinuous;
    return true;
}

}  // namespace engine

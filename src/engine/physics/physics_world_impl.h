// What the physics files share: tuning constants, small geometry helpers and the PhysicsWorld
// contact listener. Private to src/engine/physics: include it from this folder's .cpp files only.
#pragma once
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace engine::physics_detail {

inline constexpr float kPi = 3.14159265358979f;
// Motion beyond these in one step is a jump, not a sweep (Box2D clamps a step at 2 units and
// 90 degrees; a parent turned that far in one step teleports what it carries).
inline constexpr float kMaxSweep = 1.5f;
inline constexpr float kMaxSweepAngle = 0.45f * kPi;
// A continuous body that moves more than this fraction of its inner radius against a wall in one
// step asks for the time-of-impact pass.
inline constexpr float kContinuousFraction = 0.5f;
// Fast-moving walls (a maze spun by a quick finger) are stepped in sub-steps that move no wall
// point more than this; the time-of-impact pass then need not cover the walls' sweep (it cost
// 10-50 ms a step at 720-1440 degrees/s, with three times the contacts of a maze at rest).
inline constexpr float kSubStepWallMove = 0.15f;
inline constexpr int kMaxSubSteps = 8;
// The world's air drag on the motion a frame lends its bodies is at most one g: a maze spun fast
// shelters its balls (uncapped, 720 degrees/s whipped them into the walls at 5 g, which took the
// time-of-impact pass every step to hold). At the turns of normal play it is below the cap.
inline constexpr float kMaxFrameDrag = 9.81f;
// A body in a frame that has not moved (this far) while the frame turned through more than this
// range is jammed: squeezed into a crevice between two walls, where perfectly still walls and
// static friction hold it for ever. The world's own solve, whose walls sweep, frees such a body,
// so it is handed there for a while. No pocket that opens holds a free ball through 200 degrees
// of gravity; a ball held by two walls or more and no other body is what this looks for.
inline constexpr float kJamMove = 0.02f;
inline constexpr float kJamTurn = 200.0f * kPi / 180.0f;
inline constexpr int kJamHoldOffSteps = 50;

inline float WrapPi(float a) {
    a = std::remainder(a, 2.0f * kPi);
    return a <= -kPi ? a + 2.0f * kPi : a;
}
// Angle of the rotation about world z (its twist), radians.
inline float TwistZ(const Quat& q) { return 2.0f * std::atan2(q.z, q.w); }
inline Quat RotZ(float rad) { return Quat(std::cos(0.5f * rad), 0, 0, std::sin(0.5f * rad)); }
inline Vec2 PlaneScale(const Node* n) {
    Vec3 s = n->LossyScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}
inline float Len(const b2Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline bool NearDynamic(const b2Body* b) {
    for (const b2ContactEdge* e = b->GetContactList(); e; e = e->next)
        if (e->other->GetType() == b2_dynamicBody && !e->contact->GetFixtureA()->IsSensor() &&
            !e->contact->GetFixtureB()->IsSensor())
            return true;
    return false;
}
inline Vec2 Rot(const Vec2& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
inline Collider* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Near-duplicate points make Box2D's chains and polygons degenerate.
inline void AddPoint(std::vector<b2Vec2>& out, const b2Vec2& p) {
    if (!out.empty() && b2DistanceSquared(out.back(), p) < 4 * b2_linearSlop * b2_linearSlop) return;
    out.push_back(p);
}

// Moves a geometry body towards a pose: nothing below `still`, a jump beyond what one step can
// sweep, else the velocity that reaches the pose at the end of the step (so what it pushes feels
// the motion). Returns the speed of its fastest point when it sweeps, -1 when it does not.
inline float SweepTo(b2Body* b, const b2Vec2& at, float angle, float reach, float still, float dt) {
    const b2Vec2 d = at - b->GetPosition();
    const float da = WrapPi(angle - b->GetAngle());
    const float dist = Len(d);
    if (dist < still && std::fabs(da) < still) return -1;
    if (dist > kMaxSweep || std::fabs(da) > kMaxSweepAngle) {
        b->SetTransform(at, b->GetAngle() + da);
        b->SetAwake(true);
        return -1;
    }
    const float inv = 1.0f / dt;
    b->SetLinearVelocity({d.x * inv, d.y * inv});
    b->SetAngularVelocity(da * inv);
    return (dist + std::fabs(da) * reach) * inv;
}

} // namespace engine::physics_detail

namespace engine {

// The physics files use the helpers unqualified.
using namespace physics_detail;

class PhysicsWorld::Listener : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld* w) : w_(w) {}

    // Colliders made of several Box2D children (edge chains) count their touches per other
    // collider, so one collider pair gives one enter and one leave.
    using Touch = ColliderTouch;

    void BeginContact(b2Contact* contact) override {
        Collider* a = ColliderOf(contact->GetFixtureA());
        Collider* b = ColliderOf(contact->GetFixtureB());
        bool sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        if (Counted(a, b) && ++Find(a, b)->count > 1) return;
        // Found again after its body moved between worlds: the game saw this touch already.
        if (w_->SwallowHeld(a, b)) return;
        w_->events_.push_back({sensor ? Event::TriggerEnter : Event::CollisionEnter, a, b, a->serial_, b->serial_});
    }

    void EndContact(b2Contact* contact) override {
        Collider* a = ColliderOf(contact->GetFixtureA());
        Collider* b = ColliderOf(contact->GetFixtureB());
        bool sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        if (Counted(a, b)) {
            Touch* t = Find(a, b);
            if (--t->count > 0) return;
            Release(a, b, t);
        }
        if (w_->silent_ || !sensor) return;
        w_->events_.push_back({Event::TriggerExit, a, b, a->serial_, b->serial_});
    }

private:
    static bool Counted(const Collider* a, const Collider* b) {
        return a->Shape() == ColliderShape::EdgeChain || b->Shape() == ColliderShape::EdgeChain;
    }
    // The touch list lives on the side that is not the chain (a ball touches few chains at once).
    static std::vector<Touch>& ListOf(Collider* a, Collider* b, const Collider*& other);
    Touch* Find(Collider* a, Collider* b) {
        const Collider* other = nullptr;
        auto& list = ListOf(a, b, other);
        for (auto& t : list)
            if (t.other == other && t.serial == other->serial_) return &t;
        list.push_back({other, other->serial_, 0});
        return &list.back();
    }
    void Release(Collider* a, Collider* b, Touch* t) {
        const Collider* other = nullptr;
        auto& list = ListOf(a, b, other);
        *t = list.back();
        list.pop_back();
    }

    PhysicsWorld* w_;
};

} // namespace engine

// A frame's own swept check for fast bodies (ContinuousPolicy::SweepFastBodies): where the
// frame's walls stand still, only the few bodies that moved far enough in a step to pass a wall
// are swept back against the walls near their path. Box2D's time-of-impact pass, switched per
// world, scans all contacts once per impact it solves (3 ms a step with 400 balls sloshing in a
// rocked maze, most of them impacts far too slow to pass a wall).
#include "engine/physics/physics_world_impl.h"

#include <box2d/b2_time_of_impact.h>

#include <algorithm>

#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

// Solid fixtures of still bodies (the frame's walls) whose boxes overlap a query box.
class WallQuery : public b2QueryCallback {
public:
    explicit WallQuery(std::vector<b2Fixture*>& out) : out_(out) {}
    bool ReportFixture(b2Fixture* f) override {
        if (f->IsSensor() || f->GetBody()->GetType() == b2_dynamicBody) return true;
        // A chain reports once per piece: keep the fixture once, its pieces are tried one by one.
        if (std::find(out_.begin(), out_.end(), f) == out_.end()) out_.push_back(f);
        return true;
    }

private:
    std::vector<b2Fixture*>& out_;
};

b2Sweep StillSweep(const b2Body* b) {
    b2Sweep s;
    s.localCenter = b->GetLocalCenter();
    s.c0 = s.c = b->GetWorldCenter();
    s.a0 = s.a = b->GetAngle();
    s.alpha0 = 0;
    return s;
}

// Fraction of the sweep where `mine` first comes within Box2D's contact target of the wall
// piece; 1: not on this path. A body that starts the step already pressed into the wall (a pile
// pushes it there) touches at once: then only its centre reaching the wall stops it, so a body
// sliding along a wall keeps sliding, and one driven through it stops on its own side.
float FirstTouch(const b2Fixture* mine, int32 mineChild, const b2Sweep& sweep, const b2Vec2& centre,
                 const b2Fixture* wall, int32 wallChild, const b2Sweep& wallSweep) {
    b2TOIInput in;
    in.proxyA.Set(mine->GetShape(), mineChild);
    in.proxyB.Set(wall->GetShape(), wallChild);
    in.sweepA = sweep;
    in.sweepB = wallSweep;
    in.tMax = 1.0f;
    b2TOIOutput out;
    b2TimeOfImpact(&out, &in);
    if (out.state == b2TOIOutput::e_touching && out.t > 0) return out.t;
    if (out.state != b2TOIOutput::e_touching && out.state != b2TOIOutput::e_overlapped) return 1.0f;
    in.proxyA.Set(&centre, 1, 4.0f * b2_linearSlop);
    b2TimeOfImpact(&out, &in);
    return out.state == b2TOIOutput::e_touching && out.t > 0 ? out.t : 1.0f;
}

b2AABB BoxOf(const b2Fixture* f, int32 child, const b2Transform& xf) {
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, xf, child);
    return box;
}

// Whether a centre of the body's solid shapes (a circle's, else the body's) lies inside a
// still wall of this world.
bool CentreInWall(b2World& w, const b2Body* b) {
    class PointQuery : public b2QueryCallback {
    public:
        explicit PointQuery(const b2Vec2& p) : p_(p) {}
        bool ReportFixture(b2Fixture* f) override {
            if (f->IsSensor() || f->GetBody()->GetType() == b2_dynamicBody || !f->TestPoint(p_)) return true;
            inside = true;
            return false;
        }
        bool inside = false;

    private:
        b2Vec2 p_;
    };
    for (const b2Fixture* m = b->GetFixtureList(); m; m = m->GetNext()) {
        if (m->IsSensor()) continue;
        const b2Shape* shape = m->GetShape();
        const b2Vec2 c = shape->GetType() == b2Shape::e_circle
                             ? b2Mul(b->GetTransform(), static_cast<const b2CircleShape*>(shape)->m_p)
                             : b->GetWorldCenter();
        PointQuery query(c);
        b2AABB box;
        box.lowerBound = c;
        box.upperBound = c;
        w.QueryAABB(&query, box);
        if (query.inside) return true;
    }
    return false;
}

}  // namespace

bool PhysicsWorld::OwnSweeps(const Frame& f) {
    if (policy_ != ContinuousPolicy::SweepFastBodies || f.maxWallSpeed > 0) return false;
    sweeps_.clear();
    for (RigidBody* rb : bodies_) {
        if (rb->frame_ != &f) continue;
        const b2Body* b = rb->body_;
        if (rb->type_ != BodyType::Dynamic) {
            // A kinematic body moving in the frame is a moving wall: Box2D's pass sweeps both.
            if (b->GetLinearVelocity().LengthSquared() > 0 || b->GetAngularVelocity() != 0) return false;
            continue;
        }
        if (rb->detection_ == CollisionDetection::Discrete || !b->IsAwake()) continue;
        // Sweeps against other bodies are Box2D's alone.
        if (rb->detection_ == CollisionDetection::ContinuousDynamic) return false;
        const b2Vec2 c = b->GetWorldCenter();
        sweeps_.push_back({rb, c.x, c.y, b->GetAngle()});
    }
    return true;
}

void PhysicsWorld::CheckSweeps(const Frame& f) {
    const float wallInner = ThinnestWall(f);
    b2World& w = *f.world;
    for (const SweepStart& s : sweeps_) {
        RigidBody* rb = s.rb;
        b2Body* b = rb->body_;
        const b2Vec2 c0(s.x, s.y);
        const b2Vec2 c1 = b->GetWorldCenter();
        // The pass's switch: a centre that has not passed a wall's middle is pushed back out on
        // its own side by the next solve. Only a thick wall leaves room for more than the body's
        // radius there, and Box2D has no contact until shapes overlap: a body that starts a hair
        // off such a wall and moves further than its radius can end with its centre inside it
        // (seen as a ball through the wall), so that one is swept too.
        const float move = Len(c1 - c0);
        if (move <= std::min(rb->innerRadius_, kContinuousFraction * (rb->innerRadius_ + wallInner))) continue;
        if (move <= kContinuousFraction * (rb->innerRadius_ + wallInner) && !CentreInWall(w, b)) continue;
        ++sweptBodies_;
        b2Sweep sweep;
        sweep.localCenter = b->GetLocalCenter();
        sweep.c0 = c0;
        sweep.c = c1;
        sweep.a0 = s.angle;
        sweep.a = b->GetAngle();
        sweep.alpha0 = 0;
        b2Transform x0;
        sweep.GetTransform(&x0, 0.0f);
        const b2Transform& x1 = b->GetTransform();
        bool first = true;
        b2AABB path;
        for (const b2Fixture* m = b->GetFixtureList(); m; m = m->GetNext()) {
            if (m->IsSensor()) continue;
            for (int32 i = 0; i < m->GetShape()->GetChildCount(); ++i) {
                b2AABB a = BoxOf(m, i, x0);
                a.Combine(BoxOf(m, i, x1));
                if (first) path = a;
                else path.Combine(a);
                first = false;
            }
        }
        if (first) continue;
        sweepWalls_.clear();
        WallQuery query(sweepWalls_);
        w.QueryAABB(&query, path);
        float t = 1.0f;
        for (const b2Fixture* m = b->GetFixtureList(); m; m = m->GetNext()) {
            if (m->IsSensor()) continue;
            const b2Shape* shape = m->GetShape();
            const b2Vec2 centre = shape->GetType() == b2Shape::e_circle ? static_cast<const b2CircleShape*>(shape)->m_p
                                                                        : sweep.localCenter;
            for (int32 i = 0; i < shape->GetChildCount(); ++i)
                for (const b2Fixture* wall : sweepWalls_) {
                    const b2Sweep still = StillSweep(wall->GetBody());
                    const b2Transform& wx = wall->GetBody()->GetTransform();
                    for (int32 k = 0; k < wall->GetShape()->GetChildCount(); ++k) {
                        if (!b2TestOverlap(path, BoxOf(wall, k, wx))) continue;
                        t = std::min(t, FirstTouch(m, i, sweep, centre, wall, k, still));
                    }
                }
        }
        if (t >= 1.0f) continue;
        // Stopped where it meets the wall; the next solve meets the contact and takes the
        // motion into the wall off as it does for any touching body.
        ++sweepCatches_;
        b2Transform at;
        sweep.GetTransform(&at, t);
        b->SetTransform(at.p, sweep.a0 + t * (sweep.a - sweep.a0));
    }
}

}  // namespace engine

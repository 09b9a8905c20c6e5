// Point and ray queries over the world and the bodies solved in its frames.
#include "engine/physics/physics_world_impl.h"

namespace engine {

// Asks the world first, then each frame's own world until one answers. The result is the first
// fixture reported that contains the point, not the nearest or topmost, and null when nothing
// does.
Collider* PhysicsWorld::OverlapPoint(const Vec2& p, bool includeTriggers) const {
    struct Query : b2QueryCallback {
        b2Vec2 p;
        bool triggers;
        Collider* found = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            // The box query only yields candidates whose boxes overlap, so the exact shape test
            // decides; returning false ends the query at the first match.
            if ((!f->IsSensor() || triggers) && f->TestPoint(p)) {
                found = ColliderOf(f);
                return false;
            }
            return true;
        }
    } q;
    q.p.Set(p.x, p.y);
    q.triggers = includeTriggers;
    b2AABB box;
    box.lowerBound.Set(p.x - 1e-4f, p.y - 1e-4f);
    box.upperBound.Set(p.x + 1e-4f, p.y + 1e-4f);
    world_->QueryAABB(&q, box);
    // Bodies solved in a frame (the frame's geometry answered above, from its copy here).
    for (const auto& f : frames_) {
        if (q.found) break;
        // Undo the frame's pose, shift first and then turn: with origin (2, 0) and a quarter turn,
        // world point (2, 3) becomes (3, 0) in the frame.
        Vec2 l = Rot(p - f->LiveOrigin(), -f->LiveTwist());
        struct Bodies : Query {
            bool ReportFixture(b2Fixture* x) override {
                return x->GetBody()->GetType() == b2_staticBody || x->GetBody()->GetType() == b2_kinematicBody
                           ? true
                           : Query::ReportFixture(x);
            }
        } fq;
        fq.p.Set(l.x, l.y);
        fq.triggers = includeTriggers;
        box.lowerBound.Set(l.x - 1e-4f, l.y - 1e-4f);
        box.upperBound.Set(l.x + 1e-4f, l.y + 1e-4f);
        f->world->QueryAABB(&fq, box);
        q.found = fq.found;
    }
    return q.found;
}

// Casts through the world and then every frame, keeping the closest hit; `hit` is written only on
// success.
bool PhysicsWorld::Raycast(const Vec2& from, const Vec2& to, RaycastHit& hit, bool includeTriggers) const {
    struct Ray : b2RayCastCallback {
        bool triggers;
        RaycastHit best;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            // -1 makes Box2D skip this fixture and carry on with the ray unclipped.
            if (f->IsSensor() && !triggers) return -1.0f;
            best = {ColliderOf(f), {point.x, point.y}, {normal.x, normal.y}, fraction};
            return fraction;  // clip to the closest so far
        }
    } r;
    r.triggers = includeTriggers;
    // Box2D requires a ray of non-zero length.
    if (from == to) return false;
    world_->RayCast(&r, {from.x, from.y}, {to.x, to.y});
    for (const auto& f : frames_) {
        // Only the frame's bodies: its geometry answered in the world's own copy.
        struct Bodies : Ray {
            float ReportFixture(b2Fixture* x, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
                if (x->GetBody()->GetType() != b2_dynamicBody) return -1.0f;
                return Ray::ReportFixture(x, point, normal, fraction);
            }
        } fr;
        fr.triggers = includeTriggers;
        const Vec2 o = f->LiveOrigin();
        const float t = f->LiveTwist();
        Vec2 a = Rot(from - o, -t), b = Rot(to - o, -t);
        f->world->RayCast(&fr, {a.x, a.y}, {b.x, b.y});
        // Fractions compare directly, since shifting and turning the ray keeps its length: 0.3 in
        // a frame beats 0.5 in the world. A tie keeps the earlier hit.
        if (fr.best.collider && (!r.best.collider || fr.best.fraction < r.best.fraction)) {
            r.best = fr.best;
            r.best.point = o + Rot(fr.best.point, t);
            // A normal is a direction, so it is turned but not shifted by the origin.
            r.best.normal = Rot(fr.best.normal, t);
        }
    }
    if (!r.best.collider) return false;
    hit = r.best;
    return true;
}

} // namespace engine

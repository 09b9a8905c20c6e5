// Box2D fixtures for a collider's shape: building, reshaping and removing them.
#include "engine/physics/physics_world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/rigid_body.h"

namespace engine {

// Collider shapes become Box2D fixtures here, scaled by their node, and are later reshaped or
// removed. BuildFixtures appends to fixtures_ on the body it is given, so callers empty that list
// or set it aside first. It asks PhysicsCanBuildPolygon about polygon corners, and a refused shape
// is logged and gets no fixture. Reshape updates the collider's main fixtures, then rebuilds its
// frame copy if there is one. silent_ is raised around each removal.
bool PhysicsCanBuildPolygon(const std::vector<Vec2>& points, const char** why) {
    auto fail = [why](const char* w) {
        if (why) *why = w;
        return false;
    };
    // Counted before merging, so nine corners are refused even if two coincide. BuildFixtures
    // merges and cuts its list to the limit beforehand.
    if (points.size() > b2_maxPolygonVertices) return fail("more than 8 corners");
    // Corners closer than this count as one, as AddPoint merges them before the engine sees them.
    const float tol = 2 * b2_linearSlop;
    std::vector<Vec2> ps;
    for (const Vec2& p : points) {
        // This comes before the distance test, where a NaN would make >= false and the corner
        // would pass for a duplicate.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail("a corner is not a finite number");
        bool unique = true;
        for (const Vec2& q : ps) unique = unique && glm::length(p - q) >= tol;
        if (unique) ps.push_back(p);
    }
    if (ps.size() < 3) return fail("fewer than 3 distinct corners");
    // The convex hull (monotone chain, collinear points dropped).
    std::sort(ps.begin(), ps.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn left, zero when they lie on one line.
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(2 * ps.size());
    size_t k = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    // The way back starts at the last point but one, since the last is already on the hull; t
    // keeps it from popping the lower chain.
    for (size_t i = ps.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    // The start point was pushed twice: a unit square ends with k = 5 and keeps 4 corners. Points
    // on one line keep 2 and are refused.
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3) return fail("its corners lie on one line");
    float area = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        if (glm::length(b - a) < tol) return fail("an edge shorter than the physics tolerance (0.01)");
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    // Catches slivers that pass the edge test: (0, 0), (1, 0), (0.5, 0.0001) has area 0.00005,
    // below 0.0001.
    if (area < tol * tol) return fail("no area to speak of");
    return true;
}

void PhysicsWorld::BuildFixtures(Collider* c, b2Body* body) {
    Node* n = c->GetNode();
    Vec2 s = PlaneScale(n);
    c->scale_ = s;
    b2FixtureDef fd;
    fd.friction = c->friction_;
    fd.restitution = c->restitution_;
    fd.density = c->density_;
    fd.isSensor = c->trigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    const b2Vec2 off(c->offset_.x * s.x, c->offset_.y * s.y);
    auto local = [&](const Vec2& p) { return b2Vec2(p.x * s.x + off.x, p.y * s.y + off.y); };
    // Farthest distance of the shape from the body's origin, not from its own centre;
    // SyncFrameCopy hands it to SweepTo. It stays 0 if no shape is built.
    float reach = 0;
    auto grow = [&](const b2Vec2& p) { reach = std::max(reach, Len(p)); };

    switch (c->shape_) {
    case ColliderShape::Circle: {
        b2CircleShape sh;
        // A circle can't stretch, so the larger scale wins: radius 0.5 at scale (2, 3) becomes
        // 1.5. The floor keeps a zero radius from reaching Box2D.
        sh.m_radius = std::max(c->radius_ * std::max(s.x, s.y), b2_linearSlop);
        sh.m_p = off;
        fd.shape = &sh;
        c->fixtures_.push_back(body->CreateFixture(&fd));
        reach = Len(off) + sh.m_radius;
        break;
    }
    case ColliderShape::Box: {
        b2PolygonShape sh;
        float hx = std::max(0.5f * c->size_.x * s.x, b2_linearSlop);
        float hy = std::max(0.5f * c->size_.y * s.y, b2_linearSlop);
        // The angle is applied after scaling, so an unevenly scaled box stays a rectangle.
        sh.SetAsBox(hx, hy, off, c->angle_ * kDeg2Rad);
        fd.shape = &sh;
        c->fixtures_.push_back(body->CreateFixture(&fd));
        for (int i = 0; i < sh.m_count; ++i) grow(sh.m_vertices[i]);
        break;
    }
    case ColliderShape::Polygon: {
        std::vector<b2Vec2> pts;
        for (auto& p : c->points_) AddPoint(pts, local(p));
        if (pts.size() > b2_maxPolygonVertices) pts.resize(b2_maxPolygonVertices);
        std::vector<Vec2> scaled;
        for (const b2Vec2& p : pts) scaled.push_back({p.x, p.y});
        const char* why = nullptr;
        // Checked after scaling, because a sound outline squashed along one axis can end up
        // without usable area.
        if (!PhysicsCanBuildPolygon(scaled, &why)) {
            Log::Error("polygon collider on \"", n->Name(), "\" left out: ", why);
            break;
        }
        b2PolygonShape sh;
        sh.Set(pts.data(), static_cast<int32>(pts.size()));
        fd.shape = &sh;
        c->fixtures_.push_back(body->CreateFixture(&fd));
        for (int i = 0; i < sh.m_count; ++i) grow(sh.m_vertices[i]);
        break;
    }
    case ColliderShape::EdgeChain: {
        std::vector<b2Vec2> pts;
        for (auto& p : c->points_) AddPoint(pts, local(p));
        // A loop closes itself, so a last point repeating the first would add an edge of almost no
        // length.
        if (c->loop_ && pts.size() > 2 && b2DistanceSquared(pts.front(), pts.back()) < 4 * b2_linearSlop * b2_linearSlop)
            pts.pop_back();
        if (pts.size() < 2 || (c->loop_ && pts.size() < 3)) {
            Log::Error("edge chain collider on \"", n->Name(), "\" needs at least ", c->loop_ ? 3 : 2, " points");
            break;
        }
        for (auto& p : pts) grow(p);
        if (c->oneSided_) {
            b2ChainShape sh;
            if (c->loop_) {
                sh.CreateLoop(pts.data(), static_cast<int32>(pts.size()));
            } else {
                // Neighbours beyond the ends continue the end segments straight: (0, 0), (1, 0)
                // gives prev (-1, 0) and next (2, 0).
                b2Vec2 prev = pts[0] + (pts[0] - pts[1]);
                b2Vec2 next = pts.back() + (pts.back() - pts[pts.size() - 2]);
                sh.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
            }
            fd.shape = &sh;
            c->fixtures_.push_back(body->CreateFixture(&fd));
        } else {
            // Four points make 3 segments when open and 4 as a loop, where the modulo joins point
            // 3 back to point 0.
            size_t segs = c->loop_ ? pts.size() : pts.size() - 1;
            for (size_t i = 0; i < segs; ++i) {
                b2EdgeShape sh;
                sh.SetTwoSided(pts[i], pts[(i + 1) % pts.size()]);
                fd.shape = &sh;
                c->fixtures_.push_back(body->CreateFixture(&fd));
            }
        }
        break;
    }
    }
    c->reach_ = reach;
}

void PhysicsWorld::DestroyFixtures(Collider* c) {
    b2Body* body = c->ownBody_ ? c->ownBody_ : (c->attached_ ? c->attached_->body_ : nullptr);
    silent_ = true;
    if (body)
        for (auto* f : c->fixtures_) body->DestroyFixture(f);
    silent_ = false;
    c->fixtures_.clear();
}

// A new scale or shape: circles and polygons change in place, so their contacts (and the
// volumes a body is in) stay; chains are rebuilt.
void PhysicsWorld::Reshape(Collider* c) {
    ReshapeOwn(c);
    // The still copy in a frame is rebuilt whole (a rare change: a scaled wall).
    if (Frame* f = c->frame_) {
        RemoveFrameCopy(c);
        AddFrameCopy(c, f);
    }
}

void PhysicsWorld::ReshapeOwn(Collider* c) {
    b2Body* body = c->ownBody_ ? c->ownBody_ : (c->attached_ ? c->attached_->body_ : nullptr);
    if (!body) return;
    if (c->fixtures_.size() == 1 && c->shape_ != ColliderShape::EdgeChain) {
        std::vector<b2Fixture*> old;
        // Set aside so that fixtures_ holds only what the next build makes.
        old.swap(c->fixtures_);
        BuildFixtures(c, body);  // a scratch fixture with the new shape
        // Fails when the shape changed kind or was refused; the old fixtures are then destroyed
        // below and their contacts end.
        if (c->fixtures_.size() == 1 && old[0]->GetType() == c->fixtures_[0]->GetType()) {
            b2Shape* dst = old[0]->GetShape();
            const b2Shape* src = c->fixtures_[0]->GetShape();
            if (dst->GetType() == b2Shape::e_circle)
                *static_cast<b2CircleShape*>(dst) = *static_cast<const b2CircleShape*>(src);
            else
                *static_cast<b2PolygonShape*>(dst) = *static_cast<const b2PolygonShape*>(src);
            silent_ = true;
            // Only after the copy, since src points into this fixture.
            body->DestroyFixture(c->fixtures_[0]);
            silent_ = false;
            c->fixtures_ = std::move(old);
            // The shape was overwritten behind Box2D's back, so mass must be recomputed by hand.
            body->ResetMassData();
            body->SetTransform(body->GetPosition(), body->GetAngle());  // refreshes the broad phase
            body->SetAwake(true);
            return;
        }
        silent_ = true;
        for (auto* f : old) body->DestroyFixture(f);
        silent_ = false;
        return;
    }
    DestroyFixtures(c);
    BuildFixtures(c, body);
}

void PhysicsWorld::RefreshBodyShapeFigures(RigidBody* rb) {
    // With no attached collider in play this huge value stays; otherwise the smallest inner radius
    // counts, at least 0.01.
    float inner = 1e30f;
    for (auto& comp : rb->GetNode()->AllComponents())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->attached_ == rb && c->InPlay())
            inner = std::min(inner, std::max(c->InnerRadius(), 0.01f));
    rb->innerRadius_ = inner;
}

} // namespace engine

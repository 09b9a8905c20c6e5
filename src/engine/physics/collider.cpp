// Collider component: settings, and entering and leaving the physics world with its node.
#include "engine/physics/collider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

Collider::~Collider() {
    // physics_ is null unless the last enable found a PhysicsWorld. Leave is called only while the
    // collider has a body, Forget in either case.
    if (physics_) {
        if (ownBody_ || attached_) physics_->Leave(this);
        physics_->Forget(this);
    }
}

void Collider::OnEnable() {
    physics_ = GetWorld().GetSystem<PhysicsWorld>();
    if (physics_) physics_->Enter(this);
}

void Collider::OnDisable() {
    if (physics_ && (ownBody_ || attached_)) physics_->Leave(this);
}

// The flag is stored even with no fixtures built. In play it goes to both sets, so the copy in the
// moving frame's world behaves like the main one.
void Collider::SetTrigger(bool trigger) {
    trigger_ = trigger;
    for (auto* f : fixtures_) f->SetSensor(trigger);
    for (auto* f : frameFixtures_) f->SetSensor(trigger);
}

void Collider::SetFriction(float f) {
    friction_ = f;
    for (auto* x : fixtures_) x->SetFriction(f);
    for (auto* x : frameFixtures_) x->SetFriction(f);
}

void Collider::SetRestitution(float r) {
    restitution_ = r;
    for (auto* x : fixtures_) x->SetRestitution(r);
    for (auto* x : frameFixtures_) x->SetRestitution(r);
}

void Collider::SetDensity(float d) {
    density_ = d;
    for (auto* x : fixtures_) x->SetDensity(d);
    for (auto* x : frameFixtures_) x->SetDensity(d);
    // Box2D does not update a body's mass when a fixture's density changes, so it has to be
    // recomputed here.
    if (!fixtures_.empty()) fixtures_.front()->GetBody()->ResetMassData();
}

void Collider::SetOffset(const Vec2& offset) {
    offset_ = offset;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    // Out of play only the stored parameters change; there is nothing to rebuild.
    if (!physics_ || !(ownBody_ || attached_)) return;
    physics_->Reshape(this);
    if (attached_) physics_->RefreshBodyShapeFigures(attached_);
}

// Works on the absolute node scale, so mirrored nodes measure the same, and on scale 1 without a
// node. Offset and box angle play no part.
float Collider::InnerRadius() const {
    Vec2 s{1, 1};
    if (GetNode()) {
        Vec3 ls = GetNode()->LossyScale();
        s = {std::fabs(ls.x), std::fabs(ls.y)};
    }
    switch (shape_) {
    // The larger axis sets the radius: 0.5 at scale (2, -3) gives 1.5.
    case ColliderShape::Circle: return radius_ * std::max(s.x, s.y);
    case ColliderShape::Box: return 0.5f * std::min(size_.x * s.x, size_.y * s.y);
    case ColliderShape::Polygon: {
        // The nearest edge line from the centre of the corners (half the thickness of a thin
        // wall piece), scaled.
        if (points_.size() < 3) return 0;
        Vec2 c{0, 0};
        for (auto& p : points_) c += Vec2{p.x * s.x, p.y * s.y};
        c /= static_cast<float>(points_.size());
        float best = 1e30f;
        for (size_t i = 0; i < points_.size(); ++i) {
            Vec2 a{points_[i].x * s.x, points_[i].y * s.y};
            const Vec2& q = points_[(i + 1) % points_.size()];
            Vec2 e = Vec2{q.x * s.x, q.y * s.y} - a;
            float len = glm::length(e);
            // Edges of almost no length have no direction and would divide by zero.
            if (len < 1e-6f) continue;
            // The cross product of the edge with the vector to the centre, divided by the edge
            // length, is the distance to the edge's line. For a 4 by 1 rectangle around the origin
            // the long edges give |4 * 0.5| / 4 = 0.5 and the short ones 2, so the result is 0.5.
            best = std::min(best, std::fabs(e.x * (c.y - a.y) - e.y * (c.x - a.x)) / len);
        }
        // If every edge was skipped, best still holds its start value, and the shape counts as
        // having no thickness.
        return best > 1e29f ? 0.0f : best;
    }
    // A chain is a bare line with no inside, so it has no thickness to offer.
    case ColliderShape::EdgeChain: return 0;
    }
    return 0;
}

} // namespace engine

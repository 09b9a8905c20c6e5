// Colliders: the shapes a node brings into the physics world (circle, box, convex polygon, edge
// chain), their material and trigger flag. A collider on a node with a RigidBody hangs on that
// body; without one it is static geometry that follows its node (the maze walls).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class RigidBody;
class Collider;
struct PhysicsFrameSpace;

// How often a collider touches another one made of several pieces (an edge chain).
struct ColliderTouch {
    const Collider* other;
    uint32_t serial;
    int count;
};

enum class ColliderShape { Circle, Box, Polygon, EdgeChain };

class Collider : public Component {
public:
    ~Collider() override;

    ColliderShape Shape() const { return shape_; }

    // A trigger (sensor) reports enter and leave but pushes nothing.
    bool IsTrigger() const { return trigger_; }
    void SetTrigger(bool trigger);
    float Friction() const { return friction_; }
    void SetFriction(float f);
    float Restitution() const { return restitution_; }
    void SetRestitution(float r);
    // Mass per unit area; the body's mass follows from it.
    float Density() const { return density_; }
    void SetDensity(float d);
    // Shape offset in the node's local x-y plane (scaled with the node).
    const Vec2& Offset() const { return offset_; }
    void SetOffset(const Vec2& offset);

    // The body this collider hangs on, or null for static geometry.
    RigidBody* AttachedBody() const { return attached_; }
    // The shape is in the physics world now (active node, enabled component, a PhysicsWorld).
    bool InPlay() const { return !fixtures_.empty(); }

    // Smallest distance from the shape's centre to its outline, in world units at the current
    // scale: how far a body may move in one step before it could pass through thin walls.
    float InnerRadius() const;

protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}
    // Subclasses call this when their shape parameters change.
    void ShapeChanged();

    // Shape parameters, in node-local units (before scale). Each subclass uses its own subset.
    float radius_ = 0.5f;
    Vec2 size_{1, 1};
    float angle_ = 0;  // degrees, box only
    std::vector<Vec2> points_;
    bool loop_ = false;
    bool oneSided_ = false;

private:
    friend class PhysicsWorld;
    friend class RigidBody;
    void OnEnable() override;
    void OnDisable() override;

    ColliderShape shape_;
    bool trigger_ = false;
    float friction_ = 0.3f;
    float restitution_ = 0.0f;
    float density_ = 1.0f;
    Vec2 offset_{0, 0};

    // Physics state, owned by the PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    RigidBody* attached_ = nullptr;
    b2Body* ownBody_ = nullptr;       // static geometry: a body of its own
    std::vector<b2Fixture*> fixtures_;
    uint32_t serial_ = 0;             // bumped every time the collider enters play
    uint32_t seenVersion_ = 0;        // node world version the body was last synced to
    Vec2 scale_{1, 1};                // node scale the fixtures were built for
    float reach_ = 0;                 // farthest shape point from the body origin (world units)
    bool moving_ = false;             // own body carries a velocity this step
    size_t index_ = 0;                // slot in the PhysicsWorld's geometry list
    uint32_t nearMark_ = 0;           // sub-steps: marked near a moving wall in this step
    std::vector<ColliderTouch> touches_;
    // Geometry under a moving frame also stands, still, in the frame's own world.
    PhysicsFrameSpace* frame_ = nullptr;
    b2Body* frameBody_ = nullptr;
    std::vector<b2Fixture*> frameFixtures_;
    uint32_t frameSeenVersion_ = 0;
    bool frameMoving_ = false;
    size_t frameIndex_ = 0;
};

class CircleCollider : public Collider {
public:
    explicit CircleCollider(float radius = 0.5f) : Collider(ColliderShape::Circle) { radius_ = radius; }
    float Radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(const Vec2& size = {1, 1}, float angleDegrees = 0) : Collider(ColliderShape::Box) {
        size_ = size;
        angle_ = angleDegrees;
    }
    // Full width and height.
    const Vec2& Size() const { return size_; }
    void SetSize(const Vec2& s) { size_ = s; ShapeChanged(); }
    float Angle() const { return angle_; }
    void SetAngle(float degrees) { angle_ = degrees; ShapeChanged(); }
};

// Convex polygon of 3 to 8 points (the convex hull of the points is used).
// True when the physics engine can build a convex shape from these points: at least three
// distinct corners (closer than 0.01 they merge) around an area, every edge longer than
// that tolerance. `why` gets the reason when not. Anything less is rejected before it reaches
// the engine, whose own checks end the process.
bool PhysicsCanBuildPolygon(const std::vector<Vec2>& points, const char** why = nullptr);

class PolygonCollider : public Collider {
public:
    explicit PolygonCollider(std::vector<Vec2> points = {}) : Collider(ColliderShape::Polygon) {
        points_ = std::move(points);
    }
    const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> p) { points_ = std::move(p); ShapeChanged(); }
};

// A line through the points, closed when loop is set. Two-sided by default; one-sided chains
// collide only on the right of each segment (a container drawn clockwise holds what is inside).
class EdgeChainCollider : public Collider {
public:
    explicit EdgeChainCollider(std::vector<Vec2> points = {}, bool loop = false) : Collider(ColliderShape::EdgeChain) {
        points_ = std::move(points);
        loop_ = loop;
    }
    const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> p, bool loop) { points_ = std::move(p); loop_ = loop; ShapeChanged(); }
    bool Loop() const { return loop_; }
    bool OneSided() const { return oneSided_; }
    void SetOneSided(bool oneSided) { oneSided_ = oneSided; ShapeChanged(); }
};

} // namespace engine

// Rigid body: makes its node a moving body in the physics world. Velocities are in world units
// (angular in degrees per second); the node's pose drives the body before each solve and the
// body's pose is written back to the node after it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;

namespace engine {

class PhysicsWorld;
class Collider;
struct PhysicsFrameSpace;
// A touch the game knows of whose contact is not in the body's current world (it moved between
// the world's own solve and a frame's).
struct PhysicsHeldTouch {
    Collider* mine;
    Collider* other;
    uint32_t mineSerial, otherSerial;
    bool sensor;
};

enum class BodyType { Dynamic, Kinematic };

// Continuous: the body asks for the time-of-impact pass against walls when it moves fast enough
// to pass through one in a step. ContinuousDynamic also sweeps it against other moving bodies.
enum class CollisionDetection { Discrete, Continuous, ContinuousDynamic };

class RigidBody : public Component {
public:
    explicit RigidBody(BodyType type = BodyType::Dynamic) : type_(type) {}
    ~RigidBody() override;

    BodyType Type() const { return type_; }
    // Changing the type takes the body out of play and back in (its volumes see it enter again).
    void SetType(BodyType type);

    bool UseGravity() const { return gravity_; }
    void SetUseGravity(bool on);

    // World-space velocity of the centre of mass.
    Vec2 Velocity() const;
    void SetVelocity(const Vec2& v);
    float AngularVelocity() const;  // degrees per second, counter-clockwise positive
    void SetAngularVelocity(float degreesPerSecond);

    CollisionDetection Detection() const { return detection_; }
    void SetDetection(CollisionDetection mode);

    float LinearDamping() const { return linearDamping_; }
    void SetLinearDamping(float d);
    float AngularDamping() const { return angularDamping_; }
    void SetAngularDamping(float d);
    bool FixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool fixed);

    // Mass from the colliders' density and area (0 while out of play).
    float Mass() const;
    void AddForce(const Vec2& force);
    void AddImpulse(const Vec2& impulse);

    bool InPlay() const { return body_ != nullptr; }
    bool IsSleeping() const;
    void WakeUp();

private:
    friend class PhysicsWorld;
    friend class Collider;
    void OnEnable() override;
    void OnDisable() override;

    BodyType type_;
    CollisionDetection detection_ = CollisionDetection::Discrete;
    bool gravity_ = true;
    bool fixedRotation_ = false;
    float linearDamping_ = 0;
    float angularDamping_ = 0;
    // Velocity kept while out of play (set before the node is activated).
    Vec2 pendingVel_{0, 0};
    float pendingAngVel_ = 0;

    // Physics state, owned by the PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    b2Body* body_ = nullptr;
    uint32_t serial_ = 0;
    uint32_t seenVersion_ = 0;
    const Node* seenParent_ = nullptr;
    Vec3 writtenLocalPos_{0, 0, 0};
    Quat writtenLocalRot_{1, 0, 0, 0};
    Quat swing_{1, 0, 0, 0};   // the part of the node's rotation that is not about z
    float z_ = 0;              // the node's world z, kept for drawing
    Vec2 scale_{1, 1};
    Vec2 carryVel_{0, 0};      // added for this step only: the motion the parent imposes
    float carryAngVel_ = 0;    // radians per second
    float innerRadius_ = 0;    // smallest collider inner radius (continuous detection)
    PhysicsFrameSpace* frame_ = nullptr;  // the frame the body is solved in (null: the world's own)
    std::vector<PhysicsHeldTouch> held_;
    bool moved_ = false;       // changed worlds before this step: held touches are settled after it
    // Jam watch in a frame: where the body last moved, and the range the frame turned through since.
    Vec2 stillAt_{0, 0};
    float stillTurnMin_ = 0, stillTurnMax_ = 0;
    int frameHoldOff_ = 0;     // steps left in the world's own solve after a jam
    size_t index_ = 0;
    uint32_t nearMark_ = 0;  // sub-steps: marked near a moving wall in this step
    bool forced_ = false;    // a force waits for this step (sleeping would clear it)
    bool awakeBefore_ = false;
};

} // namespace engine

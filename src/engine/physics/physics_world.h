// The physics system: owns the Box2D world, keeps bodies and colliders in step with their
// nodes, solves, and reports trigger and collision events after each solve.
//
// One physics step (PhysicsSolve): nodes that moved push their pose to their bodies (static
// geometry as kinematic motion that reaches the pose in one step; bodies carried by a moving
// parent get the parent's motion as an extra velocity for this step) -> Box2D step -> bodies
// write their poses back -> events are dispatched, outside Box2D's callbacks.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

class b2World;
class b2Body;

namespace engine {

class Collider;
class RigidBody;

// When the time-of-impact pass runs. WhenNeeded runs it only in steps where some continuous
// body moves (relative to the walls it could meet) far enough to pass through a wall.
enum class ContinuousPolicy { Always, WhenNeeded, Never };

struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point{0, 0};
    Vec2 normal{0, 0};
    float fraction = 0;  // along from -> to
};

class PhysicsWorld : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    Vec2 Gravity() const;
    void SetGravity(const Vec2& g);
    void SetIterations(int velocity, int position);
    void SetContinuousPolicy(ContinuousPolicy p) { policy_ = p; }
    ContinuousPolicy GetContinuousPolicy() const { return policy_; }

    void PhysicsSolve(World& world, float dt) override;

    // Queries (world units). Triggers are skipped unless asked for.
    Collider* OverlapPoint(const Vec2& p, bool includeTriggers = false) const;
    bool Raycast(const Vec2& from, const Vec2& to, RaycastHit& hit, bool includeTriggers = false) const;

    // Figures for tests and benchmarks.
    int BodyCount() const;
    bool LastStepContinuous() const { return lastContinuous_; }
    // Sub-steps of the last step: more than one while walls move fast.
    int LastSubSteps() const { return lastSubSteps_; }
    int64_t ContinuousSteps() const { return continuousSteps_; }
    int64_t Steps() const { return steps_; }
    b2World& Native() { return *world_; }

private:
    friend class Collider;
    friend class RigidBody;
    class Listener;
    struct Event {
        enum Kind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter } kind;
        Collider* a;
        Collider* b;
        uint32_t serialA, serialB;
    };

    void Enter(Collider* c);
    void Leave(Collider* c);
    void Enter(RigidBody* rb);
    void Leave(RigidBody* rb);
    void BuildFixtures(Collider* c, b2Body* body);
    void DestroyFixtures(Collider* c);
    void Reshape(Collider* c);
    void RefreshBodyShapeFigures(RigidBody* rb);
    void ScanExisting(World& world);
    void SyncGeometry(Collider* c, float dt);
    void SyncBody(RigidBody* rb, float dt);
    void WriteBack(RigidBody* rb);
    // Whether this step needs the time-of-impact pass: some body moves more than half its radius
    // in `dt` against a wall (counting the walls' own speed only with `withWalls`).
    bool NeedContinuous(float dt, bool withWalls) const;
    void Dispatch();
    void Deliver(const Event& e, Collider* self, Collider* other);
    bool Alive(const Collider* c, uint32_t serial) const;
    void Forget(const Collider* c);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<Collider*> geometry_;   // colliders with a body of their own
    std::vector<RigidBody*> bodies_;
    std::vector<Event> events_;
    ContinuousPolicy policy_ = ContinuousPolicy::WhenNeeded;
    int velocityIterations_ = 8;
    int positionIterations_ = 3;
    bool scanned_ = false;
    bool silent_ = false;           // removing shapes: their end-contacts are not events
    bool lastContinuous_ = false;
    int lastSubSteps_ = 1;
    bool dispatching_ = false;
    float stepDt_ = 0.02f;
    float maxWallSpeed_ = 0;        // fastest moving geometry point this step
    int64_t continuousSteps_ = 0;
    int64_t steps_ = 0;
    uint32_t nextSerial_ = 1;
};

} // namespace engine

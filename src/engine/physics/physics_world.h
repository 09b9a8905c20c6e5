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
class b2ContactListener;
class b2Fixture;

namespace engine {

class Collider;
class RigidBody;
class PhysicsFrame;
struct PhysicsHeldTouch;

// When the time-of-impact pass runs. WhenNeeded runs it only in steps where some continuous
// body moves (relative to the walls it could meet) far enough to pass through a wall.
// SweepFastBodies is WhenNeeded except in a frame whose walls stand still: there Box2D's pass
// stays off and only the bodies that moved that far are swept against the walls on their path,
// and stopped where they meet one. Much cheaper with many bodies, but not the same play: Box2D's
// pass also solves every slower impact at its time and lets the body go on for the rest of the
// step, and the game's level targets are measured with that.
enum class ContinuousPolicy { Always, WhenNeeded, SweepFastBodies, Never };

// A moving frame's own world: its geometry stands still there, its carried bodies move in its
// coordinates (origin and twist of the frame node, scale left out).
struct PhysicsFrameSpace {
    PhysicsFrame* owner = nullptr;
    Node* node = nullptr;
    std::unique_ptr<b2World> world;
    std::unique_ptr<b2ContactListener> listener;
    std::vector<Collider*> geometry;  // colliders with a still copy here
    Vec2 origin{0, 0};
    float twist = 0;       // radians, at this step
    float lastTwist = 0;   // at the previous step
    float turned = 0;      // all turns added up, radians (not wrapped)
    Vec2 lastOrigin{0, 0};
    float maxWallSpeed = 0;
    mutable float thinnestWall = -1;  // half thickness of the thinnest solid wall; -1: not known
    bool posed = false;
    ~PhysicsFrameSpace();
    // The frame node's pose now (it may have moved since the step).
    Vec2 LiveOrigin() const;
    float LiveTwist() const;
};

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
    // When fast walls cut the world's own solve into sub-steps: sub-step only what is near a
    // moving wall and step the rest once (off: every body takes the sub-steps). Off by default:
    // it changes play wherever the sub-steps ran, which the level targets are measured with.
    void SetSubStepNearWallsOnly(bool on) { nearWallsOnly_ = on; }
    bool SubStepNearWallsOnly() const { return nearWallsOnly_; }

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
    // SweepFastBodies: bodies a frame's own sweep checked so far, and those a wall stopped.
    int64_t SweptBodies() const { return sweptBodies_; }
    int64_t SweepCatches() const { return sweepCatches_; }
    // Bodies stepped in sub-steps so far (counted once a step), and those of them that had a
    // moving wall near them.
    int64_t SubSteppedBodies() const { return subSteppedBodies_; }
    int64_t SubSteppedNearWalls() const { return subSteppedNearWalls_; }
    int64_t Steps() const { return steps_; }
    // Bodies solved in a frame's own coordinates (see PhysicsFrame).
    int FrameBodyCount() const;
    b2World& Native() { return *world_; }
    // The world's own Box2D world and then each frame's (for benchmarks that read Box2D's figures).
    int NativeCount() const { return 1 + static_cast<int>(frames_.size()); }
    b2World& Native(int i) { return i == 0 ? *world_ : *frames_[static_cast<size_t>(i - 1)]->world; }

private:
    friend class Collider;
    friend class RigidBody;
    friend class PhysicsFrame;
    class Listener;
    using Frame = PhysicsFrameSpace;
    using HeldTouch = PhysicsHeldTouch;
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
    bool NeedContinuous(const Frame* frame, float dt, bool withWalls, float wallSpeed) const;
    void AddFrame(PhysicsFrame* f);
    void RemoveFrame(PhysicsFrame* f);
    Frame* FrameOf(const Node* n) const;
    static void PoseFrame(Frame& f);
    void CreateBody(RigidBody* rb, const Vec2& velocity, float angularVelocity);
    void MoveBody(RigidBody* rb, Frame* to);
    void AddFrameCopy(Collider* c, Frame* f);
    void RemoveFrameCopy(Collider* c);
    void SyncFrameCopy(Collider* c, float dt);
    void SyncFrameBody(RigidBody* rb);
    void SyncShapeAndSeen(RigidBody* rb, const Vec3& p, const Quat& q, float a);
    void ReshapeOwn(Collider* c);
    void SettleHeld(RigidBody* rb);
    bool SwallowHeld(Collider* a, Collider* b);
    void DropHeld(RigidBody* rb);
    void LendFrameMotion(Frame& f, float dt, int subSteps);
    void TurnFrameVelocities(Frame& f);
    void WatchJams();
    static int SubSteps(float wallSpeed, float dt);
    static float ThinnestWall(const Frame& f);
    int StepWorld(b2World& w, const Frame* frame, float dt, float wallSpeed, bool& continuous);
    // The frame's own swept check: whether it can stand in for the time-of-impact pass this step
    // (walls still, no bullet body), the bodies' poses before the solve, the check after it.
    bool OwnSweeps(const Frame& f);
    void CheckSweeps(const Frame& f);
    void CountSubStepped(const Frame* frame);
    // The world's own solve cut into sub-steps: only what is near a moving wall is sub-stepped,
    // the rest is stepped once. False when nothing is far (the plain sub-steps then).
    bool StepNearWallsOnly(b2World& w, float dt, int subSteps, float wallSpeed, bool& continuous);
    uint32_t* NearMark(b2Body* b) const;
    void Park(b2Body* b);
    void Unpark();
    void Dispatch();
    void Deliver(const Event& e, Collider* self, Collider* other);
    bool Alive(const Collider* c, uint32_t serial) const;
    void Forget(const Collider* c);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<Collider*> geometry_;   // colliders with a body of their own
    std::vector<RigidBody*> bodies_;
    std::vector<Event> events_;
    std::vector<std::unique_ptr<Frame>> frames_;
    std::vector<RigidBody*> holders_;  // bodies with held touches
    // Jam watch, kept between steps so a step allocates nothing: bodies still through the turn,
    // the group being looked at, and those already looked at.
    std::vector<RigidBody*> jamStill_, jamGroup_, jamSeen_;
    struct SweepStart {
        RigidBody* rb;
        float x, y, angle;  // centre of mass and angle before the solve
    };
    std::vector<SweepStart> sweeps_;
    std::vector<b2Fixture*> sweepWalls_;
    struct Parked {
        b2Body* body;
        float vx, vy, w;
    };
    std::vector<Parked> parked_;  // put to sleep for a part of the step, and their velocity
    std::vector<b2Body*> nearStack_;
    std::vector<b2Body*> near_;
    uint32_t nearMark_ = 0;
    ContinuousPolicy policy_ = ContinuousPolicy::WhenNeeded;
    int velocityIterations_ = 8;
    int positionIterations_ = 3;
    bool scanned_ = false;
    bool silent_ = false;           // removing shapes: their end-contacts are not events
    bool lastContinuous_ = false;
    bool nearWallsOnly_ = false;
    int lastSubSteps_ = 1;
    bool dispatching_ = false;
    float stepDt_ = 0.02f;
    float maxWallSpeed_ = 0;        // fastest moving geometry point this step
    int64_t continuousSteps_ = 0;
    int64_t sweptBodies_ = 0;
    int64_t sweepCatches_ = 0;
    int64_t subSteppedBodies_ = 0;
    int64_t subSteppedNearWalls_ = 0;
    int64_t steps_ = 0;
    uint32_t nextSerial_ = 1;
};

} // namespace engine

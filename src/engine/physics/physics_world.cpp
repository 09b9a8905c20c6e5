// Binds Box2D to the node tree: body and fixture life, transform sync both ways, the
// continuous-collision policy, and event dispatch after the solve.
#include "engine/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_frame.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
// Motion beyond these in one step is a jump, not a sweep (Box2D clamps a step at 2 units and
// 90 degrees; a parent turned that far in one step teleports what it carries).
constexpr float kMaxSweep = 1.5f;
constexpr float kMaxSweepAngle = 0.45f * kPi;
// A continuous body that moves more than this fraction of its inner radius against a wall in one
// step asks for the time-of-impact pass.
constexpr float kContinuousFraction = 0.5f;
// Fast-moving walls (a maze spun by a quick finger) are stepped in sub-steps that move no wall
// point more than this; the time-of-impact pass then need not cover the walls' sweep (it cost
// 10-50 ms a step at 720-1440 degrees/s, with three times the contacts of a maze at rest).
constexpr float kSubStepWallMove = 0.15f;
constexpr int kMaxSubSteps = 8;
// The world's air drag on the motion a frame lends its bodies is at most one g: a maze spun fast
// shelters its balls (uncapped, 720 degrees/s whipped them into the walls at 5 g, which took the
// time-of-impact pass every step to hold). At the turns of normal play it is below the cap.
constexpr float kMaxFrameDrag = 9.81f;
// A body in a frame that has not moved (this far) while the frame turned through more than this
// range is jammed: squeezed into a crevice between two walls, where perfectly still walls and
// static friction hold it for ever. The world's own solve, whose walls sweep, frees such a body,
// so it is handed there for a while. No pocket that opens holds a free ball through 200 degrees
// of gravity; a ball held by two walls or more and no other body is what this looks for.
constexpr float kJamMove = 0.02f;
constexpr float kJamTurn = 200.0f * kPi / 180.0f;
constexpr int kJamHoldOffSteps = 50;

float WrapPi(float a) {
    a = std::remainder(a, 2.0f * kPi);
    return a <= -kPi ? a + 2.0f * kPi : a;
}
// Angle of the rotation about world z (its twist), radians.
float TwistZ(const Quat& q) { return 2.0f * std::atan2(q.z, q.w); }
Quat RotZ(float rad) { return Quat(std::cos(0.5f * rad), 0, 0, std::sin(0.5f * rad)); }
Vec2 PlaneScale(const Node* n) {
    Vec3 s = n->LossyScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}
float Len(const b2Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool NearDynamic(const b2Body* b) {
    for (const b2ContactEdge* e = b->GetContactList(); e; e = e->next)
        if (e->other->GetType() == b2_dynamicBody && !e->contact->GetFixtureA()->IsSensor() &&
            !e->contact->GetFixtureB()->IsSensor())
            return true;
    return false;
}
Vec2 Rot(const Vec2& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
Collider* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Near-duplicate points make Box2D's chains and polygons degenerate.
void AddPoint(std::vector<b2Vec2>& out, const b2Vec2& p) {
    if (!out.empty() && b2DistanceSquared(out.back(), p) < 4 * b2_linearSlop * b2_linearSlop) return;
    out.push_back(p);
}

// Moves a geometry body towards a pose: nothing below `still`, a jump beyond what one step can
// sweep, else the velocity that reaches the pose at the end of the step (so what it pushes feels
// the motion). Returns the speed of its fastest point when it sweeps, -1 when it does not.
float SweepTo(b2Body* b, const b2Vec2& at, float angle, float reach, float still, float dt) {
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

} // namespace

PhysicsFrameSpace::~PhysicsFrameSpace() = default;
Vec2 PhysicsFrameSpace::LiveOrigin() const {
    Vec3 p = node->Position();
    return {p.x, p.y};
}
float PhysicsFrameSpace::LiveTwist() const { return TwistZ(node->Rotation()); }

bool PhysicsCanBuildPolygon(const std::vector<Vec2>& points, const char** why) {
    auto fail = [why](const char* w) {
        if (why) *why = w;
        return false;
    };
    if (points.size() > b2_maxPolygonVertices) return fail("more than 8 corners");
    // Corners closer than this count as one, as AddPoint merges them before the engine sees them.
    const float tol = 2 * b2_linearSlop;
    std::vector<Vec2> ps;
    for (const Vec2& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail("a corner is not a finite number");
        bool unique = true;
        for (const Vec2& q : ps) unique = unique && glm::length(p - q) >= tol;
        if (unique) ps.push_back(p);
    }
    if (ps.size() < 3) return fail("fewer than 3 distinct corners");
    // The convex hull (monotone chain, collinear points dropped).
    std::sort(ps.begin(), ps.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(2 * ps.size());
    size_t k = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    for (size_t i = ps.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3) return fail("its corners lie on one line");
    float area = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        if (glm::length(b - a) < tol) return fail("an edge shorter than the physics tolerance (0.01)");
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    if (area < tol * tol) return fail("no area to speak of");
    return true;
}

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

std::vector<ColliderTouch>& PhysicsWorld::Listener::ListOf(Collider* a, Collider* b,
                                                                           const Collider*& other) {
    Collider* holder = a->Shape() == ColliderShape::EdgeChain ? b : a;
    other = holder == a ? b : a;
    return holder->touches_;
}

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))), listener_(std::make_unique<Listener>(this)) {
    world_->SetContactListener(listener_.get());
    events_.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the system (a world torn down in an unusual order) must not
    // reach back into it.
    for (auto* c : geometry_) {
        c->ownBody_ = nullptr;
        c->fixtures_.clear();
        c->frameBody_ = nullptr;
        c->frameFixtures_.clear();
        c->frame_ = nullptr;
        c->physics_ = nullptr;
    }
    for (auto* rb : bodies_) {
        for (auto& comp : rb->GetNode()->AllComponents())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->attached_ == rb) {
                c->fixtures_.clear();
                c->attached_ = nullptr;
                c->physics_ = nullptr;
            }
        rb->body_ = nullptr;
        rb->frame_ = nullptr;
        rb->held_.clear();
        rb->physics_ = nullptr;
    }
    for (auto& f : frames_) {
        f->owner->physics_ = nullptr;
        f->world->SetContactListener(nullptr);
    }
    world_->SetContactListener(nullptr);
}

Vec2 PhysicsWorld::Gravity() const {
    b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}
void PhysicsWorld::SetGravity(const Vec2& g) { world_->SetGravity({g.x, g.y}); }
void PhysicsWorld::SetIterations(int velocity, int position) {
    velocityIterations_ = std::max(1, velocity);
    positionIterations_ = std::max(1, position);
}
int PhysicsWorld::BodyCount() const { return world_->GetBodyCount(); }
int PhysicsWorld::FrameBodyCount() const {
    int n = 0;
    for (const RigidBody* rb : bodies_) n += rb->frame_ != nullptr;
    return n;
}

// ---- life of bodies and shapes -------------------------------------------------------------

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
    float reach = 0;
    auto grow = [&](const b2Vec2& p) { reach = std::max(reach, Len(p)); };

    switch (c->shape_) {
    case ColliderShape::Circle: {
        b2CircleShape sh;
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
                b2Vec2 prev = pts[0] + (pts[0] - pts[1]);
                b2Vec2 next = pts.back() + (pts.back() - pts[pts.size() - 2]);
                sh.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
            }
            fd.shape = &sh;
            c->fixtures_.push_back(body->CreateFixture(&fd));
        } else {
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
        old.swap(c->fixtures_);
        BuildFixtures(c, body);  // a scratch fixture with the new shape
        if (c->fixtures_.size() == 1 && old[0]->GetType() == c->fixtures_[0]->GetType()) {
            b2Shape* dst = old[0]->GetShape();
            const b2Shape* src = c->fixtures_[0]->GetShape();
            if (dst->GetType() == b2Shape::e_circle)
                *static_cast<b2CircleShape*>(dst) = *static_cast<const b2CircleShape*>(src);
            else
                *static_cast<b2PolygonShape*>(dst) = *static_cast<const b2PolygonShape*>(src);
            silent_ = true;
            body->DestroyFixture(c->fixtures_[0]);
            silent_ = false;
            c->fixtures_ = std::move(old);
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
    float inner = 1e30f;
    for (auto& comp : rb->GetNode()->AllComponents())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->attached_ == rb && c->InPlay())
            inner = std::min(inner, std::max(c->InnerRadius(), 0.01f));
    rb->innerRadius_ = inner;
}

void PhysicsWorld::Enter(Collider* c) {
    if (c->ownBody_ || c->attached_) return;
    c->physics_ = this;
    c->serial_ = nextSerial_++;
    Node* n = c->GetNode();
    RigidBody* rb = n->GetComponent<RigidBody>();
    if (rb && rb->InPlay()) {
        c->attached_ = rb;
        BuildFixtures(c, rb->body_);
        RefreshBodyShapeFigures(rb);
        return;
    }
    // Static geometry: a kinematic body of its own, so it can follow its node by velocity.
    Vec3 p = n->Position();
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(p.x, p.y);
    def.angle = TwistZ(n->Rotation());
    c->ownBody_ = world_->CreateBody(&def);
    c->seenVersion_ = n->WorldVersion();
    c->moving_ = false;
    BuildFixtures(c, c->ownBody_);
    c->index_ = geometry_.size();
    geometry_.push_back(c);
    if (Frame* f = FrameOf(n)) AddFrameCopy(c, f);
}

void PhysicsWorld::Leave(Collider* c) {
    if (c->ownBody_) {
        RemoveFrameCopy(c);
        silent_ = true;
        world_->DestroyBody(c->ownBody_);
        silent_ = false;
        c->ownBody_ = nullptr;
        c->fixtures_.clear();
        geometry_[c->index_] = geometry_.back();
        geometry_[c->index_]->index_ = c->index_;
        geometry_.pop_back();
    } else if (c->attached_) {
        DestroyFixtures(c);
        RigidBody* rb = c->attached_;
        c->attached_ = nullptr;
        if (rb->body_) {
            rb->body_->ResetMassData();
            RefreshBodyShapeFigures(rb);
        }
    }
    c->fixtures_.clear();
}

void PhysicsWorld::CreateBody(RigidBody* rb, const Vec2& velocity, float angularVelocity) {
    Node* n = rb->GetNode();
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    Vec2 at{p.x, p.y}, v = velocity;
    float angle = a;
    b2World* w = world_.get();
    if (Frame* f = rb->frame_) {
        const float t = f->LiveTwist();
        at = Rot(at - f->LiveOrigin(), -t);
        v = Rot(v, -t);
        angle = a - t;
        w = f->world.get();
    }
    b2BodyDef def;
    def.type = rb->type_ == BodyType::Dynamic ? b2_dynamicBody : b2_kinematicBody;
    def.position.Set(at.x, at.y);
    def.angle = angle;
    def.linearVelocity.Set(v.x, v.y);
    def.angularVelocity = angularVelocity * kDeg2Rad;
    def.gravityScale = rb->gravity_ ? 1.0f : 0.0f;
    def.bullet = rb->detection_ == CollisionDetection::ContinuousDynamic;
    def.fixedRotation = rb->fixedRotation_;
    def.linearDamping = rb->linearDamping_;
    def.angularDamping = rb->angularDamping_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = w->CreateBody(&def);
    if (const Frame* f = rb->frame_) {
        rb->stillAt_ = at;
        rb->stillTurnMin_ = rb->stillTurnMax_ = f->turned;
    }
    rb->swing_ = glm::normalize(RotZ(-a) * q);
    rb->z_ = p.z;
    rb->scale_ = PlaneScale(n);
    rb->seenVersion_ = n->WorldVersion();
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
}

void PhysicsWorld::Enter(RigidBody* rb) {
    if (rb->body_) return;
    rb->physics_ = this;
    Node* n = rb->GetNode();
    rb->frame_ = FrameOf(n->Parent());
    CreateBody(rb, rb->pendingVel_, rb->pendingAngVel_);
    rb->index_ = bodies_.size();
    bodies_.push_back(rb);
    // Colliders of this node that entered first as static geometry move onto the body.
    const auto& comps = n->AllComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->ownBody_) {
            Leave(c);
            Enter(c);
        }
    RefreshBodyShapeFigures(rb);
}

void PhysicsWorld::Leave(RigidBody* rb) {
    if (!rb->body_) return;
    Node* n = rb->GetNode();
    const auto& comps = n->AllComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) {
            c->fixtures_.clear();  // go with the body
            c->attached_ = nullptr;
        }
    DropHeld(rb);
    rb->frameHoldOff_ = 0;
    silent_ = true;
    rb->body_->GetWorld()->DestroyBody(rb->body_);
    silent_ = false;
    rb->body_ = nullptr;
    rb->frame_ = nullptr;
    rb->pendingVel_ = {0, 0};
    rb->pendingAngVel_ = 0;
    bodies_[rb->index_] = bodies_.back();
    bodies_[rb->index_]->index_ = rb->index_;
    bodies_.pop_back();
    // Only the body went (the node is still in play): its colliders stay as static geometry.
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && !c->InPlay() && c->ActiveAndEnabled()) Enter(c);
}

void PhysicsWorld::ScanExisting(World& world) {
    scanned_ = true;
    const auto& comps = world.RegisteredComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* f = dynamic_cast<PhysicsFrame*>(comps[i]); f && f->ActiveAndEnabled() && !f->physics_) {
            f->physics_ = this;
            AddFrame(f);
        }
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* rb = dynamic_cast<RigidBody*>(comps[i]); rb && rb->ActiveAndEnabled()) Enter(rb);
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i]); c && c->ActiveAndEnabled()) Enter(c);
}

// ---- transform sync --------------------------------------------------------------------------

void PhysicsWorld::SyncGeometry(Collider* c, float dt) {
    Node* n = c->GetNode();
    b2Body* b = c->ownBody_;
    auto stop = [&] {
        if (!c->moving_) return;
        b->SetLinearVelocity({0, 0});
        b->SetAngularVelocity(0);
        c->moving_ = false;
    };
    if (n->WorldVersion() == c->seenVersion_) {
        stop();
        return;
    }
    Vec3 p = n->Position();
    float a = TwistZ(n->Rotation());
    c->seenVersion_ = n->WorldVersion();
    Vec2 s = PlaneScale(n);
    if (s != c->scale_) Reshape(c);
    const float speed = SweepTo(b, {p.x, p.y}, a, c->reach_, 1e-7f, dt);
    if (speed < 0) {
        stop();
        return;
    }
    c->moving_ = true;
    // Volumes push nothing: only solid geometry sweeps over bodies.
    // Only a wall with a moving body near it (a contact, touching or not: their boxes overlap)
    // needs its sweep cut into sub-steps; a maze whose balls are all solved in its own frame
    // sweeps nothing.
    if (!c->IsTrigger() && NearDynamic(b)) maxWallSpeed_ = std::max(maxWallSpeed_, speed);
}

void PhysicsWorld::SyncBody(RigidBody* rb, float dt) {
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
    Node* n = rb->GetNode();
    b2Body* b = rb->body_;
    rb->awakeBefore_ = b->IsAwake();
    Node* parent = n->Parent();
    // A jammed body's time in the world's own solve is up: look at its frame again.
    if (rb->frameHoldOff_ > 0 && --rb->frameHoldOff_ == 0) rb->seenParent_ = nullptr;
    // A new parent may keep the world pose (and the version): look at it first.
    if (parent != rb->seenParent_ && !frames_.empty()) {
        Frame* f = rb->frameHoldOff_ > 0 ? nullptr : FrameOf(parent);
        if (f != rb->frame_) {
            MoveBody(rb, f);
            return;
        }
    }
    if (n->WorldVersion() == rb->seenVersion_) return;
    if (rb->frame_) {
        SyncFrameBody(rb);
        return;
    }
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    // Split the change into what the parent did (carried: swept by velocity) and what was done
    // to the node itself (a jump). A new parent counts as carrying.
    bool own = parent == rb->seenParent_ &&
               (n->LocalPosition() != rb->writtenLocalPos_ || n->LocalRotation() != rb->writtenLocalRot_);
    b2Vec2 bp = b->GetPosition();
    float ba = b->GetAngle();
    b2Vec2 carried(p.x, p.y);
    float carriedA = a;
    if (own) {
        if (parent) {
            Vec3 e = parent->TransformPoint(rb->writtenLocalPos_);
            carried.Set(e.x, e.y);
            carriedA = TwistZ(parent->Rotation() * rb->writtenLocalRot_);
        } else {
            carried = bp;
            carriedA = ba;
        }
    }
    b2Vec2 jump(p.x - carried.x, p.y - carried.y);
    float jumpA = WrapPi(a - carriedA);
    b2Vec2 carry = carried - bp;
    float carryA = WrapPi(carriedA - ba);
    if (Len(carry) > kMaxSweep || std::fabs(carryA) > kMaxSweepAngle) {
        jump += carry;
        jumpA += carryA;
        carry.SetZero();
        carryA = 0;
    }
    if (Len(jump) > 1e-7f || std::fabs(jumpA) > 1e-7f) {
        bp += jump;
        ba += jumpA;
        b->SetTransform(bp, ba);
        b->SetAwake(true);
        rb->awakeBefore_ = true;
    }
    if (Len(carry) > 1e-7f || std::fabs(carryA) > 1e-7f) {
        float inv = 1.0f / dt;
        b2Transform to(bp + carry, b2Rot(ba + carryA));
        b2Vec2 cmTo = b2Mul(to, b->GetLocalCenter());
        b2Vec2 cmFrom = b->GetWorldCenter();
        rb->carryVel_ = {(cmTo.x - cmFrom.x) * inv, (cmTo.y - cmFrom.y) * inv};
        rb->carryAngVel_ = carryA * inv;
        b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        b->SetAngularVelocity(b->GetAngularVelocity() + rb->carryAngVel_);
        b->SetAwake(true);
        rb->awakeBefore_ = true;
    }
    SyncShapeAndSeen(rb, p, q, a);
}

// What both syncs end with: a new scale reshapes the colliders; the pose the body was synced to
// is what the next step compares with.
void PhysicsWorld::SyncShapeAndSeen(RigidBody* rb, const Vec3& p, const Quat& q, float a) {
    Node* n = rb->GetNode();
    Vec2 s = PlaneScale(n);
    if (s != rb->scale_) {
        rb->scale_ = s;
        const auto& comps = n->AllComponents();
        for (size_t i = 0; i < comps.size(); ++i)
            if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) Reshape(c);
        RefreshBodyShapeFigures(rb);
    }
    rb->swing_ = glm::normalize(RotZ(-a) * q);
    rb->z_ = p.z;
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->seenVersion_ = n->WorldVersion();
}

void PhysicsWorld::WriteBack(RigidBody* rb) {
    b2Body* b = rb->body_;
    bool awake = b->IsAwake();
    if (awake && (rb->carryVel_.x != 0 || rb->carryVel_.y != 0 || rb->carryAngVel_ != 0)) {
        // Velocity stays in world space: the parent's motion was lent for this step only.
        b->SetLinearVelocity(b->GetLinearVelocity() - b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        b->SetAngularVelocity(b->GetAngularVelocity() - rb->carryAngVel_);
    }
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
    if (!awake && !rb->awakeBefore_) return;
    Node* n = rb->GetNode();
    const b2Vec2& p = b->GetPosition();
    if (const Frame* f = rb->frame_) {
        // Back from the frame's coordinates (the node follows the frame by its parents anyway).
        Vec2 at = f->origin + Rot({p.x, p.y}, f->twist);
        n->SetPositionAndRotation(Vec3(at.x, at.y, rb->z_), RotZ(b->GetAngle() + f->twist) * rb->swing_);
    } else {
        n->SetPositionAndRotation(Vec3(p.x, p.y, rb->z_), RotZ(b->GetAngle()) * rb->swing_);
    }
    (void)n->WorldMatrix();  // settle the cache so the next change bumps the version
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->seenVersion_ = n->WorldVersion();
}

bool PhysicsWorld::NeedContinuous(const Frame* frame, float dt, bool withWalls, float wallSpeed) const {
    if (policy_ != ContinuousPolicy::WhenNeeded) return policy_ == ContinuousPolicy::Always;
    // A frame knows all the walls its bodies can meet: the thinnest one's half thickness is
    // margin too (a centre that has not passed a wall's middle is pushed back out on its side).
    // The world's own geometry may hold anything, so there the walls count as lines.
    const float wallInner = frame ? ThinnestWall(*frame) : 0.0f;
    for (const RigidBody* rb : bodies_) {
        if (rb->frame_ != frame) continue;
        if (rb->detection_ == CollisionDetection::Discrete || rb->type_ != BodyType::Dynamic) continue;
        const b2Body* b = rb->body_;
        if (!b->IsAwake()) continue;
        // Against any wall: the body's full velocity (its own and what its parent lends it) plus
        // the fastest moving wall point. Sub-steps already keep the walls' sweep short: then what
        // counts is the body's motion against the parent that carries it, walls and all.
        const b2Vec2 v = b->GetLinearVelocity();
        const float rel = withWalls ? Len(v) + wallSpeed : Len(v - b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        if (rel * dt > kContinuousFraction * (rb->innerRadius_ + wallInner)) return true;
    }
    return false;
}

// ---- the step ------------------------------------------------------------------------------

int PhysicsWorld::SubSteps(float wallSpeed, float dt) {
    return std::clamp(static_cast<int>(std::ceil(wallSpeed * dt / kSubStepWallMove)), 1, kMaxSubSteps);
}

int PhysicsWorld::StepWorld(b2World& w, const Frame* frame, float dt, float wallSpeed, bool& continuous) {
    const int subSteps = SubSteps(wallSpeed, dt);
    const float subDt = dt / static_cast<float>(subSteps);
    continuous = NeedContinuous(frame, subDt, subSteps == 1, wallSpeed);
    w.SetContinuousPhysics(continuous);
    for (int i = 0; i < subSteps; ++i) w.Step(subDt, velocityIterations_, positionIterations_);
    return subSteps;
}

void PhysicsWorld::PhysicsSolve(World& world, float dt) {
    if (!scanned_) ScanExisting(world);
    if (dt <= 0) return;
    stepDt_ = dt;
    maxWallSpeed_ = 0;
    for (auto& f : frames_) {
        PoseFrame(*f);
        // The step is solved where the frame stood when it began, as the world's own solve does
        // with carried bodies: gravity in those axes.
        Vec2 g = Rot(Gravity(), -(f->lastTwist + 0.5f * WrapPi(f->twist - f->lastTwist)));
        f->world->SetGravity({g.x, g.y});
    }
    for (size_t i = 0; i < geometry_.size(); ++i) SyncGeometry(geometry_[i], dt);
    for (auto& f : frames_)
        for (size_t i = 0; i < f->geometry.size(); ++i) SyncFrameCopy(f->geometry[i], dt);
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(bodies_[i], dt);
    bool continuous = false;
    lastSubSteps_ = StepWorld(*world_, nullptr, dt, maxWallSpeed_, continuous);
    for (auto& f : frames_) {
        TurnFrameVelocities(*f);
        LendFrameMotion(*f, dt, SubSteps(f->maxWallSpeed, dt));
        bool c = false;
        StepWorld(*f->world, f.get(), dt, f->maxWallSpeed, c);
        continuous = continuous || c;
    }
    lastContinuous_ = continuous;
    continuousSteps_ += lastContinuous_ ? 1 : 0;
    ++steps_;
    for (size_t i = 0; i < bodies_.size(); ++i) WriteBack(bodies_[i]);
    if (!frames_.empty()) WatchJams();
    for (size_t i = 0; i < holders_.size();) {
        RigidBody* rb = holders_[i];
        if (rb->moved_) SettleHeld(rb);
        if (i < holders_.size() && holders_[i] == rb) ++i;  // settled bodies leave the list
    }
    Dispatch();
}

// ---- moving frames ---------------------------------------------------------------------------

PhysicsWorld::Frame* PhysicsWorld::FrameOf(const Node* n) const {
    if (frames_.empty()) return nullptr;
    for (; n; n = n->Parent())
        for (const auto& f : frames_)
            if (f->node == n) return f.get();
    return nullptr;
}

void PhysicsWorld::PoseFrame(Frame& f) {
    const float t = f.LiveTwist();
    const Vec2 o = f.LiveOrigin();
    f.lastTwist = f.posed ? f.twist : t;
    f.lastOrigin = f.posed ? f.origin : o;
    if (f.posed) f.turned += WrapPi(t - f.twist);
    f.twist = t;
    f.origin = o;
    f.posed = true;
    f.maxWallSpeed = 0;
}

// What the world's own solve does to a carried body while its parent moves, done here to the
// frame's bodies: damping acts on the motion the frame lends (air drag is the world's, not the
// maze's), and a moving frame wakes what sleeps in it, as moving walls would.
void PhysicsWorld::LendFrameMotion(Frame& f, float dt, int subSteps) {
    const float turn = WrapPi(f.twist - f.lastTwist);
    if (std::fabs(turn) < 1e-6f && glm::length(f.origin - f.lastOrigin) < 1e-7f) return;
    const float inv = 1.0f / dt;
    const float h = dt / static_cast<float>(subSteps);
    for (RigidBody* rb : bodies_) {
        if (rb->frame_ != &f || rb->type_ != BodyType::Dynamic) continue;
        b2Body* b = rb->body_;
        // Box2D damps v by 1 / (1 + h c) each sub-step; lending the carry first and taking it off
        // after damps the carry away too, which is lending x = -((1 + h c)^n - 1) carry (capped).
        if (rb->linearDamping_ > 0) {
            const b2Vec2 c = b->GetWorldCenter();
            const Vec2 at{c.x, c.y};
            const Vec2 was = f.lastOrigin + Rot(at, f.lastTwist);
            const Vec2 now = f.origin + Rot(at, f.twist);
            const Vec2 carry = Rot((now - was) * inv, -f.twist);
            Vec2 x = carry * -(std::pow(1.0f + h * rb->linearDamping_, static_cast<float>(subSteps)) - 1.0f);
            const float most = kMaxFrameDrag * dt;
            const float len = glm::length(x);
            if (len > most) x *= most / len;
            b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(x.x, x.y));
        }
        if (rb->angularDamping_ > 0)
            b->SetAngularVelocity(b->GetAngularVelocity() -
                                  turn * inv * (std::pow(1.0f + h * rb->angularDamping_, static_cast<float>(subSteps)) - 1.0f));
        b->SetAwake(true);
    }
}

void PhysicsWorld::WatchJams() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* rb = bodies_[i];
        const Frame* f = rb->frame_;
        if (!f || rb->type_ != BodyType::Dynamic) continue;
        b2Body* b = rb->body_;
        const b2Vec2& p = b->GetPosition();
        const Vec2 at{p.x, p.y};
        if (glm::length(at - rb->stillAt_) > kJamMove || !b->IsAwake()) {
            rb->stillAt_ = at;
            rb->stillTurnMin_ = rb->stillTurnMax_ = f->turned;
            continue;
        }
        rb->stillTurnMin_ = std::min(rb->stillTurnMin_, f->turned);
        rb->stillTurnMax_ = std::max(rb->stillTurnMax_, f->turned);
        if (rb->stillTurnMax_ - rb->stillTurnMin_ < kJamTurn) continue;
        // Held by walls alone: a ball kept still by others in a pile is not jammed (the pile moves).
        int walls = 0;
        bool byBodies = false;
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
            const b2Contact* k = e->contact;
            if (!k->IsTouching() || k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor()) continue;
            if (e->other->GetType() == b2_dynamicBody) byBodies = true;
            else ++walls;
        }
        if (walls < 2 || byBodies) continue;
        rb->frameHoldOff_ = kJamHoldOffSteps;
        MoveBody(rb, nullptr);
    }
}

// A carried body's velocity stays in world axes: after the step, in the axes of the frame where
// it now stands, it is turned back by the frame's turn.
void PhysicsWorld::TurnFrameVelocities(Frame& f) {
    const float turn = WrapPi(f.twist - f.lastTwist);
    if (std::fabs(turn) < 1e-6f) return;
    for (RigidBody* rb : bodies_) {
        if (rb->frame_ != &f || rb->type_ != BodyType::Dynamic) continue;
        b2Body* b = rb->body_;
        const b2Vec2 v = b->GetLinearVelocity();
        const Vec2 back = Rot({v.x, v.y}, -turn);
        b->SetLinearVelocity({back.x, back.y});
    }
}

float PhysicsWorld::ThinnestWall(const Frame& f) {
    if (f.thinnestWall >= 0) return f.thinnestWall;
    float t = 1e30f;
    for (const Collider* c : f.geometry)
        if (!c->IsTrigger()) t = std::min(t, std::max(c->InnerRadius(), 0.0f));
    f.thinnestWall = t > 1e29f ? 0.0f : t;
    return f.thinnestWall;
}

void PhysicsWorld::AddFrame(PhysicsFrame* pf) {
    for (auto& f : frames_)
        if (f->owner == pf) return;
    auto f = std::make_unique<Frame>();
    f->owner = pf;
    f->node = pf->GetNode();
    f->world = std::make_unique<b2World>(world_->GetGravity());
    f->listener = std::make_unique<Listener>(this);
    f->world->SetContactListener(f->listener.get());
    Frame* raw = f.get();
    frames_.push_back(std::move(f));
    // What is already under the node joins it: geometry gets a still copy (an inner frame's
    // geometry stays with the inner one), carried bodies move over.
    for (size_t i = 0; i < geometry_.size(); ++i) {
        Collider* c = geometry_[i];
        if (FrameOf(c->GetNode()) != raw) continue;
        RemoveFrameCopy(c);
        AddFrameCopy(c, raw);
    }
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (FrameOf(bodies_[i]->GetNode()->Parent()) == raw) MoveBody(bodies_[i], raw);
}

void PhysicsWorld::RemoveFrame(PhysicsFrame* pf) {
    auto it = std::find_if(frames_.begin(), frames_.end(), [pf](const auto& f) { return f->owner == pf; });
    if (it == frames_.end()) return;
    std::unique_ptr<Frame> gone = std::move(*it);
    frames_.erase(it);
    Frame* f = gone.get();
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->frame_ == f) MoveBody(bodies_[i], FrameOf(bodies_[i]->GetNode()->Parent()));
    while (!f->geometry.empty()) RemoveFrameCopy(f->geometry.back());
    for (size_t i = 0; i < geometry_.size(); ++i)
        if (!geometry_[i]->frame_)
            if (Frame* outer = FrameOf(geometry_[i]->GetNode())) AddFrameCopy(geometry_[i], outer);
    f->world->SetContactListener(nullptr);
}

void PhysicsWorld::AddFrameCopy(Collider* c, Frame* f) {
    Node* n = c->GetNode();
    Vec3 p = n->Position();
    const float t = f->LiveTwist();
    Vec2 at = Rot(Vec2{p.x, p.y} - f->LiveOrigin(), -t);
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(at.x, at.y);
    def.angle = TwistZ(n->Rotation()) - t;
    c->frameBody_ = f->world->CreateBody(&def);
    c->frame_ = f;
    c->frameSeenVersion_ = n->WorldVersion();
    c->frameMoving_ = false;
    std::swap(c->fixtures_, c->frameFixtures_);
    BuildFixtures(c, c->frameBody_);
    std::swap(c->fixtures_, c->frameFixtures_);
    c->frameIndex_ = f->geometry.size();
    f->geometry.push_back(c);
    f->thinnestWall = -1;
}

void PhysicsWorld::RemoveFrameCopy(Collider* c) {
    Frame* f = c->frame_;
    if (!f) return;
    silent_ = true;
    f->world->DestroyBody(c->frameBody_);
    silent_ = false;
    c->frameBody_ = nullptr;
    c->frameFixtures_.clear();
    f->geometry[c->frameIndex_] = f->geometry.back();
    f->geometry[c->frameIndex_]->frameIndex_ = c->frameIndex_;
    f->geometry.pop_back();
    f->thinnestWall = -1;
    c->frame_ = nullptr;
}

// Geometry under the frame that moves against it (rare: walls stand still in their maze) moves
// in the frame's world as geometry does in the world's own.
void PhysicsWorld::SyncFrameCopy(Collider* c, float dt) {
    Node* n = c->GetNode();
    b2Body* b = c->frameBody_;
    Frame* f = c->frame_;
    auto stop = [&] {
        if (!c->frameMoving_) return;
        b->SetLinearVelocity({0, 0});
        b->SetAngularVelocity(0);
        c->frameMoving_ = false;
    };
    if (n->WorldVersion() == c->frameSeenVersion_) {
        stop();
        return;
    }
    c->frameSeenVersion_ = n->WorldVersion();
    Vec3 p = n->Position();
    Vec2 at = Rot(Vec2{p.x, p.y} - f->origin, -f->twist);
    // Below 1e-5 it is the rounding of turning there and back, not motion.
    const float speed = SweepTo(b, {at.x, at.y}, TwistZ(n->Rotation()) - f->twist, c->reach_, 1e-5f, dt);
    if (speed < 0) {
        stop();
        return;
    }
    c->frameMoving_ = true;
    if (!c->IsTrigger()) f->maxWallSpeed = std::max(f->maxWallSpeed, speed);
}

// A body in a frame: the frame's motion carries it without a velocity (its coordinates do not
// change); a change made to the node itself, or a new parent in the same frame, is a jump.
void PhysicsWorld::SyncFrameBody(RigidBody* rb) {
    Node* n = rb->GetNode();
    Node* parent = n->Parent();
    b2Body* b = rb->body_;
    const Frame* f = rb->frame_;
    bool own = parent != rb->seenParent_ || n->LocalPosition() != rb->writtenLocalPos_ ||
               n->LocalRotation() != rb->writtenLocalRot_;
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    if (own) {
        Vec2 at = Rot(Vec2{p.x, p.y} - f->origin, -f->twist);
        b2Vec2 d(at.x - b->GetPosition().x, at.y - b->GetPosition().y);
        float da = WrapPi(a - f->twist - b->GetAngle());
        if (Len(d) > 1e-5f || std::fabs(da) > 1e-5f) {
            b->SetTransform({at.x, at.y}, b->GetAngle() + da);
            b->SetAwake(true);
            rb->awakeBefore_ = true;
        }
    }
    SyncShapeAndSeen(rb, p, q, a);
}

// Into or out of a frame's world: the body is made again there with the same pose and velocity
// (world axes, its own motion), and what it touched is held until the new world finds it again.
void PhysicsWorld::MoveBody(RigidBody* rb, Frame* to) {
    b2Body* old = rb->body_;
    for (b2ContactEdge* e = old->GetContactList(); e; e = e->next) {
        b2Contact* k = e->contact;
        if (!k->IsTouching()) continue;
        const bool mineA = k->GetFixtureA()->GetBody() == old;
        Collider* mine = ColliderOf(mineA ? k->GetFixtureA() : k->GetFixtureB());
        Collider* other = ColliderOf(mineA ? k->GetFixtureB() : k->GetFixtureA());
        bool known = false;
        for (const HeldTouch& h : rb->held_) known = known || (h.mine == mine && h.other == other);
        if (!known)
            rb->held_.push_back({mine, other, mine->serial_, other->serial_,
                                 k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor()});
    }
    if (!rb->held_.empty() && std::find(holders_.begin(), holders_.end(), rb) == holders_.end()) holders_.push_back(rb);
    const Vec2 v = rb->Velocity();
    const float w = rb->AngularVelocity();
    Node* n = rb->GetNode();
    const auto& comps = n->AllComponents();
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) c->fixtures_.clear();
    silent_ = true;
    old->GetWorld()->DestroyBody(old);
    silent_ = false;
    rb->frame_ = to;
    CreateBody(rb, v, w);
    for (size_t i = 0; i < comps.size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(comps[i].get()); c && c->attached_ == rb) BuildFixtures(c, rb->body_);
    RefreshBodyShapeFigures(rb);
    rb->awakeBefore_ = true;
    rb->moved_ = true;
}

// After the first step in its new world: a held touch whose other side is in that world and was
// not found again has ended (a volume sees the body leave); one whose other side is elsewhere
// waits for the body to come back.
void PhysicsWorld::SettleHeld(RigidBody* rb) {
    rb->moved_ = false;
    auto here = [rb](const Collider* o) {
        if (o->attached_) return o->attached_->frame_ == rb->frame_;
        return rb->frame_ ? o->frame_ == rb->frame_ : o->ownBody_ != nullptr;
    };
    for (size_t i = 0; i < rb->held_.size();) {
        const HeldTouch h = rb->held_[i];
        const bool alive = Alive(h.mine, h.mineSerial) && Alive(h.other, h.otherSerial);
        if (alive && !here(h.other)) {
            ++i;
            continue;
        }
        if (alive && h.sensor) events_.push_back({Event::TriggerExit, h.mine, h.other, h.mineSerial, h.otherSerial});
        rb->held_.erase(rb->held_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (rb->held_.empty()) DropHeld(rb);
}

bool PhysicsWorld::SwallowHeld(Collider* a, Collider* b) {
    if (holders_.empty()) return false;
    for (Collider* mine : {a, b}) {
        RigidBody* rb = mine->attached_;
        if (!rb || rb->held_.empty()) continue;
        Collider* other = mine == a ? b : a;
        for (size_t i = 0; i < rb->held_.size(); ++i) {
            const HeldTouch& h = rb->held_[i];
            if (h.mine != mine || h.other != other || h.mineSerial != mine->serial_ || h.otherSerial != other->serial_)
                continue;
            rb->held_.erase(rb->held_.begin() + static_cast<std::ptrdiff_t>(i));
            if (rb->held_.empty()) DropHeld(rb);
            return true;
        }
    }
    return false;
}

void PhysicsWorld::DropHeld(RigidBody* rb) {
    rb->held_.clear();
    auto it = std::find(holders_.begin(), holders_.end(), rb);
    if (it != holders_.end()) holders_.erase(it);
}

// ---- events --------------------------------------------------------------------------------

bool PhysicsWorld::Alive(const Collider* c, uint32_t serial) const {
    return c && c->InPlay() && c->serial_ == serial;
}

void PhysicsWorld::Forget(const Collider* c) {
    for (auto& e : events_) {
        if (e.a == c) e.a = nullptr;
        if (e.b == c) e.b = nullptr;
    }
    for (size_t i = 0; i < holders_.size();) {
        RigidBody* rb = holders_[i];
        auto& held = rb->held_;
        held.erase(std::remove_if(held.begin(), held.end(), [c](const HeldTouch& h) { return h.mine == c || h.other == c; }),
                   held.end());
        if (held.empty()) DropHeld(rb);
        else ++i;
    }
}

void PhysicsWorld::Deliver(const Event& e, Collider* self, Collider* other) {
    Node* n = self->GetNode();
    uint32_t selfSerial = self == e.a ? e.serialA : e.serialB;
    uint32_t otherSerial = self == e.a ? e.serialB : e.serialA;
    // By index: handlers may add components to the node.
    for (size_t i = 0; i < n->AllComponents().size(); ++i) {
        Component* comp = n->AllComponents()[i].get();
        if (!comp->ActiveAndEnabled()) continue;
        switch (e.kind) {
        case Event::TriggerEnter: comp->OnTriggerEnter(*other); break;
        case Event::TriggerExit: comp->OnTriggerExit(*other); break;
        case Event::CollisionEnter: {
            Collision col{other->GetNode(), other->attached_, other};
            comp->OnCollisionEnter(col);
            break;
        }
        }
        // A handler that takes either side out of play ends this event.
        if (!Alive(self, selfSerial) || !Alive(other, otherSerial)) return;
    }
}

void PhysicsWorld::Dispatch() {
    dispatching_ = true;
    // Handlers never run inside Box2D; they may create and remove bodies freely. Bodies they
    // create report their contacts at the next step.
    for (size_t i = 0; i < events_.size(); ++i) {
        Event e = events_[i];
        if (!Alive(e.a, e.serialA) || !Alive(e.b, e.serialB)) continue;
        Deliver(e, e.a, e.b);
        e = events_[i];  // a handler may have freed a side
        if (!Alive(e.a, e.serialA) || !Alive(e.b, e.serialB)) continue;
        Deliver(e, e.b, e.a);
    }
    events_.clear();
    dispatching_ = false;
}

// ---- queries -------------------------------------------------------------------------------

Collider* PhysicsWorld::OverlapPoint(const Vec2& p, bool includeTriggers) const {
    struct Query : b2QueryCallback {
        b2Vec2 p;
        bool triggers;
        Collider* found = nullptr;
        bool ReportFixture(b2Fixture* f) override {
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

bool PhysicsWorld::Raycast(const Vec2& from, const Vec2& to, RaycastHit& hit, bool includeTriggers) const {
    struct Ray : b2RayCastCallback {
        bool triggers;
        RaycastHit best;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            if (f->IsSensor() && !triggers) return -1.0f;
            best = {ColliderOf(f), {point.x, point.y}, {normal.x, normal.y}, fraction};
            return fraction;  // clip to the closest so far
        }
    } r;
    r.triggers = includeTriggers;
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
        if (fr.best.collider && (!r.best.collider || fr.best.fraction < r.best.fraction)) {
            r.best = fr.best;
            r.best.point = o + Rot(fr.best.point, t);
            r.best.normal = Rot(fr.best.normal, t);
        }
    }
    if (!r.best.collider) return false;
    hit = r.best;
    return true;
}

} // namespace engine

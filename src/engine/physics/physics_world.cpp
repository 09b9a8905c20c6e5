// Binds Box2D to the node tree: body and fixture life, transform sync both ways, the
// continuous-collision policy, and event dispatch after the solve.
#include "engine/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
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
Collider* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Near-duplicate points make Box2D's chains and polygons degenerate.
void AddPoint(std::vector<b2Vec2>& out, const b2Vec2& p) {
    if (!out.empty() && b2DistanceSquared(out.back(), p) < 4 * b2_linearSlop * b2_linearSlop) return;
    out.push_back(p);
}

} // namespace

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
        rb->physics_ = nullptr;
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
}

void PhysicsWorld::Leave(Collider* c) {
    if (c->ownBody_) {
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

void PhysicsWorld::Enter(RigidBody* rb) {
    if (rb->body_) return;
    rb->physics_ = this;
    Node* n = rb->GetNode();
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    float a = TwistZ(q);
    b2BodyDef def;
    def.type = rb->type_ == BodyType::Dynamic ? b2_dynamicBody : b2_kinematicBody;
    def.position.Set(p.x, p.y);
    def.angle = a;
    def.linearVelocity.Set(rb->pendingVel_.x, rb->pendingVel_.y);
    def.angularVelocity = rb->pendingAngVel_ * kDeg2Rad;
    def.gravityScale = rb->gravity_ ? 1.0f : 0.0f;
    def.bullet = rb->detection_ == CollisionDetection::ContinuousDynamic;
    def.fixedRotation = rb->fixedRotation_;
    def.linearDamping = rb->linearDamping_;
    def.angularDamping = rb->angularDamping_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = world_->CreateBody(&def);
    rb->swing_ = glm::normalize(RotZ(-a) * q);
    rb->z_ = p.z;
    rb->scale_ = PlaneScale(n);
    rb->seenVersion_ = n->WorldVersion();
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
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
    silent_ = true;
    world_->DestroyBody(rb->body_);
    silent_ = false;
    rb->body_ = nullptr;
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
    b2Vec2 d(p.x - b->GetPosition().x, p.y - b->GetPosition().y);
    float da = WrapPi(a - b->GetAngle());
    float dist = Len(d);
    if (dist < 1e-7f && std::fabs(da) < 1e-7f) {
        stop();
        return;
    }
    if (dist > kMaxSweep || std::fabs(da) > kMaxSweepAngle) {
        stop();
        b->SetTransform({p.x, p.y}, b->GetAngle() + da);
        b->SetAwake(true);
        return;
    }
    // Reach the node's pose at the end of this step, so what it pushes feels the motion.
    float inv = 1.0f / dt;
    b->SetLinearVelocity({d.x * inv, d.y * inv});
    b->SetAngularVelocity(da * inv);
    c->moving_ = true;
    // Volumes push nothing: only solid geometry sweeps over bodies.
    if (!c->IsTrigger()) maxWallSpeed_ = std::max(maxWallSpeed_, (dist + std::fabs(da) * c->reach_) * inv);
}

void PhysicsWorld::SyncBody(RigidBody* rb, float dt) {
    rb->carryVel_ = {0, 0};
    rb->carryAngVel_ = 0;
    Node* n = rb->GetNode();
    b2Body* b = rb->body_;
    rb->awakeBefore_ = b->IsAwake();
    if (n->WorldVersion() == rb->seenVersion_) return;
    Node* parent = n->Parent();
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
    rb->seenParent_ = parent;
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
    n->SetPositionAndRotation(Vec3(p.x, p.y, rb->z_), RotZ(b->GetAngle()) * rb->swing_);
    (void)n->WorldMatrix();  // settle the cache so the next change bumps the version
    rb->seenParent_ = n->Parent();
    rb->writtenLocalPos_ = n->LocalPosition();
    rb->writtenLocalRot_ = n->LocalRotation();
    rb->seenVersion_ = n->WorldVersion();
}

bool PhysicsWorld::NeedContinuous(float dt, bool withWalls) const {
    if (policy_ != ContinuousPolicy::WhenNeeded) return policy_ == ContinuousPolicy::Always;
    for (const RigidBody* rb : bodies_) {
        if (rb->detection_ == CollisionDetection::Discrete || rb->type_ != BodyType::Dynamic) continue;
        const b2Body* b = rb->body_;
        if (!b->IsAwake()) continue;
        // Against any wall: the body's full velocity (its own and what its parent lends it) plus
        // the fastest moving wall point. Sub-steps already keep the walls' sweep short: then what
        // counts is the body's motion against the parent that carries it, walls and all.
        const b2Vec2 v = b->GetLinearVelocity();
        const float rel = withWalls ? Len(v) + maxWallSpeed_ : Len(v - b2Vec2(rb->carryVel_.x, rb->carryVel_.y));
        if (rel * dt > kContinuousFraction * rb->innerRadius_) return true;
    }
    return false;
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsWorld::PhysicsSolve(World& world, float dt) {
    if (!scanned_) ScanExisting(world);
    if (dt <= 0) return;
    stepDt_ = dt;
    maxWallSpeed_ = 0;
    for (size_t i = 0; i < geometry_.size(); ++i) SyncGeometry(geometry_[i], dt);
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(bodies_[i], dt);
    const int subSteps = std::clamp(static_cast<int>(std::ceil(maxWallSpeed_ * dt / kSubStepWallMove)), 1, kMaxSubSteps);
    const float subDt = dt / static_cast<float>(subSteps);
    lastContinuous_ = NeedContinuous(subDt, subSteps == 1);
    continuousSteps_ += lastContinuous_ ? 1 : 0;
    lastSubSteps_ = subSteps;
    world_->SetContinuousPhysics(lastContinuous_);
    for (int i = 0; i < subSteps; ++i) world_->Step(subDt, velocityIterations_, positionIterations_);
    ++steps_;
    for (size_t i = 0; i < bodies_.size(); ++i) WriteBack(bodies_[i]);
    Dispatch();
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
    if (!r.best.collider) return false;
    hit = r.best;
    return true;
}

} // namespace engine

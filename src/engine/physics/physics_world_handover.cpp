// Bodies handed between the world and a frame: the jam watch that sends a stuck body to the
// world's own solve, the move itself, and the touches held across it.
#include "engine/physics/physics_world_impl.h"

#include <algorithm>

#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

// A body's touching solid contacts: how many walls, and the bodies it rests on or against.
template <class OnBody>
int TouchingWalls(b2Body* b, OnBody&& onBody) {
    int walls = 0;
    for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
        const b2Contact* k = e->contact;
        if (!k->IsTouching() || k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor()) continue;
        if (e->other->GetType() == b2_dynamicBody) onBody(e->other);
        else ++walls;
    }
    return walls;
}

RigidBody* BodyOf(b2Body* b) { return reinterpret_cast<RigidBody*>(b->GetUserData().pointer); }

} // namespace

void PhysicsWorld::WatchJams() {
    // Bodies of a frame that stayed put through the jam turn; most steps have none.
    std::vector<RigidBody*>& still = jamStill_;
    still.clear();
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
        if (rb->stillTurnMax_ - rb->stillTurnMin_ >= kJamTurn) still.push_back(rb);
    }
    if (still.empty()) return;
    // Held by walls alone: a ball kept still by others in a pile is not jammed (the pile moves),
    // but a few balls wedged against each other between walls are, all of them still through the
    // turn and touching nothing else that moves (two balls bridging a gap between a peg and a
    // corner hold each other there as firmly as one ball in a crevice).
    std::vector<RigidBody*>& group = jamGroup_;
    std::vector<RigidBody*>& done = jamSeen_;
    done.clear();
    for (RigidBody* first : still) {
        if (std::find(done.begin(), done.end(), first) != done.end()) continue;
        group.assign(1, first);
        done.push_back(first);
        int walls = 0;
        bool free = false;
        for (size_t g = 0; g < group.size(); ++g)
            walls += TouchingWalls(group[g]->body_, [&](b2Body* other) {
                RigidBody* o = BodyOf(other);
                if (std::find(group.begin(), group.end(), o) != group.end()) return;
                if (std::find(still.begin(), still.end(), o) == still.end()) {
                    free = true;  // rests on a body that moves: a pile
                    return;
                }
                group.push_back(o);
                done.push_back(o);
            });
        if (free || walls < 2) continue;
        for (RigidBody* rb : group) {
            rb->frameHoldOff_ = kJamHoldOffSteps;
            MoveBody(rb, nullptr);
        }
    }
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

} // namespace engine

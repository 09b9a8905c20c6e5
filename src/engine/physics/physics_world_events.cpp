// Trigger and collision events: recorded by the listener during the solve, delivered to the
// nodes' components after it.
#include "engine/physics/physics_world_impl.h"

#include <algorithm>

#include "engine/physics/rigid_body.h"

namespace engine {

std::vector<ColliderTouch>& PhysicsWorld::Listener::ListOf(Collider* a, Collider* b,
                                                                           const Collider*& other) {
    Collider* holder = a->Shape() == ColliderShape::EdgeChain ? b : a;
    other = holder == a ? b : a;
    return holder->touches_;
}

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

} // namespace engine

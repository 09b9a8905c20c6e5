// An interface that a component of a higher layer implements and the code below it reaches, one
// per world: the implementer provides itself when it wakes, the lower code asks its world. The
// lower layer names only the interface, so it needs none of the higher one's headers.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/world.h"

template <typename I>
class Provided {
public:
    // The one the world's implementer provided; null before it woke, once it is destroyed, or
    // without one.
    static I* Of(const engine::WorldContext& context) {
        const Slot* s = context.Find<Slot>();
        if (!s || !s->impl || s->life.expired() || s->owner->Destroyed()) return nullptr;
        return s->impl;
    }
    static I* Of(engine::World& world) { return Of(world.Context()); }
    // The owner's world serves impl from now on (in place of one provided before).
    static void Provide(engine::Component& owner, I& impl) {
        owner.GetWorld().Context().Get<Slot>() = Slot{&impl, &owner, owner.Life()};
    }

private:
    struct Slot {
        I* impl = nullptr;
        const engine::Component* owner = nullptr;
        std::weak_ptr<void> life;
    };
};

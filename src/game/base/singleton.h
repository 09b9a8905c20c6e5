// The two singleton bases: SingletonBehaviour for scene components that exist once, and
// Util::Singleton for plain objects created on first use. Both keep their one object in a world's
// context, not in a static: each world has its own, and it goes with the world. Both are asked
// with the world (a component passes its own, GetWorld()); there is no "running world" form.
#pragma once
#include <memory>
#include <mutex>

#include "engine/core/component.h"
#include "engine/core/world.h"

// Scene component of which exactly one is used per world. The first registered stays in charge; a
// duplicate removes itself (its node stays). A destroyed instance counts as absent.
template <typename T>
class SingletonBehaviour : public engine::Component {
public:
    // The one of the given world (a component asks its own: instance(GetWorld())).
    static T* instance(engine::World& world) { return Lookup(world.Context()); }

protected:
    // Creation handler; subclasses that override Awake call this first.
    void Awake() override {
        engine::WorldContext& context = GetWorld().Context();
        T* current = Lookup(context);
        if (current && current != static_cast<T*>(this)) {
            GetWorld().Destroy(this);
            return;
        }
        Slot& s = context.Get<Slot>();
        s.instance = static_cast<T*>(this);
        s.life = Life();
    }

private:
    struct Slot {
        T* instance = nullptr;
        std::weak_ptr<void> life;
    };
    static T* Lookup(const engine::WorldContext& context) {
        const Slot* s = context.Find<Slot>();
        if (!s || !s->instance || s->life.expired() || s->instance->Destroyed()) return nullptr;
        return s->instance;
    }
};

namespace Util {

// Plain object created on first use, once per world, under a lock with a second check inside it.
// Init() runs once, right after construction (a C++ constructor cannot reach the derived override);
// by then GetWorld() is the world it was made for.
template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;
    // The one of the given world, which it keeps as its own (GetWorld).
    static T& Instance(engine::World& world) {
        engine::WorldContext& context = world.Context();
        if (Slot* s = context.Find<Slot>()) return *s->object;
        std::lock_guard<std::mutex> lock(_objLock);
        if (Slot* s = context.Find<Slot>()) return *s->object;
        std::unique_ptr<T> made(new T());
        made->world_ = &world;
        made->Init();
        return *context.Emplace<Slot>(Slot{std::move(made)}).object;
    }
    // Forgets the world's object: the next Instance makes a new one (a test's new run inside one
    // world; a new world starts without one anyway).
    static void Depose(engine::World& world) { world.Context().Reset<Slot>(); }

protected:
    Singleton() = default;
    virtual void Init() {}
    // The world this object belongs to: the services it uses are that world's.
    engine::World& GetWorld() const { return *world_; }

private:
    struct Slot {
        std::unique_ptr<T> object;
    };
    static inline std::mutex _objLock;
    engine::World* world_ = nullptr;
};

} // namespace Util

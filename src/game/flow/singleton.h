// The two singleton bases: SingletonBehaviour for scene components that exist once, and
// Util::Singleton for plain objects created on first use.
#pragma once
#include <memory>
#include <mutex>

#include "engine/core/component.h"
#include "engine/core/world.h"

// Scene component of which exactly one is used. The first registered stays in charge; a
// duplicate removes itself (its node stays). A destroyed instance counts as absent.
template <typename T>
class SingletonBehaviour : public engine::Component {
public:
    static T* instance() {
        if (!s_instance || s_life.expired() || s_instance->Destroyed()) return nullptr;
        return s_instance;
    }

protected:
    // Creation handler; subclasses that override Awake call this first.
    void Awake() override {
        T* current = instance();
        if (current && current != static_cast<T*>(this)) {
            GetWorld().Destroy(this);
            return;
        }
        s_instance = static_cast<T*>(this);
        s_life = Life();
    }
    static void SetInstance(T* t) {
        s_instance = t;
        s_life = t ? t->Life() : std::weak_ptr<void>();
    }

private:
    static inline T* s_instance = nullptr;
    static inline std::weak_ptr<void> s_life;
};

namespace Util {

// Plain object created on first use, under a lock with a second check inside it.
// Init() runs once, right after construction (a C++ constructor cannot reach the derived override).
template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;
    static T& Instance() {
        if (T* p = _instance.get()) return *p;
        std::lock_guard<std::mutex> lock(_objLock);
        if (!_instance) {
            std::unique_ptr<T> made(new T());
            made->Init();
            _instance = std::move(made);
        }
        return *_instance;
    }
    // Forgets the single object (tests use it to start afresh).
    static void Depose() {
        std::lock_guard<std::mutex> lock(_objLock);
        _instance.reset();
    }

protected:
    Singleton() = default;
    virtual void Init() {}

private:
    static inline std::unique_ptr<T> _instance;
    static inline std::mutex _objLock;
};

} // namespace Util

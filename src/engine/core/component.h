// Base of every behaviour attached to a node. All hooks are optional and run on the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Node;
class World;
class Collider;
class RigidBody;

// What a collision enter reports about the other side.
struct Collision {
    Node* otherNode = nullptr;
    RigidBody* otherBody = nullptr;  // null when the other side is static geometry
    Collider* otherCollider = nullptr;
};

class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node* GetNode() const { return node_; }
    World& GetWorld() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on a node active in the tree, and not destroyed.
    bool ActiveAndEnabled() const;
    // Destroy was called: from then on the component counts as absent.
    bool Destroyed() const { return destroyed_; }

    // Lifetime token: a weak pointer that expires when the component is freed.
    std::weak_ptr<void> Life() const { return life_; }

    // Hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base hooks do nothing, and say so: the world then stops calling them on this component.
    virtual void Update(float /*dt*/) { noUpdate_ = true; }
    virtual void PhysicsStep(float /*dt*/) { noPhysicsStep_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

protected:
    Component() = default;

private:
    friend class Node;
    friend class World;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    size_t regIndex_ = 0;
    uint64_t serial_ = 0;  // creation order, the order of the phase lists
    // In the world's lists of components its Update and PhysicsStep phases call.
    bool inUpdate_ = false, inPhysicsStep_ = false;
    bool noUpdate_ = false, noPhysicsStep_ = false;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

} // namespace engine

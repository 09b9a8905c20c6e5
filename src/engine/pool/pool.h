// Object pools: clones of a template are taken (reused when idle), returned (kept inactive under the
// pool's idle root) and dropped. Components that implement Poolable hear take and return.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// Mixed into components that want to know when their clone is taken from or returned to a pool.
class Poolable {
public:
    virtual ~Poolable() = default;
    virtual void OnTakeFromPool() {}
    virtual void OnReturnToPool() {}
};

class ObjectPool {
public:
    // Builds a fresh clone under `parent` (clones start inactive-safe: the pool positions and activates them).
    using Template = std::function<Node*(World&, Node* parent)>;

    ObjectPool(World& world, std::string name, Template tmpl);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Later clones come from the new template; idle clones of the old one are dropped.
    void SetTemplate(Template tmpl);
    // Reuses an idle clone or builds one, places it (world pose) under `parent`, activates it,
    // then runs the take hooks.
    Node* Take(const Vec3& position, const Quat& rotation, Node* parent = nullptr);
    // Runs the return hooks, deactivates the clone and keeps it for reuse. Ignores nodes that are
    // not taken clones of this pool (logged).
    bool Return(Node* clone);
    void ReturnAll();
    // Destroys the idle clones.
    void DropIdle();
    bool Owns(const Node* n) const;
    bool IsTaken(const Node* n) const;
    size_t TakenCount() const;
    size_t IdleCount() const;
    const std::vector<Node*>& Taken() const { return taken_; }
    const std::string& Name() const { return name_; }

private:
    void Prune();
    Node* IdleRoot();
    World& world_;
    std::string name_;
    Template tmpl_;
    Node* idleRoot_ = nullptr;
    std::weak_ptr<void> idleRootLife_;
    struct Entry {
        Node* node;
        std::weak_ptr<void> life;
    };
    std::vector<Entry> idle_;
    std::vector<Node*> taken_;
    std::vector<std::weak_ptr<void>> takenLife_;
};

// Pools keyed by template name, for effects: the first take of a key creates its pool.
class GeneralPool {
public:
    explicit GeneralPool(World& world) : world_(world) {}
    Node* Take(const std::string& key, const ObjectPool::Template& tmpl, const Vec3& position, const Quat& rotation,
               Node* parent = nullptr);
    // Returns a clone to whichever pool made it; false when none did.
    bool Return(Node* clone);
    void ReturnAll();
    ObjectPool* Get(const std::string& key);

private:
    World& world_;
    std::map<std::string, std::unique_ptr<ObjectPool>> pools_;
};

} // namespace engine

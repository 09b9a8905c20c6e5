/*
 * Hands out node clones and takes them back, moving each between a taken list and an idle list.
 * Nodes can be destroyed from outside, so each stored pointer is paired with a weak life token.
 * Take, Return and ReturnAll prune dead entries first, while the lookups and counts skip expired
 * ones. taken_ and takenLife_ run in parallel and must change together. The keyed pool keeps one
 * ObjectPool per string and finds a clone's pool by asking which has it taken.
 */
#include "engine/pool/pool.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace engine {

ObjectPool::ObjectPool(World& world, std::string name, Template tmpl)
    : world_(world), name_(std::move(name)), tmpl_(std::move(tmpl)) {}

ObjectPool::~ObjectPool() = default;

Node* ObjectPool::IdleRoot() {
    // The token is tested before the pointer is followed, so a root that has died is replaced
    // without being touched.
    if (!idleRoot_ || idleRootLife_.expired() || idleRoot_->DestroyPending()) {
        idleRoot_ = world_.CreateNode("[pool] " + name_);
        idleRoot_->SetActive(false);
        idleRootLife_ = idleRoot_->Life();
    }
    return idleRoot_;
}

void ObjectPool::Prune() {
    idle_.erase(std::remove_if(idle_.begin(), idle_.end(),
                               [](const Entry& e) { return e.life.expired() || e.node->DestroyPending(); }),
                idle_.end());
    // i advances only when nothing is erased, because erasing slides the next entry into slot i.
    for (size_t i = 0; i < taken_.size();) {
        if (takenLife_[i].expired() || taken_[i]->DestroyPending()) {
            taken_.erase(taken_.begin() + static_cast<long>(i));
            takenLife_.erase(takenLife_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void ObjectPool::SetTemplate(Template tmpl) {
    tmpl_ = std::move(tmpl);
    DropIdle();
}

Node* ObjectPool::Take(const Vec3& position, const Quat& rotation, Node* parent) {
    Prune();
    Node* n = nullptr;
    if (!idle_.empty()) {
        // The clone returned last goes out first. Prune has just removed dead entries, so this one
        // can be used.
        n = idle_.back().node;
        idle_.pop_back();
    } else {
        if (!tmpl_) {
            Log::Error("pool ", name_, ": no template");
            return nullptr;
        }
        // Built under the inactive idle root so no hook runs before the clone is placed.
        n = tmpl_(world_, IdleRoot());
        if (!n) {
            Log::Error("pool ", name_, ": template built nothing");
            return nullptr;
        }
    }
    // Placed while inactive, so awake and enable hooks see the final pose and parent.
    n->SetActive(false);
    n->SetParent(parent, false);
    n->SetPositionAndRotation(position, rotation);
    // Recorded before activation, so a hook that runs from here on already finds the clone taken.
    taken_.push_back(n);
    takenLife_.push_back(n->Life());
    n->SetActive(true);
    for (Poolable* p : n->GetComponentsInChildren<Poolable>(true)) p->OnTakeFromPool();
    return n;
}

bool ObjectPool::Return(Node* clone) {
    Prune();
    // A second Return of the same clone ends here, since the first removed it from taken_.
    auto it = std::find(taken_.begin(), taken_.end(), clone);
    if (it == taken_.end()) {
        Log::Warning("pool ", name_, ": returned node is not a taken clone");
        return false;
    }
    size_t i = static_cast<size_t>(it - taken_.begin());
    ENGINE_CHECK(takenLife_.size() == taken_.size(), "a taken clone without its life token");
    // Removed before the hooks run, so a hook that returns the same clone again gets false instead
    // of recursing.
    taken_.erase(it);
    takenLife_.erase(takenLife_.begin() + static_cast<long>(i));
    for (Poolable* p : clone->GetComponentsInChildren<Poolable>(true)) p->OnReturnToPool();
    // A hook may have destroyed the clone: it counts as returned but is not kept for reuse.
    if (clone->DestroyPending()) return true;
    clone->SetActive(false);
    clone->SetParent(IdleRoot(), false);
    idle_.push_back({clone, clone->Life()});
    return true;
}

void ObjectPool::ReturnAll() {
    Prune();
    // Iterates over a copy because Return erases from taken_.
    std::vector<Node*> all = taken_;
    for (Node* n : all) Return(n);
}

void ObjectPool::DropIdle() {
    for (auto& e : idle_)
        if (!e.life.expired()) world_.Destroy(e.node);
    idle_.clear();
}

bool ObjectPool::Owns(const Node* n) const {
    return IsTaken(n) || std::any_of(idle_.begin(), idle_.end(), [&](const Entry& e) { return e.node == n && !e.life.expired(); });
}

bool ObjectPool::IsTaken(const Node* n) const {
    // The token must be alive too: a dead clone's address may belong to a new node.
    for (size_t i = 0; i < taken_.size(); ++i)
        if (taken_[i] == n && !takenLife_[i].expired()) return true;
    return false;
}

size_t ObjectPool::TakenCount() const {
    return static_cast<size_t>(std::count_if(takenLife_.begin(), takenLife_.end(), [](auto& w) { return !w.expired(); }));
}

size_t ObjectPool::IdleCount() const {
    return static_cast<size_t>(std::count_if(idle_.begin(), idle_.end(), [](const Entry& e) { return !e.life.expired(); }));
}

Node* GeneralPool::Take(const std::string& key, const ObjectPool::Template& tmpl, const Vec3& position,
                        const Quat& rotation, Node* parent) {
    auto& p = pools_[key];
    // tmpl matters only on the first take of a key; later takes use the pool's stored template.
    if (!p) p = std::make_unique<ObjectPool>(world_, key, tmpl);
    return p->Take(position, rotation, parent);
}

bool GeneralPool::Return(Node* clone) {
    // Asking IsTaken first avoids a warning from each pool that does not have the clone.
    for (auto& [k, p] : pools_)
        if (p->IsTaken(clone)) return p->Return(clone);
    Log::Warning("general pool: node ", clone ? clone->Name() : std::string("(null)"), " belongs to no pool");
    return false;
}

void GeneralPool::ReturnAll() {
    for (auto& [k, p] : pools_) p->ReturnAll();
}

ObjectPool* GeneralPool::Get(const std::string& key) {
    // find, unlike [], adds no null entry, which ReturnAll would dereference.
    auto it = pools_.find(key);
    return it == pools_.end() ? nullptr : it->second.get();
}

} // namespace engine

/*
 * Drives a node tree through frames: game time is cut into fixed physics steps, then components
 * update, timers fire and systems finish the frame. Components also sit in flat lists apart from
 * the tree, where a removed one leaves a null so that running loops keep their indexes;
 * FlushDestroyed squeezes the nulls out. Destroy only marks and queues, and the queues are emptied
 * near the end of the frame, just before a requested stage change. While a world runs its code,
 * g_running points to it.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {
namespace {
// Live worlds in order of construction, and the one whose frame (or stage load...) is running.
std::vector<World*>& LiveWorlds() {
    // A function-local static is built on first use, so a world constructed during static
    // initialization still finds the list ready.
    static std::vector<World*> worlds;
    return worlds;
}
World* g_running = nullptr;

// Makes a world the running one for a scope (nested scopes of other worlds restore it).
class RunningScope {
public:
    explicit RunningScope(World* w) : previous_(g_running) { g_running = w; }
    ~RunningScope() { g_running = previous_; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    World* previous_;
};
} // namespace

World::World() { LiveWorlds().push_back(this); }

World::~World() {
    {
        // Hooks called during teardown that ask for Current get this world, even when another was
        // constructed later.
        RunningScope running(this);
        // Nodes go first so their components can still reach the systems and the context while
        // they leave; the context goes last (systems may hold what it made).
        while (!roots_.empty()) DestroyNow(roots_.back().get());
        systems_.clear();
        context_.Clear();
    }
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (g_running == this) g_running = nullptr;
}

World* World::Current() {
    if (g_running) return g_running;
    const auto& live = LiveWorlds();
    return live.empty() ? nullptr : live.back();
}

Node* World::CreateNode(const std::string& name, Node* parent) {
    std::unique_ptr<Node> n(new Node(this, name));
    Node* raw = n.get();
    if (parent) {
        raw->parent_ = parent;
        // A child made under an inactive parent starts inactive, while a new root starts active.
        raw->activeInTree_ = parent->activeInTree_;
        parent->children_.push_back(std::move(n));
        parent->ChildrenChanged();
    } else {
        raw->activeInTree_ = true;
        roots_.push_back(std::move(n));
        RebuildRootView();
    }
    return raw;
}

// Must follow every change to roots_, because the searches and stage unloading walk this
// raw-pointer copy.
void World::RebuildRootView() {
    rootView_.clear();
    for (auto& r : roots_) rootView_.push_back(r.get());
}

void World::Destroy(Node* node) {
    if (!node || node->destroyPending_) return;
    // The whole subtree counts as gone at once.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->destroyPending_ = true;
        for (auto* c : n->childView_) stack.push_back(c);
    }
    // Only the top of the subtree is queued, since DestroyNow takes the descendants with it. The
    // pending check above keeps a second call from queuing the node again.
    pendingNodes_.push_back(node);
}

void World::Destroy(Component* c) {
    if (!c || c->destroyed_) return;
    // The flag takes effect at once and also stops the component from being queued twice; its
    // hooks and its removal wait for FlushDestroyed.
    c->destroyed_ = true;
    pendingComponents_.push_back(c);
}

// Children are pushed in reverse so the stack pops them in order: with roots A and B, and C under
// A, the visit is A, C, B. A pending or inactive node hides its whole subtree.
Node* World::Find(const std::string& name) const {
    std::vector<Node*> stack(rootView_.rbegin(), rootView_.rend());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyPending_ || !n->activeInTree_) continue;
        if (n->name_ == name) return n;
        for (auto it = n->childView_.rbegin(); it != n->childView_.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

std::vector<Node*> World::FindAllWithTag(const std::string& tag) const {
    std::vector<Node*> out;
    std::vector<Node*> stack(rootView_.rbegin(), rootView_.rend());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyPending_ || !n->activeInTree_) continue;
        if (n->tag_ == tag) out.push_back(n);
        for (auto it = n->childView_.rbegin(); it != n->childView_.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

Node* World::FindWithTag(const std::string& tag) const {
    auto v = FindAllWithTag(tag);
    return v.empty() ? nullptr : v.front();
}

void World::RegisterStage(const std::string& name, StageBuilder builder) { stages_[name] = std::move(builder); }
bool World::HasStage(const std::string& name) const { return stages_.count(name) != 0; }

bool World::LoadStage(const std::string& name) {
    if (!HasStage(name)) {
        Log::Error("unknown stage \"", name, "\"");
        return false;
    }
    // A later request in the same frame overwrites this one, so the last valid name wins.
    pendingStage_ = name;
    return true;
}

bool World::LoadStageNow(const std::string& name) {
    if (!HasStage(name)) {
        Log::Error("unknown stage \"", name, "\"");
        return false;
    }
    RunningScope running(this);
    UnloadCurrentStage();
    // Set after unloading, so hooks of the outgoing stage still read the old name while the
    // builder reads the new one.
    currentStage_ = name;
    // Runs a copy, because a builder that registers its own stage name again would replace the
    // stored function while it is executing.
    StageBuilder b = stages_[name];
    b(*this);
    return true;
}

void World::UnloadCurrentStage() {
    for (auto& s : systems_) s->StageUnloading(*this);
    // Collected first, because DestroyNow rebuilds rootView_ and would break a loop over it. Only
    // survive_ on a root counts; on a child it does not save the node.
    std::vector<Node*> doomed;
    for (auto* r : rootView_)
        if (!r->survive_) doomed.push_back(r);
    for (auto* r : doomed) {
        r->destroyPending_ = false;  // may have been marked already; destroy it now either way
        DestroyNow(r);
    }
    pendingNodes_.erase(std::remove_if(pendingNodes_.begin(), pendingNodes_.end(),
                                       [&](Node* n) { return std::find(doomed.begin(), doomed.end(), n) != doomed.end(); }),
                        pendingNodes_.end());
    // Handles whatever the hooks above queued and closes the holes they left, before the new stage
    // registers its components.
    FlushDestroyed();
}

// Every component enters all three lists and remembers its position in each, so Unregister can
// reach its entries without a search.
void World::Register(Component* c) {
    c->regIndex_ = components_.size();
    components_.push_back(c);
    c->updateIndex_ = updaters_.size();
    updaters_.push_back(c);
    c->physicsIndex_ = physicsSteppers_.size();
    physicsSteppers_.push_back(c);
}

namespace {
void Clear(std::vector<Component*>& list, size_t index, const Component* c, bool& holes) {
    // The identity check matters because an index can be stale: a component that already left a
    // phase list keeps its old index, where another component may now sit.
    if (index < list.size() && list[index] == c) {
        list[index] = nullptr;
        holes = true;
    }
}

// Moves the remaining components down in their existing order and stores their new positions, so
// calling order survives removals.
template <typename SetIndex> void Compact(std::vector<Component*>& list, SetIndex set) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i) set(list[i], i);
}
} // namespace

void World::Unregister(Component* c) {
    Clear(components_, c->regIndex_, c, componentsHaveHoles_);
    Clear(updaters_, c->updateIndex_, c, componentsHaveHoles_);
    Clear(physicsSteppers_, c->physicsIndex_, c, componentsHaveHoles_);
}

// The hooks run in two full passes, every OnDisable before the first OnDestroy, and nothing is
// freed until both are done, so a hook can still reach other components of the subtree.
void World::DestroyNow(Node* n) {
    // Disable and destroy hooks over the subtree (parents first), then free it.
    std::vector<Node*> order;
    std::vector<Node*> stack{n};
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        x->destroyPending_ = true;
        order.push_back(x);
        for (auto it = x->childView_.rbegin(); it != x->childView_.rend(); ++it) stack.push_back(*it);
    }
    for (Node* x : order) {
        x->activeInTree_ = false;
        // Loops by index and rereads the size, since a hook that adds a component may reallocate
        // the vector.
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->enabledCalled_) {
                // Cleared before the call, so a nested pass through this component does not run
                // the hook again.
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (Node* x : order)
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            c->destroyed_ = true;
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
        }
    for (Node* x : order)
        for (auto& c : x->components_) Unregister(c.get());
    // Components queued for destruction on these nodes are freed with them.
    pendingComponents_.erase(std::remove_if(pendingComponents_.begin(), pendingComponents_.end(),
                                            [&](Component* c) { return c->node_->destroyPending_ &&
                                                std::find(order.begin(), order.end(), c->node_) != order.end(); }),
                             pendingComponents_.end());
    auto& owner = n->parent_ ? n->parent_->children_ : roots_;
    auto it = std::find_if(owner.begin(), owner.end(), [&](auto& p) { return p.get() == n; });
    // Holds the node while it is taken out of its owner and the view is refreshed, so it is freed
    // on return, when the tree no longer lists it.
    std::unique_ptr<Node> keep;
    if (it != owner.end()) {
        keep = std::move(*it);
        owner.erase(it);
    }
    if (n->parent_) n->parent_->ChildrenChanged();
    else RebuildRootView();
}

void World::FlushDestroyed() {
    // Hooks may queue further destruction, so this repeats until both queues stay empty. Each pass
    // swaps a queue into a local first, so new requests do not disturb the list being walked.
    while (!pendingComponents_.empty() || !pendingNodes_.empty()) {
        std::vector<Component*> comps;
        comps.swap(pendingComponents_);
        for (Component* c : comps) {
            Node* n = c->node_;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
            Unregister(c);
            auto it = std::find_if(n->components_.begin(), n->components_.end(), [&](auto& p) { return p.get() == c; });
            if (it != n->components_.end()) n->components_.erase(it);
            n->slots_ = {};
        }
        std::vector<Node*> nodes;
        nodes.swap(pendingNodes_);
        // Skip nodes whose ancestor is also queued: they go with it.
        std::vector<Node*> tops;
        for (Node* n : nodes) {
            bool covered = false;
            for (Node* p = n->parent_; p; p = p->parent_)
                if (p->destroyPending_) covered = true;
            // If a child was queued and then its parent, only the parent is kept; destroying both
            // would touch the child after it was freed.
            if (!covered && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
        }
        for (Node* n : tops) DestroyNow(n);
    }
    if (componentsHaveHoles_) {
        Compact(components_, [](Component* c, size_t i) { c->regIndex_ = i; });
        Compact(updaters_, [](Component* c, size_t i) { c->updateIndex_ = i; });
        Compact(physicsSteppers_, [](Component* c, size_t i) { c->physicsIndex_ = i; });
        componentsHaveHoles_ = false;
    }
}

void World::CallStartIfNeeded(Component* c) {
    if (!c->started_) {
        // Set before the call so Start cannot run twice. The physics and update loops both come
        // here, and whichever reaches the component first starts it.
        c->started_ = true;
        c->Start();
    }
}

void World::DoPhysicsStep(float dt) {
    time_.inPhysicsStep = true;
    time_.deltaTime = dt;
    // The count is fixed up front, so components registered during this step wait for the next
    // one.
    size_t n = physicsSteppers_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = physicsSteppers_[i];
        if (!c || !c->ActiveAndEnabled()) continue;
        CallStartIfNeeded(c);
        // Checked again because Start may have disabled or destroyed the component.
        if (c->ActiveAndEnabled()) c->PhysicsStep(dt);
        // Gives up the place in this list only; the null is left for FlushDestroyed so that later
        // indexes do not shift under the loop.
        if (c->noPhysicsStep_ && physicsSteppers_[i] == c) {
            physicsSteppers_[i] = nullptr;
            componentsHaveHoles_ = true;
        }
    }
    for (auto& s : systems_) s->PhysicsSolve(*this, dt);
    ++time_.physicsStepCount;
    time_.inPhysicsStep = false;
    // Code after the physics steps must see the frame's time again, not the fixed step.
    time_.deltaTime = time_.frameDeltaTime;
}

void World::Frame(float dt, double realDt) {
    RunningScope running(this);
    if (realDt < 0) realDt = dt;
    time_.frameDeltaTime = time_.deltaTime = dt;
    time_.realtimeSinceStartup += realDt;
    time_.realDeltaTime = realDt;
    time_.time += dt;
    ++time_.frameCount;

    for (auto& s : systems_) s->BeginFrame(*this);
    for (auto& s : systems_) s->Input(*this);

    physicsAccumulator_ += dt;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    // Time left over carries into the next frame. With a step of 0.02 and frames of 1/60 s, the
    // first frame runs no step, the second reaches 0.0333 and runs one, and 0.0133 remains. The
    // small tolerance keeps rounding from delaying a step that is due.
    while (physicsAccumulator_ + 1e-7 >= step) {
        DoPhysicsStep(static_cast<float>(step));
        physicsAccumulator_ -= step;
        // A long stall (debugger, window drag) must not snowball into a spiral of catch-up steps.
        if (++steps >= 8) {
            // A frame of 0.5 s would owe 25 steps; it runs 8 and drops the rest, although game
            // time still advances by the full 0.5 s.
            physicsAccumulator_ = 0;
            break;
        }
    }

    // Counted after the physics steps, so a component created in one of them is updated this
    // frame, while one created during these updates waits for the next.
    size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (!c || !c->ActiveAndEnabled()) continue;
        CallStartIfNeeded(c);
        if (c->ActiveAndEnabled()) c->Update(dt);
        if (c->noUpdate_ && updaters_[i] == c) {
            updaters_[i] = nullptr;
            componentsHaveHoles_ = true;
        }
    }

    timers_.Advance(time_.time);
    for (auto& s : systems_) s->LateFrame(*this, dt);

    FlushDestroyed();
    if (!pendingStage_.empty()) {
        std::string name;
        // Emptied before loading, so a LoadStage call made by the builder or a hook is kept for
        // the next frame.
        name.swap(pendingStage_);
        LoadStageNow(name);
    }
    for (auto& s : systems_) s->EndFrame(*this);
    // Cleared after EndFrame, so a press set during input is visible to updates, timers and late
    // systems, but no longer to Render.
    backPressed_ = false;
    for (auto& s : systems_) s->Render(*this);
}

float World::HeadlessFrameTime() const {
    return time_.targetFrameRate > 0 ? 1.0f / static_cast<float>(time_.targetFrameRate) : 1.0f / 60.0f;
}

void World::RunFrames(int n) {
    // Quit is tested between frames, so a frame that requests it still runs to its end.
    for (int i = 0; i < n && !quit_; ++i) Frame(HeadlessFrameTime());
}

void World::RenderOnly() {
    RunningScope running(this);
    for (auto& s : systems_) s->Render(*this);
}

void World::BroadcastFocus(bool focused) {
    RunningScope running(this);
    // Components registered by a focus handler are not told of this change, and entries already
    // removed show up as null.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->ActiveAndEnabled()) c->OnApplicationFocus(focused);
    }
}

} // namespace engine

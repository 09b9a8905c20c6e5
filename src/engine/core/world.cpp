/*
 * Runs the frame loop over a tree of nodes and a set of systems, and controls when components are
 * started, called and freed. Frame moves the clock, steps physics from an accumulator, walks the
 * update list, fires timers, and only then frees what Destroy queued and swaps stages. Components
 * are registered with a rising serial, which keeps both phase lists in creation order. Hooks may
 * create, enable or destroy objects in the middle of a walk, so entries are nulled in place and
 * compacted by FlushDestroyed once no walk is active.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {
namespace {
// Live worlds in order of construction, and the one whose frame (or stage load...) is running.
std::vector<World*>& LiveWorlds() {
    // A function-local static is built on first use, so a World constructed during static
    // initialisation still finds the list ready.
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
        // Lets hooks that run during teardown reach this world through Current(), even when
        // another world is running or was constructed later.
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

// The running world wins; otherwise the newest live one is returned, or null when there is none.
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
        // A node made under an inactive parent starts inactive in the tree, while a new root
        // starts active.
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

// rootView_ mirrors roots_ as raw pointers, so it has to be rebuilt after each change to roots_.
void World::RebuildRootView() {
    rootView_.clear();
    for (auto& r : roots_) rootView_.push_back(r.get());
}

// Only marks the subtree and queues its top node; the memory stays valid until FlushDestroyed. The
// marks hide the nodes from Find and the tag searches at once. Null or an already marked node is
// ignored.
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
    pendingNodes_.push_back(node);
}

// The flag keeps a component from being queued twice. Its OnDisable and OnDestroy wait for the
// flush, or for DestroyNow if its node goes first.
void World::Destroy(Component* c) {
    if (!c || c->destroyed_) return;
    c->destroyed_ = true;
    pendingComponents_.push_back(c);
}

Node* World::Find(const std::string& name) const {
    // Pushing in reverse makes the stack pop in tree order: with roots A and B and a child A1
    // under A, the visit goes A, A1, B. An inactive or doomed node is skipped along with
    // everything below it.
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

// Collects every match before taking the first, so it costs a full walk of the active tree even
// when an early node matches.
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
    // A later request in the same frame overwrites this one. Frame picks the name up after its
    // flush, so the nodes of the old stage live through the rest of the frame's updates.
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
    currentStage_ = name;
    // Called through a copy, so a builder that registers its own stage name again does not replace
    // the function while it is executing.
    StageBuilder b = stages_[name];
    b(*this);
    return true;
}

void World::UnloadCurrentStage() {
    // Systems hear of the unload while the old nodes still exist. The roots to destroy are then
    // gathered into a separate list, because DestroyNow rebuilds rootView_ and would upset a loop
    // over it. Roots with survive_ set stay.
    for (auto& s : systems_) s->StageUnloading(*this);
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
    FlushDestroyed();
}

// regIndex_ lets Unregister find the slot without a search. Serials are never reused, so they give
// creation order even after compaction has moved the slots.
void World::Register(Component* c) {
    c->regIndex_ = components_.size();
    components_.push_back(c);
    c->serial_ = nextSerial_++;
}

// Inserts by serial, so an older component that is enabled again returns to its creation place.
// With serials 3, 7, 9 and the walk on 7 (cursor 1), joining 5 takes position 1 and the cursor
// moves to 2, still on 7; without that shift 7 would be called twice.
void World::Join(PhaseList& list, Component* c) {
    auto& e = list.entries;
    auto at = std::lower_bound(e.begin(), e.end(), c->serial_,
                               [](const PhaseEntry& x, uint64_t s) { return x.serial < s; });
    const size_t pos = static_cast<size_t>(at - e.begin());
    e.insert(at, PhaseEntry{c->serial_, c});
    // Joining behind the walk: it is called next time, as it would have been had it been there.
    if (list.walking && pos <= list.cursor) ++list.cursor;
}

// Nulls the entry instead of erasing it, so the cursor of a walk in progress stays right. One
// serial can have several entries, when a component left and joined again before compaction, hence
// the loop over equal serials.
void World::Leave(PhaseList& list, Component* c) {
    auto& e = list.entries;
    auto at = std::lower_bound(e.begin(), e.end(), c->serial_,
                               [](const PhaseEntry& x, uint64_t s) { return x.serial < s; });
    for (; at != e.end() && at->serial == c->serial_; ++at)
        if (at->c == c) at->c = nullptr;
}

// The in-list flags prevent a second entry: a component that was disabled and enabled again
// between two walks is still listed and keeps its place.
void World::Listed(Component* c) {
    if (!c->noUpdate_ && !c->inUpdate_) {
        c->inUpdate_ = true;
        Join(updaters_, c);
    }
    if (!c->noPhysicsStep_ && !c->inPhysicsStep_) {
        c->inPhysicsStep_ = true;
        Join(physicsSteppers_, c);
    }
}

// Calls `call` on every listed component that is active and enabled, in creation order; those
// found inactive (or without the hook) leave the list. Components made during the walk wait for
// the next one.
template <typename Call> void World::Walk(PhaseList& list, bool Component::*in, Call call) {
    const bool outerWalking = list.walking;
    const size_t outerCursor = list.cursor;
    // Serials from here on belong to components made during this walk. As the list is sorted by
    // serial, reaching the first of them ends the walk.
    const uint64_t bound = nextSerial_;
    list.walking = true;
    for (list.cursor = 0; list.cursor < list.entries.size(); ++list.cursor) {
        // A copy, because the call may insert entries and reallocate the vector. The entry is
        // later reached again through list.cursor, which Join keeps pointing at it.
        const PhaseEntry e = list.entries[list.cursor];
        if (!e.c) continue;
        if (e.serial >= bound) break;
        Component* c = e.c;
        if (!c->ActiveAndEnabled() || !call(c)) {
            list.entries[list.cursor].c = nullptr;
            c->*in = false;
            componentsHaveHoles_ = true;
        }
    }
    list.walking = outerWalking;
    list.cursor = outerCursor;
}

namespace {
// Checks that the slot still holds c, so a stale index cannot wipe another component's entry.
void Clear(std::vector<Component*>& list, size_t index, const Component* c, bool& holes) {
    if (index < list.size() && list[index] == c) {
        list[index] = nullptr;
        holes = true;
    }
}

// Removing nulls shifts the later components down, so each index is handed out again through set.
template <typename SetIndex> void Compact(std::vector<Component*>& list, SetIndex set) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i) set(list[i], i);
}
} // namespace

void World::Unregister(Component* c) {
    Clear(components_, c->regIndex_, c, componentsHaveHoles_);
    if (c->inUpdate_) Leave(updaters_, c);
    if (c->inPhysicsStep_) Leave(physicsSteppers_, c);
    c->inUpdate_ = c->inPhysicsStep_ = false;
}

// Works in passes over the whole subtree: every OnDisable runs before the first OnDestroy, and
// every OnDestroy before anything is unregistered or freed. A hook can therefore still reach the
// other nodes of the subtree.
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
        // Indexed, not iterated, because a hook may add a component and reallocate the vector.
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->enabledCalled_) {
                // Cleared before the hook, so a nested teardown does not call OnDisable a second
                // time.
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
    // Holds the subtree until the function returns. The owner's list and view are updated first,
    // and n->parent_ can still be read below.
    std::unique_ptr<Node> keep;
    if (it != owner.end()) {
        keep = std::move(*it);
        owner.erase(it);
    }
    if (n->parent_) n->parent_->ChildrenChanged();
    else RebuildRootView();
}

void World::FlushDestroyed() {
    // Hooks may queue more objects, so the loop repeats until both queues are empty. Each round
    // swaps its queue into a local vector, which those hooks cannot change while it is iterated.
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
        // If a node and its grandparent are both queued, only the grandparent is passed to
        // DestroyNow; freeing the node first and then visiting it again is avoided.
        for (Node* n : nodes) {
            bool covered = false;
            for (Node* p = n->parent_; p; p = p->parent_)
                if (p->destroyPending_) covered = true;
            if (!covered && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
        }
        for (Node* n : tops) DestroyNow(n);
    }
    // Not while a phase walks its list (a hook that flushes): its places must hold.
    if (componentsHaveHoles_ && !updaters_.walking && !physicsSteppers_.walking) {
        Compact(components_, [](Component* c, size_t i) { c->regIndex_ = i; });
        for (PhaseList* l : {&updaters_, &physicsSteppers_})
            l->entries.erase(std::remove_if(l->entries.begin(), l->entries.end(), [](const PhaseEntry& e) { return !e.c; }),
                             l->entries.end());
        componentsHaveHoles_ = false;
    }
}

// Start runs just before the first physics step or update, whichever comes first. The flag is set
// beforehand, so a nested call cannot start the component twice.
void World::CallStartIfNeeded(Component* c) {
    if (!c->started_) {
        c->started_ = true;
        c->Start();
    }
}

void World::DoPhysicsStep(float dt) {
    time_.inPhysicsStep = true;
    time_.deltaTime = dt;
    // The walk's callback says whether the component stays listed.
    Walk(physicsSteppers_, &Component::inPhysicsStep_, [&](Component* c) {
        CallStartIfNeeded(c);
        // Asked again because Start may have disabled or destroyed the component.
        if (c->ActiveAndEnabled()) c->PhysicsStep(dt);
        return !c->noPhysicsStep_;
    });
    for (auto& s : systems_) s->PhysicsSolve(*this, dt);
    ++time_.physicsStepCount;
    time_.inPhysicsStep = false;
    // Gives updates, timers and systems the frame's own time again after the step replaced it.
    time_.deltaTime = time_.frameDeltaTime;
}

void World::Frame(float dt, double realDt) {
    RunningScope running(this);
    // A negative realDt, the default, means real time advances together with game time.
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
    // The remainder carries over between frames: at 1/60 s and a 0.02 s step, the first frame runs
    // no step and the next five run one each. The tolerance lets the sixth frame's sum count as a
    // full step even if rounding leaves it slightly short.
    while (physicsAccumulator_ + 1e-7 >= step) {
        DoPhysicsStep(static_cast<float>(step));
        physicsAccumulator_ -= step;
        // A long stall (debugger, window drag) must not snowball into a spiral of catch-up steps.
        if (++steps >= 8) {
            // The time left is dropped, not postponed: a 0.3 s frame runs eight steps of 0.02 s,
            // and the remaining 0.14 s is never simulated by physics.
            physicsAccumulator_ = 0;
            break;
        }
    }

    Walk(updaters_, &Component::inUpdate_, [&](Component* c) {
        CallStartIfNeeded(c);
        if (c->ActiveAndEnabled()) c->Update(dt);
        return !c->noUpdate_;
    });

    // Due timers run after the updates, so one set with zero delay in Update fires in the same
    // frame.
    timers_.Advance(time_.time);
    for (auto& s : systems_) s->LateFrame(*this, dt);

    FlushDestroyed();
    if (!pendingStage_.empty()) {
        std::string name;
        // Emptied before loading, so a LoadStage call made by the builder is kept for the next
        // frame.
        name.swap(pendingStage_);
        LoadStageNow(name);
    }
    for (auto& s : systems_) s->EndFrame(*this);
    // Cleared after EndFrame and before Render, so drawing code no longer sees the press.
    backPressed_ = false;
    for (auto& s : systems_) s->Render(*this);
}

float World::HeadlessFrameTime() const {
    return time_.targetFrameRate > 0 ? 1.0f / static_cast<float>(time_.targetFrameRate) : 1.0f / 60.0f;
}

// quit_ is checked before each frame, so a quit request lets the current frame finish and skips
// the rest.
void World::RunFrames(int n) {
    for (int i = 0; i < n && !quit_; ++i) Frame(HeadlessFrameTime());
}

void World::RenderOnly() {
    RunningScope running(this);
    for (auto& s : systems_) s->Render(*this);
}

void World::BroadcastFocus(bool focused) {
    RunningScope running(this);
    // The count is taken up front, so components registered by a focus hook do not receive this
    // call. Null slots are components unregistered since the last compaction.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->ActiveAndEnabled()) c->OnApplicationFocus(focused);
    }
}

} // namespace engine

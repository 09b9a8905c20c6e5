// The world: owns the node tree, runs the frame loop in a fixed order, loads stages by name,
// keeps the clock, the timers and the engine systems (physics, tweens, input, render...).
//
// One frame: begin (host messages) -> input -> 0..n physics steps (component physics steps,
// then each system's physics solve, which syncs transforms, solves and dispatches events)
// -> component frame updates -> timers -> late systems (tweens) -> end-of-frame destruction
// and stage change -> render.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/timers.h"
#include "engine/core/world_context.h"

namespace engine {

class World;

// An engine service driven by the frame loop. Every hook is optional.
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame(World&) {}                 // between frames: message delivery
    virtual void Input(World&) {}                      // pointer and keys
    virtual void PhysicsSolve(World&, float /*dt*/) {}  // after component physics steps
    virtual void LateFrame(World&, float /*dt*/) {}     // after timers: tweens
    virtual void EndFrame(World&) {}                   // after destruction and stage change
    virtual void Render(World&) {}
    virtual void StageUnloading(World&) {}             // before the old stage's nodes go
};

struct LooksRandom {
    Random random;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world running now: the one inside Frame, LoadStageNow, RenderOnly, BroadcastFocus or its
    // own destruction, else the most recently constructed live one. Only the game's singleton API
    // reaches its world here; engine systems use the world they were added to or the node's.
    static World* Current();

    // State owned by this world (generator, screen size, the game's services), freed with it.
    WorldContext& Context() { return context_; }
    const WorldContext& Context() const { return context_; }

    // Nodes.
    Node* CreateNode(const std::string& name, Node* parent = nullptr);
    const std::vector<Node*>& Roots() const { return rootView_; }
    // Marks a node (and its subtree) or a component for destruction at the end of the frame.
    void Destroy(Node* node);
    void Destroy(Component* c);
    Node* Find(const std::string& name) const;  // active nodes, depth first over the roots
    Node* FindWithTag(const std::string& tag) const;
    std::vector<Node*> FindAllWithTag(const std::string& tag) const;
    template <typename T> T* FindComponent(bool includeInactive = false) const {
        for (auto* r : rootView_)
            if (!r->destroyPending_)
                if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* r : rootView_)
            if (!r->destroyPending_) {
                auto v = r->GetComponentsInChildren<T>(includeInactive);
                out.insert(out.end(), v.begin(), v.end());
            }
        return out;
    }

    // Stages.
    using StageBuilder = std::function<void(World&)>;
    void RegisterStage(const std::string& name, StageBuilder builder);
    bool HasStage(const std::string& name) const;
    // Replaces the current stage at the end of this frame. Returns false for an unknown name.
    bool LoadStage(const std::string& name);
    // Replaces the current stage now (start-up, tests).
    bool LoadStageNow(const std::string& name);
    const std::string& CurrentStage() const { return currentStage_; }

    // Systems: owned by the world, driven in the order they were added.
    template <typename T, typename... A> T* AddSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = s.get();
        systemIndex_[std::type_index(typeid(T))] = raw;
        systems_.push_back(std::move(s));
        return raw;
    }
    template <typename T> T* GetSystem() const {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Clock, timers, random.
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    Timers& GetTimers() { return timers_; }
    // The world's generator: seed 1 until seeded, like every fresh world.
    Random& GetRandom() { return context_.Get<Random>(); }
    // A generator of its own for what only shows (an effect's place, size or side): what is drawn
    // from it never moves play, so a new target or effect leaves the runs of a seed as they were.
    Random& GetLooksRandom() { return context_.Get<LooksRandom>().random; }

    // Runs one frame of dt game seconds; realDt advances the real clock (defaults to dt).
    void Frame(float dt, double realDt = -1.0);
    // Headless convenience: n frames at the target frame rate (60 when unset).
    void RunFrames(int n);
    float HeadlessFrameTime() const;
    // Draws without advancing (screenshots of the current state).
    void RenderOnly();

    // Focus lost / regained: delivered to every active, enabled component.
    void BroadcastFocus(bool focused);
    // The back key went down this frame (set by input, cleared at the end of the frame).
    void SetBackPressed() { backPressed_ = true; }
    bool BackPressed() const { return backPressed_; }

    // Quit request from the game or the window.
    void RequestQuit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Components currently registered (creation order); used by systems that scan components.
    const std::vector<Component*>& RegisteredComponents() const { return components_; }
    // Places in the Update phase's list (what a frame walks; tests and benchmarks).
    size_t UpdateListSize() const { return updaters_.entries.size(); }

private:
    friend class Node;
    friend class Component;
    void Register(Component* c);
    void Unregister(Component* c);
    // c became active and enabled (its OnEnable is due): it joins the phase lists it is not in.
    void Listed(Component* c);
    void DoPhysicsStep(float dt);
    void FlushDestroyed();
    void DestroyNow(Node* n);
    void UnloadCurrentStage();
    void RebuildRootView();
    void CallStartIfNeeded(Component* c);

    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Node*> rootView_;
    std::vector<Component*> components_;
    // The components each phase calls, in creation order: only active, enabled ones (they join
    // when enabled, and leave when the walk finds them inactive, so idle pooled objects cost a
    // frame nothing), and one without its own Update or PhysicsStep leaves after its first call.
    struct PhaseEntry {
        uint64_t serial;
        Component* c;  // null: left the list (removed at the next compaction)
    };
    struct PhaseList {
        std::vector<PhaseEntry> entries;
        size_t cursor = 0;       // the walk's place while walking (entries inserted before it move it on)
        bool walking = false;
    };
    template <typename Call> void Walk(PhaseList& list, bool Component::*in, Call call);
    void Join(PhaseList& list, Component* c);
    static void Leave(PhaseList& list, Component* c);
    PhaseList updaters_, physicsSteppers_;
    uint64_t nextSerial_ = 1;
    bool componentsHaveHoles_ = false;
    std::vector<Node*> pendingNodes_;
    std::vector<Component*> pendingComponents_;
    std::map<std::string, StageBuilder> stages_;
    std::string currentStage_;
    std::string pendingStage_;
    std::vector<std::unique_ptr<System>> systems_;
    std::map<std::type_index, System*> systemIndex_;
    Time time_;
    Timers timers_;
    double physicsAccumulator_ = 0;
    bool backPressed_ = false;
    bool quit_ = false;
    // Declared last, so it is the last member freed; ~World also clears it after the systems.
    WorldContext context_;
};

} // namespace engine

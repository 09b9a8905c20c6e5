// Lifecycle hooks, deferred destruction and frame order of the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {
// Shared by Recorder, OrderSystem and a timer callback, so hooks from different objects land in
// one sequence and a test can compare their relative order, not just whether each ran.
std::vector<std::string> g_log;

// Turns each lifecycle hook into an "id.hook" string, so a single entry such as "c.enable" tells
// both which component was called and at what point.
class Recorder : public Component {
public:
    explicit Recorder(std::string id) : id_(std::move(id)) {}
    void Awake() override { g_log.push_back(id_ + ".awake"); }
    void OnEnable() override { g_log.push_back(id_ + ".enable"); }
    void Start() override { g_log.push_back(id_ + ".start"); }
    void Update(float) override { g_log.push_back(id_ + ".update"); }
    void PhysicsStep(float) override { g_log.push_back(id_ + ".physics"); }
    void OnDisable() override { g_log.push_back(id_ + ".disable"); }
    void OnDestroy() override { g_log.push_back(id_ + ".destroy"); }
    std::string id_;
};

// Returns the entries since the previous call and empties the log. Tests also call it and drop the
// result to get rid of setup noise such as the awake and enable entries from AddComponent.
std::vector<std::string> Take() {
    auto v = g_log;
    g_log.clear();
    return v;
}
using V = std::vector<std::string>;

struct LifecycleTest : ::testing::Test {
    // The log is global and outlives each fixture, so entries left by an earlier test must go
    // before this one compares exact sequences.
    void SetUp() override { g_log.clear(); }
    World world;
};
} // namespace

TEST_F(LifecycleTest, AwakeAndEnableOnAddStartBeforeFirstUpdateOnlyOnce) {
    Node* n = world.CreateNode("n");
    auto* r = n->AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (V{"a.awake", "a.enable"}));
    world.Frame(1.0f / 60);  // no physics step in the first 1/60 s
    EXPECT_EQ(Take(), (V{"a.start", "a.update"}));
    r->SetEnabled(false);
    r->SetEnabled(true);
    n->SetActive(false);
    n->SetActive(true);
    world.Frame(1.0f / 60);  // accumulated 1/30 s: one physics step
    // Each off/on switch, whether of the component or its node, gives one disable/enable pair at
    // once. There is no second "a.start": Start belongs to the component's first frame, not to
    // each enabling.
    EXPECT_EQ(Take(), (V{"a.disable", "a.enable", "a.disable", "a.enable", "a.physics", "a.update"}));
}

TEST_F(LifecycleTest, InactiveAncestorDefersAwakeUntilActivated) {
    Node* root = world.CreateNode("root");
    root->SetActive(false);
    Node* child = world.CreateNode("child", root);
    child->AddComponent<Recorder>("c");
    auto* disabled = child->AddComponent<Recorder>("d");
    // Switched off while the root is still inactive, so "d" has had no hook yet; this sets up the
    // case of a component that wakes without being enabled.
    disabled->SetEnabled(false);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->ActiveInTree());
    EXPECT_TRUE(child->ActiveSelf());
    root->SetActive(true);
    // A disabled component still wakes, but is not enabled and never updates.
    EXPECT_EQ(Take(), (V{"c.awake", "c.enable", "d.awake"}));
    world.Frame(1.0f / 60);
    // This is the second 1/60 s frame, so a physics step is due, and Start has to come before that
    // step, not merely before Update.
    EXPECT_EQ(Take(), (V{"c.start", "c.physics", "c.update"}));
    root->SetActive(false);
    // Only "c" reports a disable, because "d" was never enabled and so has nothing to undo.
    EXPECT_EQ(Take(), (V{"c.disable"}));
}

namespace {
class Killer : public Component {
public:
    Node* victim = nullptr;
    bool sawAbsent = false;
    void Update(float) override {
        if (!victim) return;
        GetWorld().Destroy(victim->GetComponent<Recorder>());
        // Looks the component up again right after Destroy, inside the same Update, to show that
        // lookups stop finding it before its hooks have run.
        sawAbsent = victim->GetComponent<Recorder>() == nullptr;
        // Makes the kill a one-off. On the next frame the lookup would give null, and that null
        // would be handed to Destroy.
        victim = nullptr;
    }
};
} // namespace

TEST_F(LifecycleTest, DestroyedComponentIsAbsentAtOnceAndGoesAtFrameEnd) {
    Node* a = world.CreateNode("a");
    auto* k = a->AddComponent<Killer>();
    Node* b = world.CreateNode("b");
    b->AddComponent<Recorder>("r");
    k->victim = b;
    Take();
    world.Frame(1.0f / 60);
    EXPECT_TRUE(k->sawAbsent);
    // Killer runs first (created first), so the victim never updates; hooks run at the end of the frame.
    EXPECT_EQ(Take(), (V{"r.disable", "r.destroy"}));
    world.Frame(1.0f / 60);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(b->GetComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, DestroyingANodeTakesItsSubtreeAtFrameEnd) {
    Node* root = world.CreateNode("root");
    Node* child = world.CreateNode("child", root);
    root->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    // A weak pointer watches the child's lifetime without prolonging it, so the test can tell
    // "hidden from lookups" from "actually freed" without touching the node itself.
    std::weak_ptr<void> life = child->Life();
    Take();
    world.Destroy(root);
    EXPECT_TRUE(child->DestroyPending());
    EXPECT_EQ(child->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(world.Find("child"), nullptr);
    EXPECT_FALSE(life.expired());  // still allocated until the frame ends
    world.Destroy(child);          // already covered by the parent: must not double free
    world.Frame(1.0f / 60);
    EXPECT_TRUE(life.expired());
    // Both disables come before the first destroy, parent before child each time, so no component
    // in the subtree is destroyed while another is still enabled.
    EXPECT_EQ(Take(), (V{"p.disable", "c.disable", "p.destroy", "c.destroy"}));
    EXPECT_TRUE(world.Roots().empty());
}

// A component added during the update walk wakes and is enabled at once but gets neither Start nor
// Update in that frame. This differs from waking an existing node, which can still be called in
// the same walk.
TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update(float) override {
            if (done) return;
            done = true;
            GetNode()->AddComponent<Recorder>("late");
        }
    };
    world.CreateNode("n")->AddComponent<Spawner>();
    world.Frame(1.0f / 60);
    EXPECT_EQ(Take(), (V{"late.awake", "late.enable"}));
    world.Frame(1.0f / 60);
    EXPECT_EQ(Take(), (V{"late.start", "late.physics", "late.update"}));
}

namespace {
// Logs one word for each system phase, so the system calls can be placed among the component hooks
// in the same log.
struct OrderSystem : System {
    void BeginFrame(World&) override { g_log.push_back("begin"); }
    void Input(World&) override { g_log.push_back("input"); }
    void PhysicsSolve(World&, float) override { g_log.push_back("solve"); }
    void LateFrame(World&, float) override { g_log.push_back("late"); }
    void EndFrame(World&) override { g_log.push_back("end"); }
    void Render(World&) override { g_log.push_back("render"); }
};
} // namespace

// A component activated from another's Update: one later in creation order is called in the
// same walk, an earlier one from the next frame on.
class Waker : public Recorder {
public:
    using Recorder::Recorder;
    std::vector<Node*> wake;
    void Update(float dt) override {
        Recorder::Update(dt);
        // SetActive runs the enable hooks immediately, in the order of the list, while the world
        // is still in the middle of its update walk.
        for (Node* n : wake) n->SetActive(true);
        wake.clear();
    }
};

// The phases call only active, enabled components, always in creation order, however often
// they were switched off and on; idle ones leave the frame's walk.
TEST_F(LifecycleTest, PhasesWalkActiveComponentsInCreationOrderAndSkipIdleOnes) {
    Node* z = world.CreateNode("z");
    z->AddComponent<Recorder>("z");
    Node* w = world.CreateNode("w");
    auto* waker = w->AddComponent<Waker>("w");
    Node* a = world.CreateNode("a");
    a->AddComponent<Recorder>("a");
    Node* b = world.CreateNode("b");
    b->AddComponent<Recorder>("b");
    std::vector<Node*> idle;
    // The fifty nodes are created after the four named ones, so once activated they come last in
    // every phase.
    for (int i = 0; i < 50; ++i) {
        idle.push_back(world.CreateNode("idle"));
        idle.back()->AddComponent<Recorder>("idle");
        idle.back()->SetActive(false);
    }
    z->SetActive(false);
    a->SetActive(false);
    world.Frame(1.0f / 60);
    Take();
    // 54 components exist, but z, a and the fifty idle ones are off, which leaves two to visit.
    EXPECT_LE(world.UpdateListSize(), 2u) << "only w and b are walked";
    b->SetActive(false);
    b->SetActive(true);
    Take();
    waker->wake = {a, z};
    world.Frame(1.0f / 60);  // one physics step first, then the updates
    // The enables follow the wake list (a, then z), but the updates follow creation order z, w, a,
    // b. The walk has not reached a yet, so it starts and updates; z's turn has passed. Neither
    // gets a physics call, as the step ran before the updates.
    EXPECT_EQ(Take(), (V{"w.physics", "b.physics", "w.update", "a.enable", "z.enable", "a.start", "a.update", "b.update"}));
    world.Frame(1.0f / 60);
    EXPECT_EQ(Take(), (V{"z.start", "z.physics", "w.physics", "a.physics", "b.physics", "z.update", "w.update", "a.update",
                         "b.update"}));
    for (Node* n : idle) n->SetActive(true);
    Take();
    world.Frame(1.0f / 60);
    V got = Take();
    // 4 named plus 50 idle make 54 components, with one physics and one update entry each: 108,
    // plus 50 starts, gives 158.
    EXPECT_EQ(got.size(), 2 * 54u + 50u) << "a step and an update for all, a start for the fifty";
    // "idle.start" sits directly before that component's first physics call, so starts happen
    // during the walk and not in a separate pass ahead of it.
    EXPECT_EQ(V(got.begin(), got.begin() + 6), (V{"z.physics", "w.physics", "a.physics", "b.physics", "idle.start", "idle.physics"}));
}

TEST_F(LifecycleTest, FrameOrderAndFiftyPhysicsStepsPerSecond) {
    world.AddSystem<OrderSystem>();
    world.CreateNode("n")->AddComponent<Recorder>("a");
    // Due at once, so it fires in the first frame, whose log is dropped; the sequence checked
    // below therefore has no "timer" entry.
    world.GetTimers().After(0.0, [] { g_log.push_back("timer"); });
    world.Frame(1.0f / 60);
    Take();
    world.Frame(1.0f / 60);
    EXPECT_EQ(Take(), (V{"begin", "input", "a.physics", "solve", "a.update", "late", "end", "render"}));
    world.Frame(0.0f);
    Take();
    int64_t before = world.GetTime().physicsStepCount;
    world.RunFrames(600);  // 10 s at 60 fps
    // A step is 0.02 s, so 10 s hold 500. Frames of 1/60 s don't divide evenly into steps: the
    // remainder carries over, giving five steps in every six frames.
    EXPECT_EQ(world.GetTime().physicsStepCount - before, 500);
}

TEST_F(LifecycleTest, StageLoadHappensAtFrameEndAndKeepsSurvivors) {
    int builds = 0;
    world.RegisterStage("A", [&](World& w) {
        ++builds;
        w.CreateNode("fromA")->AddComponent<Recorder>("s");
    });
    world.RegisterStage("B", [&](World& w) { w.CreateNode("fromB"); });
    ASSERT_TRUE(world.LoadStageNow("A"));
    Node* keep = world.CreateNode("keep");
    Node* keptChild = world.CreateNode("keptChild", world.Find("fromA"));
    // Without the move to the root it would go down with its parent "fromA" when stage B replaces
    // stage A.
    keptChild->SetSurviveStageLoads();  // moves to the root
    EXPECT_EQ(keptChild->Parent(), nullptr);
    keep->SetSurviveStageLoads();
    // An unregistered name is refused and leaves no load pending.
    EXPECT_FALSE(world.LoadStage("nope"));
    Take();
    ASSERT_TRUE(world.LoadStage("B"));
    EXPECT_NE(world.Find("fromA"), nullptr);  // still there during this frame
    world.Frame(1.0f / 60);
    EXPECT_EQ(world.Find("fromA"), nullptr);
    EXPECT_NE(world.Find("fromB"), nullptr);
    EXPECT_NE(world.Find("keep"), nullptr);
    EXPECT_NE(world.Find("keptChild"), nullptr);
    EXPECT_EQ(world.CurrentStage(), "B");
    // Loading B must not run A's builder again; the single build came from LoadStageNow.
    EXPECT_EQ(builds, 1);
    auto log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "s.destroy"), log.end());
}

TEST_F(LifecycleTest, FindsComponentsInSubtreeIncludingInactive) {
    Node* root = world.CreateNode("root");
    Node* a = world.CreateNode("a", root);
    Node* b = world.CreateNode("b", a);
    a->AddComponent<Recorder>("x");
    b->AddComponent<Recorder>("y");
    a->SetActive(false);
    // b is active itself, but its parent a is not, so by default both components are left out.
    // Passing true includes them, parent first.
    EXPECT_TRUE(root->GetComponentsInChildren<Recorder>().empty());
    auto all = root->GetComponentsInChildren<Recorder>(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->id_, "x");
    EXPECT_EQ(all[1]->id_, "y");
    EXPECT_EQ(world.FindComponents<Recorder>(true).size(), 2u);
    EXPECT_EQ(world.FindComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, TimersRunInDueOrderAndCanCancelFromInside) {
    std::vector<int> fired;
    auto& t = world.GetTimers();
    Timers::Id periodic = 0;
    // The callback captures the id by reference because the id is only known once Every returns,
    // and the callback needs it to cancel itself.
    periodic = t.Every(0.5, [&] {
        fired.push_back(1);
        if (fired.size() >= 3) t.Cancel(periodic);
    });
    t.After(0.25, [&] { fired.push_back(2); });
    world.RunFrames(180);  // 3 s
    // The single timer fires at 0.25 s, the periodic one at 0.5 s and 1.0 s. That second firing
    // brings the list to three entries and cancels the timer, so the remaining 2 s add nothing.
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 1}));
    EXPECT_FALSE(t.Active(periodic));
}

// A slow machine: however long the drawn frames take, each runs at most two physics steps, and
// game time falls behind real time instead.
TEST(FrameStep, ASlowFrameRunsAtMostTwoPhysicsStepsAndGameTimeSlows) {
    engine::World world;
    const double realFrames[] = {1.0 / 60, 0.05, 0.1, 0.5, 3.0, 0.03, 0.045};
    double real = 0;
    for (double r : realFrames) {
        const int64_t before = world.GetTime().physicsStepCount;
        // The first argument is the shortened step the game plays, the second the true duration,
        // which keeps the real-time clock exact.
        world.Frame(engine::PlayableFrameStep(r), r);
        real += r;
        // Without the limit, the 3 s frame alone would call for 150 steps of 0.02 s.
        EXPECT_LE(world.GetTime().physicsStepCount - before, 2) << "a frame of " << r << " s";
    }
    // The real frames add up to about 3.74 s, so game time has to stay under about 0.94 s.
    EXPECT_LT(world.GetTime().time, real * 0.25) << "game time slowed";
    EXPECT_NEAR(world.GetTime().realtimeSinceStartup, real, 1e-9) << "the clock itself keeps real time";
    EXPECT_FLOAT_EQ(engine::PlayableFrameStep(1.0 / 60), 1.0f / 60) << "a frame on time is played as it came";
    // A negative duration becomes a step of zero, so game time can't run backwards.
    EXPECT_FLOAT_EQ(engine::PlayableFrameStep(-1), 0.0f);
}

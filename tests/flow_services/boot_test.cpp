// Singleton bases and the remote-configuration gate.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/base/singleton.h"
#include "game/flow/loading_scene.h"
#include "game/publisher/publisher_kit.h"

namespace {
// Solo adds nothing to its base, so the first test sees the base's own registering, removal of
// duplicates and clearing on destruction.
class Solo : public SingletonBehaviour<Solo> {};

// inits is one counter for the whole process while value belongs to each instance, so the test
// must zero inits before it counts.
struct Counted : Util::Singleton<Counted> {
    static inline int inits = 0;
    int value = 0;
    void Init() override {
        ++inits;
        value = 42;
    }
};
} // namespace

TEST(Boot, TheFirstSingletonComponentStaysAndADuplicateRemovesOnlyItself) {
    engine::World w;
    engine::Node* a = w.CreateNode("a");
    Solo* first = a->AddComponent<Solo>();
    engine::Node* b = w.CreateNode("b");
    b->AddComponent<Solo>();
    EXPECT_EQ(Solo::instance(w), first);
    EXPECT_EQ(b->GetComponent<Solo>(), nullptr);  // absent at once
    // Gives a delayed removal the chance to happen; node b must still be found afterwards.
    w.Frame(1.0f / 60);
    EXPECT_NE(w.Find("b"), nullptr);              // its object stays
    w.Destroy(a);
    // Once the frame has freed the node, the lookup gives null and not a stale pointer, and the
    // place is open for a new component.
    w.Frame(1.0f / 60);
    EXPECT_EQ(Solo::instance(w), nullptr);
    Solo* next = w.CreateNode("c")->AddComponent<Solo>();
    EXPECT_EQ(Solo::instance(w), next);            // a later one registers in its place
}

TEST(Boot, PlainSingletonIsMadeOnceWithInitRunOnce) {
    engine::World w;
    Counted::inits = 0;
    Counted& x = Counted::Instance(w);
    Counted& y = Counted::Instance(w);
    EXPECT_EQ(&x, &y);
    EXPECT_EQ(Counted::inits, 1);
    EXPECT_EQ(x.value, 42);  // the derived Init ran
}

// Sends two contradictory ready events before one frame and counts how often the next stage is
// built.
TEST(Boot, TheGateLoadsItsStageOnceWhateverTheReadyEventsSay) {
    engine::World w;
    int built = 0;
    w.RegisterStage("Next", [&](engine::World& world) {
        ++built;
        world.CreateNode("next");
    });
    w.RegisterStage("Gate", [](engine::World& world) {
        auto* gate = world.CreateNode("gate")->AddComponent<WaitForRemoteConfigReady>();
        gate->sceneName = "Next";
    });
    w.LoadStageNow("Gate");
    auto* gate = w.FindComponent<WaitForRemoteConfigReady>();
    ASSERT_NE(gate, nullptr);
    gate->LoadMainGameScene(false);  // a "not ready" event still opens the gate
    // The first event has already requested the load; this second one must not add another, or
    // built would reach 2.
    gate->LoadMainGameScene(true);
    EXPECT_TRUE(gate->LoadRequested());
    w.Frame(1.0f / 60);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(w.CurrentStage(), "Next");
}

TEST(Boot, TheKitRaisesRemoteReadyOnceAndLateSubscribersGetNothing) {
    engine::World w;
    int early = 0, late = 0;
    // A true event adds 1 and a false one 100, so a total of 1 means exactly one event, and a true
    // one. Two true events would give 2.
    RemoteConfigHelper::Subscribe([&](bool ready) { early += ready ? 1 : 100; });
    w.CreateNode("kit")->AddComponent<RemoteConfigHelper>();
    w.RunFrames(2);
    RemoteConfigHelper::Subscribe([&](bool) { ++late; });
    // A second kit is a second chance to raise the event. It stays silent: late remains 0 and
    // early remains 1.
    w.CreateNode("kit2")->AddComponent<RemoteConfigHelper>();
    w.RunFrames(2);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
}

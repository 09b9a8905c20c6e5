// The world's context: typed slots made on first use and freed with the world, newest first; the
// generator per world; which world counts as running.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {
std::vector<std::string> g_freed;

struct Counter {
    int value = 0;
};
struct Named {
    explicit Named(std::string n = "default") : name(std::move(n)) {}
    ~Named() { g_freed.push_back(name); }
    std::string name;
};
// A second slot type that records its own going.
struct Other {
    ~Other() { g_freed.push_back("other"); }
};
// Looks itself up while it is freed: it must be gone from the table by then.
struct SelfSeeker {
    WorldContext* context = nullptr;
    bool* foundSelf = nullptr;
    ~SelfSeeker() {
        if (context && foundSelf) *foundSelf = context->Find<SelfSeeker>() != nullptr;
    }
};

// Reaches the world's context from its OnDestroy.
class LeavesANote : public Component {
public:
    void OnDestroy() override { GetWorld().Context().Get<Counter>().value = 99; seen = GetWorld().Context().Find<Named>(); }
    static inline Named* seen = nullptr;
};
} // namespace

TEST(WorldContext, SlotsAreMadeOnFirstUseOncePerTypeAndCanBeReplacedOrForgotten) {
    WorldContext c;
    EXPECT_EQ(c.Find<Counter>(), nullptr);
    Counter& a = c.Get<Counter>();
    a.value = 5;
    EXPECT_EQ(&c.Get<Counter>(), &a);
    EXPECT_EQ(c.Find<Counter>(), &a);
    EXPECT_EQ(c.Find<Named>(), nullptr) << "another type has a slot of its own";

    g_freed.clear();
    c.Emplace<Named>("first");
    Named& second = c.Emplace<Named>("second");
    EXPECT_EQ(g_freed, std::vector<std::string>{"first"}) << "the replaced one is freed";
    EXPECT_EQ(c.Find<Named>(), &second);

    c.Reset<Counter>();
    EXPECT_EQ(c.Find<Counter>(), nullptr);
    EXPECT_EQ(c.Get<Counter>().value, 0) << "a forgotten slot starts afresh";

    WorldContext other;
    EXPECT_EQ(other.Find<Named>(), nullptr) << "contexts share nothing";
}

TEST(WorldContext, ClearFreesNewestFirstAndASlotNeverSeesItselfWhileFreed) {
    g_freed.clear();
    bool foundSelf = true;
    {
        WorldContext c;
        c.Emplace<Named>("older");
        c.Get<Other>();
        SelfSeeker& s = c.Get<SelfSeeker>();
        s.context = &c;
        s.foundSelf = &foundSelf;
        c.Emplace<Named>("replaced");  // a replacement counts as new
    }
    EXPECT_EQ(g_freed, (std::vector<std::string>{"older", "replaced", "other"}));
    EXPECT_FALSE(foundSelf);
}

TEST(WorldContext, GoesWithItsWorldAfterTheNodes) {
    g_freed.clear();
    LeavesANote::seen = nullptr;
    {
        World w;
        w.Context().Emplace<Named>("world's");
        w.CreateNode("n")->AddComponent<LeavesANote>();
        w.Frame(0.01f);
    }
    EXPECT_NE(LeavesANote::seen, nullptr) << "components leaving still reach the context";
    EXPECT_EQ(g_freed, std::vector<std::string>{"world's"});
}

TEST(WorldContext, EachWorldHasItsOwnGeneratorSeededOneUntilSeeded) {
    World a, b;
    Random reference(1);
    EXPECT_EQ(a.GetRandom().NextU32(), reference.NextU32()) << "a fresh world starts from seed 1";
    b.GetRandom().Seed(77);
    Random seventySeven(77);
    for (int i = 0; i < 10; ++i) a.GetRandom().NextU32();  // draws in one world...
    EXPECT_EQ(b.GetRandom().NextU32(), seventySeven.NextU32()) << "...leave the other's sequence alone";
    EXPECT_EQ(&a.GetRandom(), &a.GetRandom());
    EXPECT_NE(&a.GetRandom(), &b.GetRandom());
}

TEST(WorldContext, TheRunningWorldIsTheOneInItsFrameOrStageLoadElseTheNewestLive) {
    EXPECT_EQ(World::Current(), nullptr);
    auto a = std::make_unique<World>();
    auto b = std::make_unique<World>();
    EXPECT_EQ(World::Current(), b.get());

    std::vector<World*> seen;
    a->GetTimers().After(0, [&] { seen.push_back(World::Current()); });
    a->RegisterStage("s", [&](World&) { seen.push_back(World::Current()); });
    a->Frame(0.01f);
    a->LoadStageNow("s");
    EXPECT_EQ(seen, (std::vector<World*>{a.get(), a.get()}));
    EXPECT_EQ(World::Current(), b.get()) << "restored after the frame";

    // Worlds may go in any order; the pointer never names a dead one.
    a.reset();
    EXPECT_EQ(World::Current(), b.get());
    b.reset();
    EXPECT_EQ(World::Current(), nullptr);
}

// Object pools: take/return hooks, reuse, template change, foreign nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pool/pool.h"

using namespace engine;

namespace {
// Records enable, disable and pool hook calls in one log, so a single vector comparison checks
// both which calls ran and their order. The tests take clones, return them and take again, then
// use node pointers, names and idle or taken counts to tell a reused clone from a new one.
// GeneralPool gets the same treatment, with a string key choosing the pool.
struct Probe : Component, Poolable {
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    void OnEnable() override { log->push_back("enable@" + std::to_string(static_cast<int>(GetNode()->Position().x))); }
    void OnDisable() override { log->push_back("disable"); }
    void OnTakeFromPool() override { log->push_back("take"); }
    void OnReturnToPool() override { log->push_back("return"); }
};
} // namespace

TEST(ObjectPool, TakeReturnReuseWithHooksInOrder) {
    World w;
    std::vector<std::string> log;
    int built = 0;
    ObjectPool pool(w, "balls", [&](World& world, Node* parent) {
        ++built;
        Node* n = world.CreateNode("ball", parent);
        n->AddComponent<Probe>(&log);
        return n;
    });
    Node* parent = w.CreateNode("maze");
    Node* a = pool.Take({5, 0, 0}, Identity(), parent);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent(), parent);
    EXPECT_TRUE(a->ActiveInTree());
    // Awake/enable see the final pose; take hooks come after activation.
    EXPECT_EQ(log, (std::vector<std::string>{"enable@5", "take"}));
    log.clear();
    EXPECT_TRUE(pool.Return(a));
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"return", "disable"}));
    EXPECT_FALSE(pool.Return(a));  // twice: ignored
    log.clear();
    // The log must read enable@7, not enable@5: a reused clone gets its new position before it is
    // enabled again.
    Node* b = pool.Take({7, 0, 0}, Identity(), nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"enable@7", "take"}));
    // b is still out, so nothing is idle and a second clone is needed. Its pointer is dropped
    // here; ReturnAll brings it back.
    pool.Take({0, 0, 0}, Identity());
    EXPECT_EQ(pool.TakenCount(), 2u);
    pool.ReturnAll();
    EXPECT_EQ(pool.TakenCount(), 0u);
    EXPECT_EQ(pool.IdleCount(), 2u);
}

TEST(ObjectPool, TemplateChangeDropsIdleClonesAndDestroyedClonesAreForgotten) {
    World w;
    std::string kind = "red";
    ObjectPool pool(w, "p", [&](World& world, Node* parent) { return world.CreateNode(kind, parent); });
    Node* a = pool.Take({0, 0, 0}, Identity());
    Node* b = pool.Take({0, 0, 0}, Identity());
    pool.Return(a);
    kind = "blue";
    pool.SetTemplate([&](World& world, Node* parent) { return world.CreateNode(kind, parent); });
    EXPECT_EQ(pool.IdleCount(), 0u);
    // Both templates read kind when called, so "blue" shows that c was built after the change and
    // is not the red clone a.
    Node* c = pool.Take({0, 0, 0}, Identity());
    EXPECT_EQ(c->Name(), "blue");
    w.Destroy(b);
    // b and c were both out; after this frame the count is 1 although b was never returned.
    w.Frame(1.0f / 60);
    EXPECT_EQ(pool.TakenCount(), 1u);
    Node* stranger = w.CreateNode("stranger");
    EXPECT_FALSE(pool.Return(stranger));
}

TEST(GeneralPool, KeysSeparatePoolsAndReturnFindsTheOwner) {
    World w;
    GeneralPool gp(w);
    auto fx = [](World& world, Node* parent) { return world.CreateNode("fx", parent); };
    auto spark = [](World& world, Node* parent) { return world.CreateNode("spark", parent); };
    Node* a = gp.Take("fx", fx, {0, 0, 0}, Identity());
    Node* b = gp.Take("spark", spark, {0, 0, 0}, Identity());
    EXPECT_EQ(a->Name(), "fx");
    EXPECT_EQ(b->Name(), "spark");
    // Return gets no key: the node alone must lead back to the "spark" pool.
    EXPECT_TRUE(gp.Return(b));
    EXPECT_EQ(gp.Get("spark")->IdleCount(), 1u);
    EXPECT_EQ(gp.Take("spark", spark, {0, 0, 0}, Identity()), b);
    EXPECT_FALSE(gp.Return(w.CreateNode("other")));
}

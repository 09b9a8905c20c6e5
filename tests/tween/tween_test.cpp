// Single tweens: timing, easing, value types, loops, kills, callbacks that re-enter the
// manager, and targets that go away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "tween_fixture.h"

using namespace engine;

// Steps single tweens through a world by hand and checks the property they write, their handle's
// state and their callbacks. A tween is made by the manager or a node shorthand, reads its start
// through the getter when it begins, and writes through the setter in the frames that advance it.
// Frames steps 0.1 s unless told otherwise, so frame counts read as tenths of a second. Many
// getters, setters and callbacks capture locals by reference, so those locals have to outlive the
// last frame in which their tween runs.
TEST_F(TweenWorld, EndsExactlyAfterItsDurationWithEveryEasing) {
    const Ease eases[] = {Ease::Linear,  Ease::InQuad, Ease::OutQuad,   Ease::InCubic, Ease::OutCubic,
                          Ease::OutSine, Ease::InOutSine, Ease::InBack, Ease::OutBack};
    for (Ease e : eases) {
        SCOPED_TRACE(EaseName(e));
        value = 2;
        int completions = 0;
        Tween t = FloatTo(12, 1.0f).SetEase(e).OnComplete([&] { ++completions; });
        Frames(5);
        // The curve scales the distance from start to end: InBack at half time is about -0.088, so
        // the value is near 1.12, below its start of 2.
        EXPECT_NEAR(value, 2 + 10 * Evaluate(e, 0.5f), 1e-4f);
        Frames(4);
        EXPECT_TRUE(t.IsActive());
        EXPECT_EQ(completions, 0);
        Frames(1);
        // Compared exactly: the last frame has to write the end value itself, not a curve result
        // close to it.
        EXPECT_EQ(value, 12.0f);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(t.IsActive());
        EXPECT_TRUE(t.IsComplete());
        value = 99;  // a finished tween no longer writes
        Frames(3);
        EXPECT_EQ(value, 99.0f);
        EXPECT_EQ(completions, 1);
    }
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenWorld, UnnamedEasingIsTheDefault) {
    value = 0;
    Tween t = FloatTo(1, 1.0f);
    EXPECT_EQ(t.GetEase(), kDefaultEase);
    Frames(3);
    // OutQuad at 0.3 is 1 - 0.7 squared, so the value is near 0.51.
    EXPECT_NEAR(value, Evaluate(Ease::OutQuad, 0.3f), 1e-5f);
    Node* n = world.CreateNode("n");
    n->SetLocalScale(Vec3(2));
    Tween s = tween::Scale(n, 0.0f, 1.0f);
    EXPECT_EQ(s.GetEase(), kDefaultEase);
    Frames(5);
    // OutQuad is at 0.75 by half time, so the scale has gone from 2 to 0.5.
    EXPECT_NEAR(n->LocalScale().x, 2 * (1 - Evaluate(Ease::OutQuad, 0.5f)), 1e-5f);
}

TEST_F(TweenWorld, VectorColourAndRotationValuesInterpolateAndLand) {
    Vec2 v2(0, 0);
    Vec3 v3(1, 1, 1);
    Color c(1, 1, 1, 1);
    Quat q = Identity();
    const Quat qEnd = AngleAxis(90, {0, 0, 1});
    // The returned handles are used only for chaining and then dropped; a tween runs on without
    // one.
    tweens.To([&] { return v2; }, [&](const Vec2& v) { v2 = v; }, Vec2(4, -2), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return v3; }, [&](const Vec3& v) { v3 = v; }, Vec3(0, 0, 0), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return c; }, [&](const Color& v) { c = v; }, Color(1, 0.4f, 0.4f, 0), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return q; }, [&](const Quat& v) { q = v; }, qEnd, 1.0f).SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(v2.x, 2, 1e-5f);
    EXPECT_NEAR(v2.y, -1, 1e-5f);
    EXPECT_NEAR(v3.y, 0.5f, 1e-5f);
    EXPECT_NEAR(c.g, 0.7f, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
    EXPECT_NEAR(AngleBetween(q, Identity()), 45, 1e-2f);
    Frames(5);
    EXPECT_EQ(v2, Vec2(4, -2));
    EXPECT_EQ(v3, Vec3(0));
    EXPECT_EQ(c, Color(1, 0.4f, 0.4f, 0));
    // Measured as an angle, because a quaternion and its negative are the same rotation and would
    // differ by component.
    EXPECT_LT(AngleBetween(q, qEnd), 1e-2f);
}

TEST_F(TweenWorld, IntTweenPassesEveryStepAsIntegersAndEndsOnTheEnd) {
    struct Case {
        int from, to;
        Ease ease;
        std::vector<int> seen;
    };
    // Five frames fill the 0.5 s, so the setter is called five times: 10 to 0 goes down by 2 per
    // frame. With equal ends it is still called in each frame, with the same 7.
    const Case cases[] = {
        {0, 5, Ease::Linear, {1, 2, 3, 4, 5}},
        {10, 0, Ease::Linear, {8, 6, 4, 2, 0}},
        {7, 7, Ease::Linear, {7, 7, 7, 7, 7}},
    };
    for (const auto& c : cases) {
        int gems = c.from;
        std::vector<int> seen;
        tweens.To([&] { return gems; }, [&](int v) { gems = v; seen.push_back(v); }, c.to, 0.5f).SetEase(c.ease);
        // Three frames more than needed, so a write after completion would make the list too long.
        Frames(8);
        EXPECT_EQ(seen, c.seen);
    }
    // With the default easing (and a rate that does not divide evenly) it still lands exactly.
    int gems = 100;
    std::vector<int> seen;
    tweens.To([&] { return gems; }, [&](int v) { gems = v; seen.push_back(v); }, 137, 0.5f);
    Frames(40, 1.0f / 60.0f);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 137);
    // Repeats are allowed: the curve flattens towards the end, where neighbouring frames can round
    // to the same integer.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

TEST_F(TweenWorld, DelayHoldsTheValueAndTheStartIsReadWhenItBegins) {
    value = 0;
    int updates = 0;
    Tween t = FloatTo(10, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
    // 0.4 s is still inside the delay, during which OnUpdate is not called either.
    Frames(4);
    EXPECT_EQ(updates, 0);
    value = 4;  // changed during the delay: the tween starts from here
    // The fifth frame uses up the delay exactly and leaves no time for the tween, so the value
    // stays at 4.
    Frames(1);
    EXPECT_NEAR(value, 4, 1e-4f);
    // Half of the second has passed since the delay ended: 4 + (10 - 4) / 2 = 7.
    Frames(5);
    EXPECT_NEAR(value, 7, 1e-4f);
    Frames(5);
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenWorld, ZeroDurationJumpsToTheEndOnTheFirstFrame) {
    value = 3;
    int completions = 0;
    FloatTo(8, 0).OnComplete([&] { ++completions; });
    Frames(1);
    EXPECT_EQ(value, 8.0f);
    EXPECT_EQ(completions, 1);
}

namespace {
// Starts a tween from its own frame update, as game components do.
struct Starter : Component {
    float* target = nullptr;
    // Without this flag each frame would add another tween on the same float.
    bool done = false;
    void Update(float) override {
        if (done) return;
        done = true;
        // Both lambdas read target through this component, so it has to live as long as the tween
        // runs.
        TweenManager::Of(GetWorld()).To([this] { return *target; }, [this](float v) { *target = v; }, 1.0f, 0.3f)
            .SetEase(Ease::Linear);
    }
};
} // namespace

TEST_F(TweenWorld, TweenStartedInAnUpdateAdvancesThatFrameOneStartedInACallbackTheNext) {
    value = 0;
    world.CreateNode("s")->AddComponent<Starter>()->target = &value;
    // The tween pass comes after the component updates, so the tween gets this frame's 0.1 s of
    // its 0.3 s.
    Frames(1);
    EXPECT_NEAR(value, 1.0f / 3.0f, 1e-5f);
    Frames(2);
    EXPECT_EQ(value, 1.0f);

    float second = 0;
    // Starts at -1 so that a completion callback that never ran cannot pass for one that read 0.
    float atCompletion = -1;
    FloatTo(2, 0.1f).OnComplete([&] {
        tweens.To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 0.2f).SetEase(Ease::Linear);
        atCompletion = second;
    });
    Frames(1);
    EXPECT_EQ(atCompletion, 0.0f);
    EXPECT_EQ(second, 0.0f);  // not advanced by the frame it was made in
    Frames(1);
    EXPECT_NEAR(second, 0.5f, 1e-5f);
    Frames(1);
    EXPECT_EQ(second, 1.0f);
}

TEST_F(TweenWorld, LoopsRestartAndYoyo) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<float> expect;  // at 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 s
        int completions;
    };
    // A loop boundary belongs to the next loop: restart x2 reads 0 at 1.0 s, but 10 at 2.0 s,
    // where no loop follows. A yoyo with an even count finishes on its start value, one with an
    // odd count on its end value.
    const Case cases[] = {
        {"restart x2", 2, LoopType::Restart, {5, 0, 5, 10, 10, 10}, 1},
        {"yoyo x2", 2, LoopType::Yoyo, {5, 10, 5, 0, 0, 0}, 1},
        {"yoyo x3", 3, LoopType::Yoyo, {5, 10, 5, 0, 5, 10}, 1},
        {"yoyo endless", -1, LoopType::Yoyo, {5, 10, 5, 0, 5, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0;
        int completions = 0;
        Tween t = FloatTo(10, 1.0f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        std::vector<float> got;
        for (int i = 0; i < 6; ++i) {
            Frames(5);
            got.push_back(value);
        }
        ASSERT_EQ(got.size(), c.expect.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expect[i], 1e-4f) << "sample " << i;
        // A restart loop jumps back to the start value at the loop's start.
        Frames(200);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(t.IsActive(), c.loops < 0);
        t.Kill(true);  // an endless loop has no end to jump to: still no completion
        EXPECT_EQ(completions, c.completions);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenWorld, KillWithAndWithoutCompletion) {
    struct Case {
        bool complete;
        float value;
        int completions;
    };
    // Killed at half time, a plain kill leaves the value at 5 without completing; a completing one
    // writes 10 and calls OnComplete once, before Kill returns.
    for (const Case c : {Case{false, 5, 0}, Case{true, 10, 1}}) {
        SCOPED_TRACE(c.complete);
        value = 0;
        int completions = 0;
        Tween t = FloatTo(10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
        Frames(5);
        t.Kill(c.complete);
        EXPECT_NEAR(value, c.value, 1e-4f);
        EXPECT_EQ(completions, c.completions);
        EXPECT_FALSE(t.IsActive());
        // Every later call on the handle is a no-op.
        t.Kill(true);
        t.Kill(false);
        // The setters still return a handle that can be chained, and Play does not revive a killed
        // tween.
        t.SetEase(Ease::InBack).SetLoops(3).Play();
        Frames(10);
        EXPECT_NEAR(value, c.value, 1e-4f);
        EXPECT_EQ(completions, c.completions);
    }
    // A default-constructed handle refers to no tween and takes the same calls without effect.
    Tween none;
    none.Kill(true);
    none.OnComplete([] {});
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(static_cast<bool>(none));
}

TEST_F(TweenWorld, PauseHoldsTheTweenAndPlayResumesIt) {
    value = 0;
    Tween t = FloatTo(10, 1.0f).SetEase(Ease::Linear);
    Frames(3);
    t.Pause();
    // A paused tween still counts as active; only IsPlaying tells the two states apart.
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    // Paused frames use up none of the duration: the 0.3 s before and the 0.7 s after make up the
    // full second.
    Frames(4);
    EXPECT_NEAR(value, 3, 1e-4f);
    t.Play();
    Frames(7);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenWorld, CallbacksMayKillThemselvesOthersOrEverything) {
    // Kill itself from OnUpdate, with and without completion.
    for (bool complete : {false, true}) {
        value = 0;
        int completions = 0, updates = 0;
        // Declared before it is assigned so that OnUpdate can capture it by reference; callbacks
        // run only in later frames, when it holds the tween.
        Tween t;
        t = FloatTo(10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; }).OnUpdate([&] {
            // The third update comes at 0.3 s, where the value is 3. Testing for equality means
            // Kill is called once, even if completing were to raise another update.
            if (++updates == 3) t.Kill(complete);
        });
        Frames(10);
        EXPECT_EQ(completions, complete ? 1 : 0);
        EXPECT_NEAR(value, complete ? 10 : 3, 1e-4f);
        EXPECT_FALSE(t.IsActive());
    }

    // A completion that kills every tween, including ones earlier and later in the pass, and
    // then starts a fresh one.
    value = 0;
    float a = 0, b = 0, fresh = 0;
    int otherCompletions = 0;
    // Made before the tween whose completion kills everything, and tb after it, so the kill hits
    // neighbours on both sides while the manager is going through its tweens.
    Tween ta = tweens.To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).OnComplete([&] { ++otherCompletions; });
    FloatTo(1, 0.2f).OnComplete([&] {
        tweens.KillAll();
        // Started after KillAll in the same callback, so it has to survive that kill and run to
        // its end.
        tweens.To([&] { return fresh; }, [&](float v) { fresh = v; }, 1.0f, 0.1f);
    });
    Tween tb = tweens.To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).OnComplete([&] { ++otherCompletions; });
    Frames(2);
    // Read after the kill rather than predicted, since how far each got in that last frame depends
    // on its place in the pass.
    const float aAtKill = a, bAtKill = b;
    EXPECT_GT(aAtKill, 0.0f);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    Frames(10);
    EXPECT_EQ(a, aAtKill);
    EXPECT_EQ(b, bAtKill);
    EXPECT_EQ(otherCompletions, 0);
    EXPECT_EQ(fresh, 1.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenWorld, KillAllLeavesTimersAlone) {
    int fired = 0;
    world.GetTimers().After(0.5, [&] { ++fired; });
    world.GetTimers().Every(0.2, [&] { ++fired; });
    FloatTo(1, 1.0f);
    FloatTo(2, 1.0f).SetLoops(-1, LoopType::Yoyo);
    // Covers an endless tween too, which would otherwise keep ActiveCount above zero for good.
    tweens.KillAll();
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(world.GetTimers().Count(), 2u);
    Frames(7);  // 0.7 s: the one-shot at 0.5, the periodic one at 0.2, 0.4, 0.6
    EXPECT_EQ(fired, 1 + 3);
}

namespace {
struct Holder : Component {};
} // namespace

TEST_F(TweenWorld, TweensOfADestroyedTargetAreDroppedWithoutTouchingIt) {
    Node* n = world.CreateNode("n");
    Node* other = world.CreateNode("other");
    int completions = 0;
    Tween move = tween::Move(n, {5, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    // This tween writes the fixture's float, not the node; SetTarget only ties its life to the
    // node, so it has to be dropped all the same.
    Tween bound = FloatTo(1, 1.0f).SetTarget(n).OnComplete([&] { ++completions; });
    Tween kept = tween::Move(other, {1, 0, 0}, 1.0f);
    Frames(2);
    world.Destroy(n);  // pending: counts as gone at once
    EXPECT_FALSE(move.IsActive());
    Frames(20);        // freed at the end of the first of these frames
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(bound.IsActive());
    EXPECT_TRUE(kept.IsComplete());
    move.Kill(true);   // the handle is still safe
    EXPECT_EQ(completions, 0);

    // Bound to a component: dropped once the component is destroyed, even if its node lives.
    Node* host = world.CreateNode("host");
    // The tween below is bound to the component alone, which is then destroyed while its host
    // stays.
    auto* h = host->AddComponent<Holder>();
    value = 0;
    Tween byComponent = FloatTo(10, 1.0f).SetTarget(h).OnComplete([&] { ++completions; });
    Frames(2);
    const float before = value;
    world.Destroy(h);
    Frames(10);
    EXPECT_EQ(value, before);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(byComponent.IsActive());
}

TEST_F(TweenWorld, KillByTargetStopsOnlyThatTargetsTweens) {
    Node* a = world.CreateNode("a");
    Node* b = world.CreateNode("b");
    Tween ta1 = tween::Move(a, {1, 0, 0}, 1.0f);
    Tween ta2 = tween::Scale(a, 2.0f, 1.0f);
    Tween tb = tween::Move(b, {1, 0, 0}, 1.0f);
    // Has no target, so a kill by node must pass it over.
    Tween loose = FloatTo(1, 1.0f);
    // Returns how many tweens it stopped, here the move and the scale. No frame has run yet, so
    // the position of a is still at its start.
    EXPECT_EQ(tween::Kill(a), 2);
    EXPECT_FALSE(ta1.IsActive());
    EXPECT_FALSE(ta2.IsActive());
    EXPECT_TRUE(tb.IsActive());
    EXPECT_TRUE(loose.IsActive());
    Frames(10);
    EXPECT_EQ(a->Position(), Vec3(0));
    EXPECT_EQ(b->Position(), Vec3(1, 0, 0));
}

TEST(TweenLifetime, HandlesOutliveTheWorld) {
    // Declared outside the block so that the handle outlives both the world and its tween manager.
    Tween t;
    {
        World w;
        // Declared after the world and therefore destroyed before it, so tearing down the world
        // must not call the setter either.
        float v = 0;
        t = TweenManager::Of(w).To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
        w.Frame(0.1f);
        EXPECT_TRUE(t.IsActive());
    }
    // The handle has to notice by itself that its manager is gone and report the tween as
    // inactive.
    EXPECT_FALSE(t.IsActive());
    t.Kill(true);  // must not reach the freed property
}

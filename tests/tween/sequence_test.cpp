// Sequences: placement of appended, joined and inserted steps, intervals and callbacks,
// completion, kills (also from inside the sequence), loops, and steps that lose their target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "tween_fixture.h"

using namespace engine;

namespace {
struct SequenceTest : TweenWorld {
    std::vector<std::pair<std::string, int>> events;  // name, world time in centiseconds
    float props[4] = {0, 0, 0, 0};
    double base = 0;  // times are logged from here

    void Mark(const std::string& name) {
        events.emplace_back(name, static_cast<int>(std::lround((world.GetTime().time - base) * 100)));
    }
    // A linear tween of props[i] to 1 that logs its start ("+name") and its completion.
    Tween Step(int i, float duration, const std::string& name) {
        auto started = std::make_shared<bool>(false);
        return tweens.To([this, i] { return props[i]; }, [this, i](float v) { props[i] = v; }, 1.0f, duration)
            .SetEase(Ease::Linear)
            .OnUpdate([this, started, name] {
                if (!*started) Mark("+" + name);
                *started = true;
            })
            .OnComplete([this, name] { Mark(name); });
    }
    // interval 0.2 | A 0.2-0.5 | B joined 0.2-0.3 | cb1 at 0.5 | C inserted 1.0-1.2 |
    // cb0 inserted at 0.1 | D appended 1.2-1.3 | done at 1.3
    Sequence Build() {
        Sequence s = tweens.NewSequence();
        s.AppendInterval(0.2f)
            .Append(Step(0, 0.3f, "A"))
            .Join(Step(1, 0.1f, "B"))
            .AppendCallback([this] { Mark("cb1"); })
            .Insert(1.0f, Step(2, 0.2f, "C"))
            .InsertCallback(0.1f, [this] { Mark("cb0"); })
            .Append(Step(3, 0.1f, "D"))
            .OnComplete([this] { Mark("done"); });
        return s;
    }
};
using Events = std::vector<std::pair<std::string, int>>;
} // namespace

TEST_F(SequenceTest, StepsStartAndEndWhereTheyArePlaced) {
    Sequence s = Build();
    EXPECT_NEAR(s.Duration(), 1.3f, 1e-6f);
    Frames(20);
    const Events expect = {{"cb0", 10}, {"+A", 20}, {"+B", 20}, {"B", 30}, {"A", 50}, {"cb1", 50},
                           {"+C", 100}, {"C", 120}, {"+D", 120}, {"D", 130}, {"done", 130}};
    EXPECT_EQ(events, expect);
    for (float p : props) EXPECT_EQ(p, 1.0f);
    EXPECT_TRUE(s.IsComplete());
}

TEST_F(SequenceTest, OneLongFrameRunsEverythingInStartOrder) {
    Build();
    world.Frame(5.0f);
    std::vector<std::string> names;
    for (auto& e : events) names.push_back(e.first);
    const std::vector<std::string> expect = {"cb0", "+A", "A", "+B", "B", "cb1", "+C", "C", "+D", "D", "done"};
    EXPECT_EQ(names, expect);
}

TEST_F(SequenceTest, StepsAreDrivenByTheSequenceOnlyAndReadTheirStartWhenTheyBegin) {
    // A pulse cut short left the label at 1.1: up to 1.25, then back to 1.
    Node* label = world.CreateNode("label");
    label->SetLocalScale(Vec3(1.1f));
    Sequence s = tweens.NewSequence();
    s.Append(tween::Scale(label, 1.25f, 0.075f)).Append(tween::Scale(label, 1.0f, 0.075f));
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    const float dt = 0.025f;
    Frames(1, dt);
    EXPECT_NEAR(label->LocalScale().x, 1.1f + 0.15f * Evaluate(kDefaultEase, 1.0f / 3), 1e-5f);
    Frames(2, dt);
    EXPECT_NEAR(label->LocalScale().x, 1.25f, 1e-5f);
    Frames(1, dt);
    EXPECT_NEAR(label->LocalScale().x, 1.25f - 0.25f * Evaluate(kDefaultEase, 1.0f / 3), 1e-5f);
    Frames(2, dt);
    EXPECT_EQ(label->LocalScale(), Vec3(1.0f));
    EXPECT_TRUE(s.IsComplete());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(SequenceTest, FinishedStepLeavesItsPropertyAlone) {
    Sequence s = tweens.NewSequence();
    s.Append(Step(0, 0.2f, "a")).AppendInterval(1.0f).Append(Step(1, 0.2f, "b"));
    Frames(3);
    EXPECT_EQ(props[0], 1.0f);
    props[0] = 7;  // someone else owns the property now
    Frames(5);
    EXPECT_EQ(props[0], 7.0f);
    EXPECT_TRUE(s.IsActive());
}

TEST_F(SequenceTest, KillWithAndWithoutCompletion) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        events.clear();
        for (float& p : props) p = 0;
        base = world.GetTime().time;
        Sequence s = Build();
        Frames(4);  // in A and past B
        s.Kill(complete);
        EXPECT_FALSE(s.IsActive());
        Frames(20);
        if (complete) {
            const Events expect = {{"cb0", 10}, {"+A", 20}, {"+B", 20}, {"B", 30}, {"A", 40}, {"cb1", 40},
                                   {"+C", 40}, {"C", 40}, {"+D", 40}, {"D", 40}, {"done", 40}};
            EXPECT_EQ(events, expect);
            for (float p : props) EXPECT_EQ(p, 1.0f);
        } else {
            const Events expect = {{"cb0", 10}, {"+A", 20}, {"+B", 20}, {"B", 30}};
            EXPECT_EQ(events, expect);
            EXPECT_NEAR(props[0], 2.0f / 3, 1e-4f);
            EXPECT_EQ(props[2], 0.0f);
        }
    }
}

TEST_F(SequenceTest, CallbacksMayKillTheirSequenceOrEverything) {
    struct Case {
        const char* name;
        int action;  // 0: kill the sequence, 1: kill it with completion, 2: KillAll, 3: kill the step
        int doneCount;
        float laterStep;  // value of the step after the callback, long after
    };
    const Case cases[] = {
        {"kill sequence", 0, 0, 0.0f},
        {"kill sequence completing", 1, 1, 1.0f},
        {"kill all", 2, 0, 0.0f},
        {"kill running step", 3, 1, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        props[0] = props[1] = 0;
        float other = 0;
        Tween outside = tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 5.0f);
        int done = 0;
        Sequence s = tweens.NewSequence();
        Tween first = Step(0, 0.2f, "first");
        Tween second = Step(1, 0.2f, "second");
        s.Append(first).AppendCallback([&] {
             switch (c.action) {
             case 0: s.Kill(); break;
             case 1: s.Kill(true); break;
             case 2: tweens.KillAll(); break;
             case 3: first.Kill(); break;
             }
         })
            .Append(second)
            .OnComplete([&] { ++done; });
        Frames(20);
        EXPECT_EQ(done, c.doneCount);
        EXPECT_EQ(props[0], 1.0f);
        EXPECT_EQ(props[1], c.laterStep);
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(outside.IsActive(), c.action != 2);
        outside.Kill();
    }
}

TEST_F(SequenceTest, EmptySequenceCompletesOnItsFirstFrame) {
    int done = 0;
    Sequence s = tweens.NewSequence().OnComplete([&] { ++done; });
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(s.IsComplete());
    Frames(3);
    EXPECT_EQ(done, 1);
}

TEST_F(SequenceTest, LoopsReplayStepsAndCallbacks) {
    // Restart twice: the callback runs in each loop and the step starts over.
    int calls = 0, done = 0;
    Sequence s = tweens.NewSequence();
    s.Append(Step(0, 0.5f, "a")).AppendCallback([&] { ++calls; }).SetLoops(2).OnComplete([&] { ++done; });
    Frames(7);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(props[0], 0.4f, 1e-4f);
    Frames(10);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(props[0], 1.0f);

    // Endless yoyo: forth over two steps, then back through them; never completes.
    props[1] = props[2] = 0;
    done = 0;
    Sequence y = tweens.NewSequence();
    y.Append(Step(1, 0.5f, "x")).Append(Step(2, 0.5f, "y")).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++done; });
    struct Sample {
        int frames;
        float p1, p2;
    };
    const Sample samples[] = {{5, 1, 0}, {5, 1, 1}, {3, 1, 0.4f}, {5, 0.4f, 0}, {2, 0, 0}, {7, 1, 0.4f}};
    for (const auto& sm : samples) {
        Frames(sm.frames);
        EXPECT_NEAR(props[1], sm.p1, 1e-4f);
        EXPECT_NEAR(props[2], sm.p2, 1e-4f);
    }
    Frames(100);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(y.IsActive());
}

TEST_F(SequenceTest, BadStepsAreRefused) {
    Sequence a = tweens.NewSequence();
    Sequence b = tweens.NewSequence();
    Tween t = Step(0, 0.5f, "t");
    a.Append(t);
    b.Append(t);     // already owned by a
    a.Append(a);     // itself
    b.Append(a);     // fine: a nests in b
    a.Append(b);     // would contain itself
    Tween endless = Step(1, 0.5f, "e").SetLoops(-1, LoopType::Yoyo);
    b.Append(endless);  // plays one loop
    EXPECT_NEAR(a.Duration(), 0.5f, 1e-6f);
    EXPECT_NEAR(b.Duration(), 1.0f, 1e-6f);
    EXPECT_EQ(endless.Loops(), 1);
    Frames(10);
    EXPECT_TRUE(b.IsComplete());
    EXPECT_TRUE(a.IsComplete());
    EXPECT_EQ(props[0], 1.0f);
    EXPECT_EQ(props[1], 1.0f);
}

TEST_F(SequenceTest, StepWhoseNodeIsDestroyedIsDroppedAndTheRestRuns) {
    Node* n = world.CreateNode("n");
    int moved = 0;
    Sequence s = tweens.NewSequence();
    s.Append(tween::Move(n, {1, 0, 0}, 0.4f).OnComplete([&] { ++moved; }))
        .Join(Step(0, 0.4f, "p"))
        .Append(Step(1, 0.2f, "q"));
    Frames(2);
    world.Destroy(n);
    Frames(10);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(props[0], 1.0f);
    EXPECT_EQ(props[1], 1.0f);
    EXPECT_TRUE(s.IsComplete());

    // A looping sequence rewinds its steps at each loop: not the one whose node is gone.
    Node* gone = world.CreateNode("gone");
    Sequence looping = tweens.NewSequence();
    looping.Append(tween::Scale(gone, 2.0f, 0.2f)).Append(Step(3, 0.2f, "l")).SetLoops(5);
    Frames(3);
    world.Destroy(gone);
    Frames(30);
    EXPECT_TRUE(looping.IsComplete());

    // Kill by target reaches a step inside a sequence.
    Node* m = world.CreateNode("m");
    Sequence s2 = tweens.NewSequence();
    Tween mv = tween::Move(m, {1, 0, 0}, 0.4f);
    s2.Append(mv).Append(Step(2, 0.2f, "r"));
    EXPECT_EQ(tween::Kill(m), 1);
    Frames(10);
    EXPECT_FALSE(mv.IsActive());
    EXPECT_EQ(m->Position(), Vec3(0));
    EXPECT_EQ(props[2], 1.0f);
}

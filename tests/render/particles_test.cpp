// CPU particles: bursts, rate, lifetime and stopping, all without a GL context.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"

using namespace engine;

// Checks one burst from Play to its last particle: no start speed, so gravity alone moves it.
TEST(ParticleSystem, BurstLivesItsLifetimeAndFalls) {
    World world;
    Node* n = world.CreateNode("fx");
    n->SetPosition({1, 2, 3});
    auto* ps = n->AddComponent<ParticleSystem>();
    ps->burstCount = 25;
    ps->lifetime = 0.5f;
    ps->duration = 0.3f;  // the emission cycle ends before the burst dies
    ps->startSpeed = 0.0f;
    ps->gravity = {0, -10, 0};
    ps->startColor = Color(1, 1, 1, 1);
    ps->endColor = Color(1, 1, 1, 0);
    EXPECT_FALSE(ps->IsPlaying());
    // Play emits the burst at once; the count is read before any frame runs.
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    ASSERT_EQ(ps->AliveCount(), 25u);
    EXPECT_EQ(ps->Particles()[0].position, Vec3(1, 2, 3));

    world.RunFrames(15);  // 0.25 s
    ASSERT_EQ(ps->AliveCount(), 25u);
    const auto& p = ps->Particles()[0];
    EXPECT_LT(p.position.y, 2.0f);
    EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 0.05f);  // halfway through its life

    // 31 frames in all, about 0.517 s, just past the 0.5 s lifetime.
    world.RunFrames(16);
    EXPECT_EQ(ps->AliveCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST(ParticleSystem, RateEmitsUntilStoppedAndConeHoldsDirection) {
    World world;
    auto* ps = world.CreateNode("fx")->AddComponent<ParticleSystem>();
    ps->loop = true;
    ps->rate = 60.0f;
    // Longer than the 1.5 s simulated, so no particle dies and the count equals the number
    // emitted.
    ps->lifetime = 10.0f;
    // Without gravity the velocity keeps its starting direction, so the cone can still be measured
    // after a second.
    ps->gravity = {0, 0, 0};
    ps->direction = {0, 1, 0};
    ps->spreadDegrees = 10.0f;
    ps->Play();
    world.RunFrames(60);  // one second
    // The margin of one allows for rounding at the ends of the second.
    EXPECT_NEAR(static_cast<int>(ps->AliveCount()), 60, 1);
    for (const auto& p : ps->Particles())
        EXPECT_GT(glm::normalize(p.velocity).y, std::cos(10.5f * kDeg2Rad));

    ps->Stop();
    size_t alive = ps->AliveCount();
    world.RunFrames(30);
    EXPECT_EQ(ps->AliveCount(), alive);  // no new ones, the old ones live on
    EXPECT_TRUE(ps->IsPlaying());
    // Passing true ends playback at once, although particles were still alive.
    ps->Stop(true);
    EXPECT_FALSE(ps->IsPlaying());
}

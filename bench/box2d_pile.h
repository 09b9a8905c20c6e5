// The physics benchmarks' anchor scene: a pile of balls (r = 0.1) in a square container of side
// max(5, sqrt(0.08 N)) with walls 0.1 thick, built with raw Box2D calls; the container static or
// turning at 1 rad/s. Sleeping is off: piles rarely sleep in play, so they are measured awake.
#pragma once
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pile {

inline float SideOf(int n) { return std::max(5.0f, std::sqrt(0.08f * static_cast<float>(n))); }

// Where the balls start: rows from the container's bottom-left corner.
inline std::vector<b2Vec2> Spawns(int n) {
    float half = 0.5f * SideOf(n);
    std::vector<b2Vec2> out;
    int perRow = static_cast<int>((2 * half - 0.3f) / 0.22f);
    for (int i = 0; i < n; ++i)
        out.push_back({-half + 0.2f + 0.22f * static_cast<float>(i % perRow),
                       -half + 0.2f + 0.22f * static_cast<float>(i / perRow)});
    return out;
}

inline void BuildRaw(b2World& w, int n, bool turning) {
    w.SetAllowSleeping(false);
    float half = 0.5f * SideOf(n);
    b2BodyDef bd;
    bd.type = turning ? b2_kinematicBody : b2_staticBody;
    b2Body* box = w.CreateBody(&bd);
    b2PolygonShape wall;
    const float t = 0.1f;
    wall.SetAsBox(half + t, t / 2, {0, half + t / 2}, 0);
    box->CreateFixture(&wall, 0);
    wall.SetAsBox(half + t, t / 2, {0, -half - t / 2}, 0);
    box->CreateFixture(&wall, 0);
    wall.SetAsBox(t / 2, half + t, {half + t / 2, 0}, 0);
    box->CreateFixture(&wall, 0);
    wall.SetAsBox(t / 2, half + t, {-half - t / 2, 0}, 0);
    box->CreateFixture(&wall, 0);
    if (turning) box->SetAngularVelocity(1.0f);
    b2CircleShape circle;
    circle.m_radius = 0.1f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1;
    fd.friction = 0.3f;
    fd.restitution = 0.2f;
    for (const b2Vec2& p : Spawns(n)) {
        b2BodyDef d;
        d.type = b2_dynamicBody;
        d.position = p;
        w.CreateBody(&d)->CreateFixture(&fd);
    }
}

} // namespace pile

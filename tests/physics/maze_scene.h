// A closed maze of thin walls turned back and forth, filled with small balls carried by it.
// Shared by the physics tests (small count) and the physics benchmark (full count).
#pragma once
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace maze_scene {

// Turns its node about z as amplitude * sin(2 pi f t): the peak rate is amplitude * 2 pi f.
class Swing : public engine::Component {
public:
    Swing(float peakDegPerSec, float hz) : hz_(hz), amp_(peakDegPerSec / (2.0f * 3.14159265f * hz)) {}
    void PhysicsStep(float dt) override {
        t_ += dt;
        GetNode()->SetLocalEuler({0, 0, amp_ * std::sin(2.0f * 3.14159265f * hz_ * t_)});
    }

private:
    float hz_, amp_;
    float t_ = 0;
};

struct Maze {
    engine::Node* root = nullptr;
    std::vector<engine::Node*> balls;
    float half = 0;  // inner half width of the container
};

// Container 2*half wide with walls `wall` thick, a few inner baffles, `count` balls of radius 0.08
// to 0.12 on a grid in the upper part, all children of the maze node.
inline Maze Build(engine::World& w, int count, float half, float wall, float peakDegPerSec) {
    using namespace engine;
    Maze m;
    m.half = half;
    m.root = w.CreateNode("maze");
    m.root->AddComponent<Swing>(peakDegPerSec, 0.5f);
    auto addWall = [&](Vec2 c, Vec2 size, float angle) {
        Node* n = w.CreateNode("wall", m.root);
        n->SetLocalPosition({c.x, c.y, 0});
        n->SetLocalEuler({0, 0, angle});
        n->SetTag("Wall");
        n->AddComponent<BoxCollider>(size);
    };
    float o = half + 0.5f * wall;
    addWall({0, o}, {2 * o + wall, wall}, 0);
    addWall({0, -o}, {2 * o + wall, wall}, 0);
    addWall({o, 0}, {wall, 2 * o + wall}, 0);
    addWall({-o, 0}, {wall, 2 * o + wall}, 0);
    // Baffles: thin walls the balls slide along and pile against.
    addWall({-0.4f * half, -0.3f * half}, {0.8f * half, wall}, 30);
    addWall({0.45f * half, 0.25f * half}, {0.7f * half, wall}, -35);
    addWall({0.1f * half, -0.65f * half}, {wall, 0.5f * half}, 0);
    int perRow = std::max(1, static_cast<int>((2 * half - 0.4f) / 0.26f));
    for (int i = 0; i < count; ++i) {
        Node* b = w.CreateNode("ball", m.root);
        b->SetTag("Ball");
        float x = -half + 0.2f + 0.26f * static_cast<float>(i % perRow);
        float y = half - 0.2f - 0.26f * static_cast<float>(i / perRow);
        b->SetLocalPosition({x, y, 0});
        float scale = 0.16f + 0.04f * static_cast<float>(i % 3);
        b->SetLocalScale({scale, scale, scale});
        auto* rb = b->AddComponent<RigidBody>();
        rb->SetDetection(CollisionDetection::Continuous);
        auto* c = b->AddComponent<CircleCollider>(0.5f);
        c->SetFriction(0.3f);
        c->SetRestitution(0.2f);
        m.balls.push_back(b);
    }
    return m;
}

// Balls whose centre is outside the container, in the maze's own frame.
inline int Escaped(const Maze& m) {
    int out = 0;
    for (auto* b : m.balls) {
        engine::Vec3 p = m.root->InverseTransformPoint(b->Position());
        if (std::fabs(p.x) > m.half || std::fabs(p.y) > m.half) ++out;
    }
    return out;
}

} // namespace maze_scene

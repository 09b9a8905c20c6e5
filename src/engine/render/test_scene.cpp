// The render test scene.
#include "engine/render/test_scene.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"

namespace engine {

// Creates the nodes in a fixed order and records in the result what a caller needs to find things
// again. The camera is returned as a raw pointer, usable only as long as the component lives.
RenderTestScene BuildRenderTestScene(World& world, int balls) {
    RenderTestScene s;

    Node* camNode = world.CreateNode("Main Camera");
    camNode->SetPosition({0, 0, -12});
    s.camera = camNode->AddComponent<Camera>();
    s.camera->fieldOfView = 60.0f;

    Node* sun = world.CreateNode("Main Light");
    // This light keeps the component's default target and intensity; the second one is switched to
    // the balls below, so the two groups can be lit from different directions.
    sun->SetEuler({35, 25, 0});
    sun->AddComponent<Light>();
    Node* ballSun = world.CreateNode("Balls Light");
    ballSun->SetEuler({40, -30, 0});
    auto* bl = ballSun->AddComponent<Light>();
    bl->target = Light::Target::Balls;
    bl->intensity = 1.05f;

    // A maze piece: concave, extruded, turned a little so the sides show.
    s.mazeMaterial = MakeMaterial(ShaderKind::Toon, Color(0.98f, 0.72f, 0.80f), "maze");
    s.mazeMaterial->SetColor("_HColor", Color(1.0f, 0.97f, 0.95f));
    s.mazeMaterial->SetColor("_SColor", Color(0.62f, 0.52f, 0.78f));
    auto sideMat = MakeMaterial(ShaderKind::Toon, Color(0.86f, 0.55f, 0.72f), "maze side");
    // A U seen from the front, listed counter-clockwise: 4.8 wide and 2.4 high, with arms and
    // floor all 0.9 thick (2.4 - 1.5 and 1.2 - 0.3).
    std::vector<Vec2> ushape = {{-2.4f, -1.2f}, {2.4f, -1.2f}, {2.4f, 1.2f}, {1.5f, 1.2f},
                                {1.5f, -0.3f},  {-1.5f, -0.3f}, {-1.5f, 1.2f}, {-2.4f, 1.2f}};
    Node* maze = world.CreateNode("Maze");
    maze->SetPosition({0, 2.2f, 0});
    maze->SetEuler({-18, 0, 8});
    auto* mr = maze->AddComponent<MeshRenderer>(Mesh::Extrude(ushape, 0.8f), s.mazeMaterial);
    // Slot 0 keeps the maze material given to the constructor; slots 1 and 2 take the darker one.
    mr->SetSharedMaterial(1, sideMat);
    mr->SetSharedMaterial(2, sideMat);

    Node* box = world.CreateNode("Box");
    box->SetPosition({3.0f, -2.6f, 0.5f});
    box->SetEuler({20, 30, 10});
    // Shares the maze material, so a change to it through the returned struct shows on the box as
    // well.
    box->AddComponent<MeshRenderer>(Mesh::Box({1.2f, 1.2f, 1.2f}), s.mazeMaterial);

    // Balls: one shared Lit material, one sphere mesh.
    s.ballMaterial = MakeMaterial(ShaderKind::Lit, Color(0.95f, 0.25f, 0.30f), "ball");
    // The mesh radius and ballRadius below must stay equal, since callers get only the latter.
    auto sphere = Mesh::Sphere(0.5f, 16, 12);
    s.ballRadius = 0.5f;
    // The probes are unscaled root nodes, so the positions stored in ballCentres are their world
    // centres and ballRadius is their true radius.
    const Vec3 probes[] = {{-2.0f, -1.2f, 0}, {-0.8f, -1.6f, 0}, {0.4f, -1.2f, 0}, {-1.4f, -2.6f, 0}};
    for (const Vec3& p : probes) {
        Node* b = world.CreateNode("Ball");
        b->SetPosition(p);
        b->AddComponent<MeshRenderer>(sphere, s.ballMaterial);
        s.ballCentres.push_back(p);
    }
    // Adds nothing when the count is zero or negative. These balls are not put in ballCentres.
    for (int i = 0; i < balls; ++i) {
        // A loose pile below the piece, behind the probe balls.
        float a = static_cast<float>(i) * 2.39996f;
        // The spread grows with the square root of the index and is capped at 3.5, reached at i =
        // 196 (0.25 * 14). Only x uses it; y swings 1.2 around -4, and z steps from 2.0 to 3.99,
        // then starts over every 200 balls.
        float r = 0.25f * std::sqrt(static_cast<float>(i));
        Node* b = world.CreateNode("Ball");
        b->SetPosition({std::cos(a) * std::min(r, 3.5f), -4.0f + std::sin(a) * 1.2f, 2.0f + 0.01f * static_cast<float>(i % 200)});
        // Scales the shared mesh to a radius of 0.175, so ballRadius does not hold for the pile.
        b->SetLocalScale(Vec3(0.35f));
        b->AddComponent<MeshRenderer>(sphere, s.ballMaterial);
    }

    Node* label = world.CreateNode("Label");
    label->SetPosition({0, 5.0f, 0});
    auto* text = label->AddComponent<WorldText>();
    text->SetText("Ball Maze 球");
    text->SetSize(1.1f);
    text->SetColor(Color(1.0f, 1.0f, 1.0f));
    text->SetOutline(Color(0.35f, 0.25f, 0.55f), 5);
    s.labelCentre = label->Position();
    // Set by hand, not measured, so they need adjusting when the text or its size changes.
    s.labelHalfWidth = 2.5f;
    s.labelHalfHeight = 0.5f;

    Node* star = world.CreateNode("Star");
    star->SetPosition({-3.0f, 4.0f, -0.5f});
    auto* sp = star->AddComponent<SpriteRenderer>();
    sp->shape = SpriteShape::Star;
    sp->color = Color(1.0f, 0.85f, 0.25f);
    sp->size = {0.9f, 0.9f};

    Node* sparks = world.CreateNode("Sparks");
    sparks->SetPosition({2.6f, 0.2f, -0.5f});
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->burstCount = 40;
    ps->startSpeed = 1.6f;
    ps->lifetime = 2.5f;
    ps->gravity = {0, -0.4f, 0};
    ps->startSize = 0.18f;
    ps->startColor = Color(1.0f, 0.95f, 0.55f, 1.0f);
    ps->endColor = Color(1.0f, 0.6f, 0.8f, 0.0f);
    ps->playOnStart = true;

    // Has to stay clear of whatever is added: the label's rough box ends at y = 5.5 and the star
    // at about 4.5.
    s.emptySpot = {-3.2f, 6.8f, 0};
    return s;
}

} // namespace engine

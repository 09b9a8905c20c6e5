/*
 * Builds a scene of falling balls and gives it two components that keep it moving. BuildDemoStage
 * sets up the ring, its bar and the box through Wall, then hands the pourer its ball count,
 * materials and drop point, and ties a button and a slider to the live components. From then on
 * DemoSpinner turns the ring in the physics step while DemoPourer adds and recycles balls in
 * Update. The UI callbacks hold plain pointers to both components, so these must live as long as
 * the controls do.
 */
#include "app/demo_stage.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"

namespace app {
namespace {
using namespace engine;

// Turns the maze back and forth in the physics step, so walls and balls move in lockstep.
class DemoSpinner : public Component {
public:
    float speed = 40.0f;  // degrees per second at the peak of the swing
    void PhysicsStep(float dt) override {
        t_ += dt;
        // The angle is summed step by step, so a new speed from the slider changes the rate of
        // turning without making the maze jump. At a steady 40 it runs from 0 to about 2 * 40 /
        // 0.6 = 133 degrees and back in some 10.5 seconds.
        angle_ += speed * std::sin(t_ * 0.6f) * dt;
        GetNode()->SetLocalEuler({0, 0, angle_});
    }

private:
    float t_ = 0;
    float angle_ = 0;
};

// Drops balls into the maze and recycles those that fall out of view.
class DemoPourer : public Component {
public:
    int target = 300;
    std::vector<MaterialPtr> materials;
    std::shared_ptr<Mesh> sphere;
    Vec3 source{0, 2.6f, 0};
    std::vector<Node*> balls;

    // The list is emptied along with the nodes, so Update no longer touches destroyed balls and
    // pours from zero again.
    void Restart() {
        for (Node* b : balls) GetWorld().Destroy(b);
        balls.clear();
    }
    void Update(float dt) override {
        acc_ += dt;
        // One ball for each 0.02 s gathered: 300 balls take about six seconds.
        while (acc_ > 0.02f && static_cast<int>(balls.size()) < target) {
            acc_ -= 0.02f;
            Spawn();
        }
        // Time that passes with the pour full is dropped; if it were kept, a minute of it would
        // make Restart release 300 balls in one frame.
        if (static_cast<int>(balls.size()) >= target) acc_ = 0;
        for (Node* b : balls)
            if (b->Position().y < -9.0f) Place(b);
    }

private:
    void Place(Node* b) {
        Random& r = GetWorld().GetRandom();
        b->SetPosition(source + Vec3(r.Range(-0.6f, 0.6f), r.Range(-0.3f, 0.3f), 0));
        // Spawn places a ball before giving it a body, so there may be none here. A recycled ball
        // has one and must lose the speed of its fall.
        if (auto* rb = b->GetComponent<RigidBody>()) rb->SetVelocity({0, 0});
    }
    void Spawn() {
        Node* b = GetWorld().CreateNode("Ball");
        Place(b);
        auto* rb = b->AddComponent<RigidBody>();
        rb->SetDetection(CollisionDetection::Continuous);
        auto* c = b->AddComponent<CircleCollider>(0.1f);
        c->SetRestitution(0.2f);
        // The mesh and the collider both end up with radius 0.5 under this scale, so a ball is
        // drawn as large as it collides.
        b->SetLocalScale({0.2f, 0.2f, 0.2f});
        c->SetRadius(0.5f);  // the node scale makes it 0.1
        // The count before this ball picks the material in turn: with three, balls 0, 3 and 6
        // share the first. The list must not be empty, or the remainder would divide by zero.
        b->AddComponent<MeshRenderer>(sphere, materials[balls.size() % materials.size()]);
        balls.push_back(b);
    }
    // Seconds gathered but not yet turned into balls.
    float acc_ = 0;
};

MaterialPtr Toon(const Color& base, const Color& high, const Color& shade) {
    auto m = MakeMaterial(ShaderKind::Toon, base);
    m->SetColor("_HColor", high);
    m->SetColor("_SColor", shade);
    return m;
}

// Centre and angle are relative to the parent, so walls under the maze turn with it.
Node* Wall(World& w, Node* parent, const Vec2& centre, const Vec2& size, float angle, const std::shared_ptr<Mesh>& mesh,
           const MaterialPtr& mat) {
    Node* n = w.CreateNode("Wall", parent);
    n->SetLocalPosition({centre.x, centre.y, 0});
    n->SetLocalEuler({0, 0, angle});
    n->AddComponent<BoxCollider>(size);
    auto* mr = n->AddComponent<MeshRenderer>(mesh, mat);
    (void)mr;
    n->SetLocalScale({size.x, size.y, 0.6f});
    // The node's scale now carries the size, so the collider becomes a unit square. Left at {1.6,
    // 0.2}, it would be scaled twice, to 2.56 by 0.04.
    n->GetComponent<BoxCollider>()->SetSize({1, 1});
    return n;
}

} // namespace

void BuildDemoStage(World& world, int ballCount) {
    Node* cam = world.CreateNode("Main Camera");
    cam->SetPosition({0, -0.6f, -14});
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50;

    Node* sun = world.CreateNode("Main Light");
    sun->SetEuler({40, 20, 0});
    sun->AddComponent<Light>();
    Node* ballSun = world.CreateNode("Balls Light");
    ballSun->SetEuler({35, -30, 0});
    ballSun->AddComponent<Light>()->target = Light::Target::Balls;

    auto cube = Mesh::Box({1, 1, 1});
    auto mazeMat = Toon({0.99f, 0.74f, 0.82f}, {1.0f, 0.96f, 0.96f}, {0.62f, 0.50f, 0.80f});
    auto boxMat = Toon({0.62f, 0.82f, 0.99f}, {0.96f, 0.99f, 1.0f}, {0.45f, 0.52f, 0.86f});

    // The maze: a ring of walls with a gap, turning about its centre.
    Node* maze = world.CreateNode("Maze");
    maze->SetPosition({0, 1.9f, 0});
    maze->AddComponent<DemoSpinner>();
    const int segments = 18;
    const float radius = 1.6f;
    for (int i = 0; i < segments; ++i) {
        if (i == 0 || i == 1) continue;  // the exit
        // Each wall spans 20 degrees, counted from the bottom of the ring, so i = 2 is centred at
        // 50. Leaving out 0 and 1 opens the ring from 0 to 40 degrees.
        float a = (static_cast<float>(i) + 0.5f) * 360.0f / segments;
        Vec2 c{radius * std::sin(a * kDeg2Rad), -radius * std::cos(a * kDeg2Rad)};
        // The side of an 18-sided polygon around the radius, 2 * 1.6 * tan(10°) = 0.564, plus 0.08
        // so that neighbours overlap at the corners.
        float len = 2 * radius * std::tan(180.0f / segments * kDeg2Rad) + 0.08f;
        Wall(world, maze, c, {len, 0.22f}, a, cube, mazeMat);
    }
    // A bar across the middle so the balls tumble.
    Wall(world, maze, {0, 0}, {1.6f, 0.2f}, 0, cube, mazeMat);

    // The box below.
    Node* box = world.CreateNode("Box");
    // A node apart from the maze, so it does not turn. The floor's top is near y = -5.1, well
    // above the -9 where balls are recycled, so those resting in the box are left alone.
    box->SetPosition({0, -4.2f, 0});
    Wall(world, box, {0, -1.0f}, {5.4f, 0.25f}, 0, cube, boxMat);
    Wall(world, box, {-2.6f, 0.2f}, {0.25f, 2.6f}, 0, cube, boxMat);
    Wall(world, box, {2.6f, 0.2f}, {0.25f, 2.6f}, 0, cube, boxMat);

    Node* label = world.CreateNode("Label", box);
    // The camera looks from negative z, so -0.4 puts the text in front of the walls, which reach
    // only to -0.3.
    label->SetLocalPosition({0, -1.7f, -0.4f});
    auto* text = label->AddComponent<WorldText>();
    text->SetText("x2  弹珠");
    text->SetSize(0.55f);
    text->SetColor({1, 1, 1});
    text->SetOutline({0.35f, 0.25f, 0.55f}, 4);

    Node* pourer = world.CreateNode("Pourer");
    auto* p = pourer->AddComponent<DemoPourer>();
    p->target = ballCount;
    p->sphere = Mesh::Sphere(0.5f, 16, 12);
    p->materials = {MakeMaterial(ShaderKind::Lit, {0.98f, 0.36f, 0.42f}), MakeMaterial(ShaderKind::Lit, {0.99f, 0.80f, 0.30f}),
                    MakeMaterial(ShaderKind::Lit, {0.36f, 0.78f, 0.98f})};
    // A copy of the ring's centre. The random offset is at most about 0.67, so balls start within
    // the radius of 1.6.
    p->source = maze->Position();

    // The UI panel: a title, a button that pours again, a slider for the spin speed.
    Canvas* canvas = CreateCanvas(world, "Demo UI", 10);
    Node* ui = canvas->GetNode();
    Image* panel = CreateImage(world, "Panel", ui, UiShape::RoundedRect, {1, 1, 1, 0.85f}, {0, 800}, {900, 260});
    Node* pn = panel->GetNode();
    CreateText(world, "Title", pn, "弹珠迷宫 · 引擎演示", 64, {0, 62}, {860, 90}, {0.36f, 0.26f, 0.56f, 1});
    auto* spinner = maze->GetComponent<DemoSpinner>();
    CreateButton(world, "Again", pn, "再来一次", {-220, -50}, {340, 110}, {0.98f, 0.45f, 0.55f, 1},
                 [p] { p->Restart(); });
    Image* track = CreateImage(world, "Speed", pn, UiShape::RoundedRect, {0.86f, 0.82f, 0.95f, 1}, {200, -50}, {360, 36});
    Image* fill = CreateImage(world, "Fill", track->GetNode(), UiShape::RoundedRect, {0.58f, 0.45f, 0.90f, 1}, {0, 0}, {0, 0});
    fill->GetNode()->GetComponent<RectTransform>()->SetAnchors({0, 0}, {0.5f, 1});
    Image* knob = CreateImage(world, "Knob", track->GetNode(), UiShape::Circle, {1, 1, 1, 1}, {0, 0}, {64, 64});
    Slider* slider = track->GetNode()->AddComponent<Slider>();
    slider->SetFillRect(fill->GetNode()->GetComponent<RectTransform>());
    slider->SetHandleRect(knob->GetNode()->GetComponent<RectTransform>());
    slider->SetRange(0, 120);
    // The slider starts from the spinner's own speed, and the listener is added afterwards, so it
    // hears only later changes. At 0 the maze stands still where it is.
    slider->SetValue(spinner->speed, false);
    slider->AddListener([spinner](float v) { spinner->speed = v; });
}

} // namespace app

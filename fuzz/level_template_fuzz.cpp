// Level template text: whatever the loader accepts must build and play without an abort. An
// accepted template is built in a world of its own, a dozen balls are dropped round the pivot,
// and 120 physics steps run while the maze turns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Quiet unless asked: BALLMAZE_FUZZ_LOG=1 shows the game's log lines for one input.
        if (!std::getenv("BALLMAZE_FUZZ_LOG")) engine::Log::SetLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelTemplate t;
    LevelLoadError error;
    if (!ParseLevelTemplate(text, "fuzz.json", t, error)) return 0;

    engine::World world;
    world.AddSystem<engine::PhysicsWorld>();
    Level* level = BuildLevelFromTemplate(world, t, world.CreateNode("DynamicObjects"));
    auto* layout = level ? level->GetNode()->GetComponent<LevelLayout>() : nullptr;
    const engine::Vec3 pivot = layout && layout->maze ? layout->maze->Position() : engine::Vec3(0, 0, 0);
    for (int i = 0; i < 12; ++i) {
        engine::Node* ball = world.CreateNode("Ball");
        ball->SetTag("Ball");
        ball->SetPosition(pivot + engine::Vec3(0.15f * static_cast<float>(i % 4) - 0.2f, 0.15f * static_cast<float>(i / 4), 0));
        ball->AddComponent<engine::RigidBody>();
        ball->AddComponent<engine::CircleCollider>(0.1f);
    }
    for (int step = 0; step < 120; ++step) {
        if (layout && layout->maze) layout->maze->SetLocalEuler({0, 0, 3.0f * static_cast<float>(step)});
        world.Frame(engine::Time::kFixedStep);
    }
    return 0;
}

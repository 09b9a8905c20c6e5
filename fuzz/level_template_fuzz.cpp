// Level template text: whatever the loader accepts must build and play without an abort. An
// accepted template is built in a world of its own, a dozen balls are dropped round the pivot,
// and 120 physics steps run while the maze turns. An input starting "index:" is an index.json
// instead (its names and paths reach the file system), loaded beside a copy of the shipped set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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
    if (text.rfind("index:", 0) == 0) {
        namespace fs = std::filesystem;
        static const std::string dir = [] {
            const fs::path d = fs::temp_directory_path() / ("ballmaze-fuzz-index-" + std::to_string(getpid()));
            fs::remove_all(d);
            fs::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", d, fs::copy_options::recursive);
            fs::create_directories(d / "sub");
            std::atexit([] {
                std::error_code ec;
                fs::remove_all(fs::temp_directory_path() / ("ballmaze-fuzz-index-" + std::to_string(getpid())), ec);
            });
            return d.string();
        }();
        std::ofstream(dir + "/index.json", std::ios::binary | std::ios::trunc) << text.substr(6);
        LevelLibrary library;
        std::string error;
        if (!library.LoadFrom(dir, &error) && error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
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

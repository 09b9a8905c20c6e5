// Whole-game fixture: the real stages, headless, with the simulated Android host (or none), a
// scripted publisher kit and game storage in a file of the test's own. The singletons, the kit
// and the generator (seed 1 unless given) belong to the run's world, so every run starts fresh.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/engine_setup.h"
#include "app/stages.h"
#include "engine/core/world.h"
#include "engine/storage/storage.h"
#include "game/base/game_storage.h"
#include "game/flow/game_manager.h"
#include "game/host/ad_control.h"
#include "game/host/android_control.h"
#include "game/host/simulated_android_host.h"
#include "game/host/um_check.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"

inline std::string FlowTempDir(const std::string& name) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/flow-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// One run of the game: a world booted from the loading stage over a data file.
class GameRun {
public:
    GameRun(const std::string& dbPath, bool android, SimulatedAndroidHost::Settings settings = {},
            const app::StageOptions& stage = {}, engine::Window* window = nullptr, uint32_t seed = 1) {
        world.GetRandom().Seed(seed);
        storage.Open(dbPath);
        GameStorage::Install(world, &storage);
        auto kitOwned = std::make_unique<ScriptedPublisherKit>();
        kit = kitOwned.get();
        PublisherKit::Install(std::move(kitOwned));
        app::EngineSetup setup;
        setup.headless = window == nullptr;  // with a window the stage is drawn into it (look tests)
        setup.window = window;
        setup.platform = android ? "android" : "other";
        app::AddEngineSystems(world, setup);
        if (android) sim = SimulatedAndroidHost::Install(world, std::move(settings));
        app::RegisterStages(world, stage);
        world.LoadStageNow("Loading");
        world.RunFrames(3);
    }
    GameManager& gm() { return *GameManager::instance(world); }
    Level* level() { return LevelManager::instance(world)->CurrentLevel; }
    void Seconds(double s) { world.RunFrames(static_cast<int>(s * 60 + 0.5)); }
    bool Active(engine::Component* c) { return c && c->GetNode()->ActiveSelf(); }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& e : kit->events) n += e.name == name;
        return n;
    }

    engine::Storage storage;
    engine::World world;
    ScriptedPublisherKit* kit = nullptr;
    SimulatedAndroidHost* sim = nullptr;
};

// A level world without the app: the engine systems a level uses (finger, host facility on a
// desktop platform, physics, tweens), the experiment flags, the main camera with its move, the
// looks (themes, materials, skins), the level generator, the three pools and a game manager with
// no screens, over an in-memory game storage and a scripted publisher kit. The first frames start
// the game manager, which builds level 1 from the shipped templates or from templates given as
// JSON text. Use it for pieces, balls, the bucket and level building; a test that needs the
// screens or a process drives the whole game (flow/flow_fixture.h).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/host/host_facility.h"
#include "engine/input/finger.h"
#include "engine/physics/physics_world.h"
#include "engine/pool/pool.h"
#include "engine/render/render_components.h"
#include "engine/storage/storage.h"
#include "engine/tween/tween_manager.h"
#include "game/balls/ball.h"
#include "game/balls/divide_effect.h"
#include "game/balls/sub_effect.h"
#include "game/base/ab_test_variables.h"
#include "game/flow/game_manager.h"
#include "game/base/game_storage.h"
#include "game/balls/camera_move.h"
#include "game/level/level.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"
#include "game/publisher/publisher_kit.h"

struct LevelWorldOptions {
    ABTestFlags flags;  // the build's experiment flags unless a test passes others
    uint32_t seed = 1;  // the world's generator
    // Templates as JSON text: every list of the level generator holds just these, in this order,
    // in place of the shipped set (`file` names a template in errors and in LevelLayout::source).
    // A levels folder of a test's own goes in with LevelLibrary::Install before the first frame.
    struct Inline {
        std::string file;
        std::string json;
    };
    std::vector<Inline> templates;
};

// The engine systems a level's pieces use: the finger (the maze controller), the host facility on
// a desktop platform (the ad and event calls of the game manager), physics and tweens.
inline void AddLevelSystems(engine::World& world) {
    world.AddSystem<engine::Finger>();
    engine::HostFacility::Install(world, engine::Platform::Other);
    world.AddSystem<engine::PhysicsWorld>();
    engine::TweenManager::Of(world);
}

class LevelWorld {
public:
    explicit LevelWorld(LevelWorldOptions o = {}) {
        world.GetRandom().Seed(o.seed);
        storage.OpenInMemory();
        GameStorage::Install(world, &storage);
        auto kitOwned = std::make_unique<ScriptedPublisherKit>();
        kit = kitOwned.get();
        PublisherKit::Install(std::move(kitOwned));
        AddLevelSystems(world);
        Build(o);
        world.RunFrames(3);
    }
    GameManager& gm() { return *game; }
    Level* level() { return levels->CurrentLevel; }
    void Seconds(double s) { world.RunFrames(static_cast<int>(s * 60 + 0.5)); }

    engine::Storage storage;
    std::vector<std::unique_ptr<LevelTemplate>> inlineTemplates;  // outlive the levels built from them
    engine::World world;
    ScriptedPublisherKit* kit = nullptr;
    GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    SkinManager* skins = nullptr;

private:
    // Owns the pools for as long as the world's nodes live.
    class Pools : public engine::Component {
    public:
        std::vector<std::unique_ptr<engine::ObjectPool>> pools;
        engine::ObjectPool* Make(engine::World& w, const std::string& name, engine::ObjectPool::Template t) {
            pools.push_back(std::make_unique<engine::ObjectPool>(w, name, std::move(t)));
            return pools.back().get();
        }
    };

    void Build(const LevelWorldOptions& o) {
        engine::World& w = world;
        engine::Node* root = w.CreateNode("Main");
        root->AddComponent<ABTestVariables>(o.flags);
        engine::Node* camNode = w.CreateNode("Main Camera", root);
        camNode->SetPosition({0, 0, -14});
        camNode->AddComponent<engine::Camera>()->fieldOfView = 50;
        auto* cameraMove = camNode->AddComponent<CameraMove>();

        Looks looks = BuildLooks(w, root);
        skins = looks.skins;

        engine::Node* dynamic = w.CreateNode("DynamicObjects", root);
        levels = w.CreateNode("LevelManager", root)->AddComponent<LevelManager>();
        levels->DynamicObjects = dynamic;
        levels->BallBuffAnimation = [](engine::Node* n) {
            if (Ball* b = n ? n->GetComponent<Ball>() : nullptr) b->BallBuffAnimation();
        };
        for (const LevelWorldOptions::Inline& t : o.templates) {
            auto parsed = std::make_unique<LevelTemplate>();
            LevelLoadError error;
            EXPECT_TRUE(ParseLevelTemplate(t.json, t.file, *parsed, error)) << error.Message();
            for (LevelManager::TemplateList* list :
                 {&levels->StartLevelTemplates, &levels->StartLevelTemplatesWithoutObstacles, &levels->LevelTemplates,
                  &levels->LevelMixedTemplates, &levels->LevelTemplatesWithoutObstacles, &levels->BossLevelTemplates})
                list->push_back(parsed.get());
            inlineTemplates.push_back(std::move(parsed));
        }

        auto* pools = w.CreateNode("Pools", root)->AddComponent<Pools>();
        game = w.CreateNode("GameManager", root)->AddComponent<GameManager>();
        game->ControllerMultiplier = 1.0f;
        game->ControllerDamping = 10.0f;
        game->MainCam = camNode;
        game->BallsPool = pools->Make(w, "BallsPool", skins->Balls.front().ItemTemplate);
        game->SubEffectPool = pools->Make(w, "SubEffectPool", MakeSubEffectTemplate());
        game->DivideEffectPool = pools->Make(w, "DivideEffectPool", MakeDivideEffectTemplate());
        game->ReferencePoint = w.CreateNode("ReferencePoint", root);
        game->cameraMove = cameraMove;
        game->DestoryTrigger = w.CreateNode("DestoryTrigger", root);
        game->Fogs = w.CreateNode("Fogs", root);
    }
};

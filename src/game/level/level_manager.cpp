#include "game/level/level_manager.h"

#include "engine/core/world.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/ab_test_variables.h"
#include "game/level/level.h"

void LevelManager::ClearLevel() {
    if (!DynamicObjects) return;
    for (engine::Node* c : DynamicObjects->Children()) GetWorld().Destroy(c);
    CurrentLevel = nullptr;
}

void LevelManager::CreateLevel(int levelNumber) {
    ClearLevel();
    if (auto* ab = ABTestVariables::instance(); ab && ab->WithBossLevels()) {
        int d = ab->BossLevelEveryFive() ? 6 : 11;
        isBossLevel = levelNumber % d == 0;
    }
    // Until the level templates exist, a level is its record and its maze controller.
    engine::Node* levelNode = GetWorld().CreateNode("Level " + std::to_string(levelNumber), DynamicObjects);
    CurrentLevel = levelNode->AddComponent<Level>();
    engine::Node* maze = GetWorld().CreateNode("Maze", levelNode);
    CurrentLevel->Controller = maze->AddComponent<RotateController>();
}

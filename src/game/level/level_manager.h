// The level generator: builds the level for a level number into DynamicObjects.
#pragma once
#include "game/flow/singleton.h"

class Level;

class LevelManager : public SingletonBehaviour<LevelManager> {
public:
    engine::Node* DynamicObjects = nullptr;
    Level* CurrentLevel = nullptr;
    bool isBossLevel = false;

    void CreateLevel(int levelNumber);
    void ClearLevel();
};

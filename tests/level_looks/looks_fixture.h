// A bare world with the experiment flags, a game manager (never stepped, so it loads nothing)
// and the material manager loaded from the shipped themes.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "game/base/ab_test_variables.h"
#include "game/flow/game_manager.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"

class LooksWorld {
public:
    explicit LooksWorld(const ABTestFlags& flags = ABTestFlags{}) {
        root = world.CreateNode("Main");
        root->AddComponent<ABTestVariables>(flags);
        gm = world.CreateNode("GameManager", root)->AddComponent<GameManager>();
        mm = world.CreateNode("MaterialManager", root)->AddComponent<MaterialManager>();
        std::string error;
        loaded = mm->LoadFromFile(std::string(BALLMAZE_ASSET_DIR) + "/themes.json", &error);
        EXPECT_TRUE(loaded) << error;
    }
    // Builds the level-generator call for level `n`.
    void BuildLevel(int n) {
        gm->CurrentLevel = n;
        mm->UpdateTheme();
    }

    engine::World world;
    engine::Node* root = nullptr;
    GameManager* gm = nullptr;
    MaterialManager* mm = nullptr;
    bool loaded = false;
};

inline bool SameColor(const engine::Color& a, const engine::Color& b) {
    auto near = [](float x, float y) { return std::abs(x - y) < 1e-5f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

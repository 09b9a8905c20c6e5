// Themes and materials: picks the colour theme for each level build and applies it (shared maze
// materials, fog and sky, lights), and hands out multiplicator, gate and ball materials.
#pragma once
#include <string>
#include <vector>

#include "engine/core/asset_dir.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "game/balls/level_base.h"
#include "game/base/singleton.h"

namespace engine {
class MeshRenderer;
class Node;
class World;
}

struct MazeMaterialColors {
    engine::Color Color{1, 1, 1, 1};
    engine::Color HighlightColor{1, 1, 1, 1};
    engine::Color ShadowColor{1, 1, 1, 1};
};

struct GameTheme {
    std::string Name;  // for logs and tests only
    MazeMaterialColors MazeCapColors;
    MazeMaterialColors MazePartFrontColors;
    MazeMaterialColors MazePartSideColors;
    engine::MaterialPtr SideFogMaterial;
    engine::MaterialPtr BottomFogMaterial;
    engine::MaterialPtr SkyBoxMaterial;  // _Color top of the sky, _Color2 its bottom
    std::vector<engine::MaterialPtr> StandMaterials;
    engine::Quat MainDirLightRotation{1, 0, 0, 0};
    engine::Quat BallsDirLightRotation{1, 0, 0, 0};
    // Not part of the classic theme record: the bucket and chain colours of this theme (optional
    // in the file; the level builder's neutral ones when absent).
    engine::MaterialPtr BucketMaterial;
    engine::MaterialPtr ChainMaterial;
};

struct MultiplicatorMaterial {
    engine::MaterialPtr material;
    int Value = 0;  // -1: the entry for divide and subtract gates
};

struct LevelMaterials;

// BallDivideMaterial and the two material queries the balls and the pieces use are in PieceMaterials.
class MaterialManager : public SingletonBehaviour<MaterialManager>, public PieceMaterials {
public:
    using SingletonBehaviour<MaterialManager>::instance;
    MaterialManager();

    std::vector<MultiplicatorMaterial> MultipricatorMaterials;
    std::vector<MultiplicatorMaterial> MultipricatorMaterialsQuorvex;
    engine::MaterialPtr MazeCapSharedMaterial;
    engine::MaterialPtr MazePartFrontSharedMaterial;
    engine::MaterialPtr MazePartSideSharedMaterial;
    engine::MeshRenderer* LeftFogMeshRenderer = nullptr;
    engine::MeshRenderer* RightFogMeshRenderer = nullptr;
    engine::MeshRenderer* BottomFogMeshRenderer = nullptr;
    engine::MeshRenderer* SkyBoxMeshRenderer = nullptr;
    std::vector<GameTheme> QuorvexThemes;
    GameTheme OriginalTheme;
    std::vector<engine::MaterialPtr> OriginalBallMaterials;
    std::vector<engine::MaterialPtr> QuorvexBallMaterials;
    engine::Node* MainDirLight = nullptr;
    engine::Node* BallsDirLight = nullptr;
    engine::MaterialPtr WhiteBallMaterial;
    const GameTheme* CurrentGameTheme = nullptr;  // last applied; none at first
    bool isQuorvexThemes = false;
    bool whiteBalls = false;

    // Picks the theme for the game manager's current level and applies it unless it is the one
    // applied last. Called by the level generator after the old level is cleared.
    void UpdateTheme();
    // The theme UpdateTheme would pick for `levelNumber` with the given set.
    const GameTheme& ThemeFor(int levelNumber, bool quorvex) const;
    engine::MaterialPtr GetMultiplicatorMaterial(int value) const override;
    engine::MaterialPtr GetBallMaterial() const override;
    void Awake() override;
    static void SetMaterialColors(const engine::MaterialPtr& mazeMaterial, const MazeMaterialColors& colors);
    // Puts the current theme's stand materials on the mesh renderers under `stand` (one per
    // renderer, cycling), for the level record when the level starts.
    void ApplyStandMaterials(engine::Node* stand) const;
    // What the level builder puts on a new level: the shared maze materials, the current theme's
    // stand, bucket and chain, and the materials by value.
    LevelMaterials ForLevelBuild() const;

    // Replaces themes and materials with the data of a themes file. On bad data the error names
    // the file and the field; nothing is replaced then.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    bool LoadFromText(const std::string& jsonText, const std::string& fileName, std::string* error = nullptr);

private:
    void ApplyRenderSettings(const GameTheme& theme);
};

class SkinManager;

// The looks of the main stage: the material manager (themes from assets/themes.json, lights
// found by name under `mainRoot`) and the skin catalogue (assets/skins.json). Bad data is
// logged and replaced by built-in fallbacks, so both always exist afterwards.
struct Looks {
    MaterialManager* materials = nullptr;
    SkinManager* skins = nullptr;
};
Looks BuildLooks(engine::World& world, engine::Node* mainRoot, const std::string& assetDir = engine::AssetDir(BALLMAZE_ASSET_DIR));

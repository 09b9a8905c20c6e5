// Clones a level template into the scene: the level's node tree with meshes, colliders, tagged
// trigger volumes, labels and its Level component.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "game/level/level_template.h"

namespace engine {
class World;
class WorldText;
class MeshRenderer;
} // namespace engine
class Level;
class RotateController;
class CounterBG;

// Tags of the level's volumes and bodies, as the balls test them (what each means to a ball:
// the table of pieces, level_pieces.cpp).
namespace level_tags {
inline constexpr const char* kMazeSpace = "MazeSpace";
inline constexpr const char* kMultiplicator = "Multiplicator";
inline constexpr const char* kDivideGate = "DivideGate";
inline constexpr const char* kSubGate = "SubGate";
inline constexpr const char* kChain = "Chain";
inline constexpr const char* kChainTrigger = "ChainTrigger";
inline constexpr const char* kFinishSpace = "FinishSpace";
inline constexpr const char* kBucketFill = "BucketFillTrigger";
inline constexpr const char* kBucketDestroy = "BucketDestroyTrigger";
inline constexpr const char* kBucketShake = "BucketShakeTrigger";
inline constexpr const char* kOutOfPlay = "DestroyTrigger";
} // namespace level_tags

// The template values of one placed piece, kept on its node until the pieces' own behaviour
// components (multiplicator, gates, chain) take them over.
class LevelPiece : public engine::Component {
public:
    enum class Kind { Multiplicator, DivideGate, SubGate, Chain };
    Kind kind = Kind::Multiplicator;
    int Value = 0;           // multiplicator: copies per ball; subtract gate: balls to swallow
    int UnlockNumber = 0;    // chain
    bool isMoveX = false;
    float MoveTime = 1;
    float moveRange = 1;
    std::string label;
    engine::MeshRenderer* visual = nullptr;
    engine::WorldText* text = nullptr;
    engine::Node* trigger = nullptr;  // the node of the piece's trigger volume
};

// Where everything of a built level is, on the level's root node.
class LevelLayout : public engine::Component {
public:
    const LevelTemplate* source = nullptr;
    Level* level = nullptr;
    RotateController* controller = nullptr;
    engine::Node* ballsIn = nullptr;
    engine::Node* ballsOut = nullptr;
    engine::Node* maze = nullptr;
    engine::Node* mazeSpace = nullptr;
    std::vector<engine::MeshRenderer*> mazeRenderers;
    std::vector<engine::Node*> multiplicators, divideGates, subGates, chains;
    engine::Node* finishSpace = nullptr;
    engine::Node* bucket = nullptr;             // body tagged BucketShakeTrigger
    engine::Node* fillTrigger = nullptr;
    engine::Node* bucketDestroyTrigger = nullptr;  // inactive until the bucket overfills
    engine::Node* stand = nullptr;
    engine::MeshRenderer* standRenderer = nullptr;
    engine::Node* counter = nullptr;
    engine::WorldText* counterText = nullptr;
    engine::Node* counterBG = nullptr;   // the plate's node
    CounterBG* counterPlate = nullptr;
    engine::Node* outOfPlay = nullptr;
};

// Materials the builder gives the level. Maze walls use the shared maze materials so that
// recolouring them recolours the maze.
struct LevelMaterials {
    engine::MaterialPtr mazeFront, mazeSide, mazeCap;  // extruded submeshes: front, sides, back
    engine::MaterialPtr bucket, stand, chain;
    // Material of a multiplicator of `value`; -1 asks for the gates' material.
    std::function<engine::MaterialPtr(int value)> byValue;
};

// Neutral materials, used when no source is set (loader-only tests, tools).
const LevelMaterials& NeutralLevelMaterials();
// The world's materials provider (set by the materials manager or the stage); empty resets
// to the world's materials manager, or the neutral ones without it.
void SetLevelMaterialSource(engine::World& world, std::function<LevelMaterials()> source);

// Builds `t` under `dynamicObjects` (may be null: a root node) and returns its Level component
// with the design fields filled. Never fails for a template that the loader accepted.
Level* BuildLevelFromTemplate(engine::World& world, const LevelTemplate& t, engine::Node* dynamicObjects);

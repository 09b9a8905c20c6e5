// What the level builder leaves on a built level for the balls and the pieces: the tags of its
// volumes and each placed piece's template values.
#pragma once
#include <string>

#include "engine/core/component.h"

namespace engine {
class WorldText;
class MeshRenderer;
} // namespace engine

// Tags of the level's volumes and bodies, as the balls test them.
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

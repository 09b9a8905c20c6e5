// The pieces of a level in one table: the tag of every volume or body a ball meets, what the ball
// does on meeting it, and for the pieces the templates place, their list in the template file, how
// the loader reads one entry and how the builder makes it. A new piece is its component, one entry
// here (level_pieces.cpp) and its list in LevelTemplate; docs/game.md has the recipe.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "game/balls/piece_registry.h"
#include "game/level/level_builder.h"
#include "game/level/level_template.h"

namespace engine {
class MeshRenderer;
class Node;
class World;
class WorldText;
} // namespace engine

// One entry of a template list as the loader reads it. A failure keeps the first error, named by
// file and field path: "level_07.json: subGates[2].Value: must be between 1 and 999, is 0".
class PieceFields {
public:
    // position, size and angle, plus the piece's own keys: any other key is an unknown field.
    virtual bool Box(PlacedBox& box, std::initializer_list<const char*> keys,
                     std::initializer_list<const char*> required = {}) = 0;
    // Each reads `key` if present (else leaves `out`), checked against the inclusive range.
    virtual bool Int(const char* key, int& out, int lo, int hi) = 0;
    virtual bool Float(const char* key, float& out, float lo, float hi) = 0;
    virtual bool Bool(const char* key, bool& out) = 0;
    virtual bool String(const char* key, std::string& out) = 0;
    // Fails at this entry (at the list, in a list's check).
    virtual bool Fail(const std::string& reason) = 0;

protected:
    ~PieceFields() = default;
};

// What the builder hands a piece: the level being made and its ways of laying out a piece.
class PieceBuild {
public:
    engine::World& world;
    engine::Node* root;  // the level's root node
    const LevelMaterials& materials;
    LevelLayout& layout;

    // Depth of a piece's box visual; labels sit just in front of it.
    static constexpr float kDepth = 0.3f;
    engine::Node* Place(const std::string& name, engine::Node* parent, engine::Vec2 at, float angle = 0,
                        float z = 0) const;
    // A box trigger volume carrying `tag`.
    engine::Node* Trigger(const std::string& name, const char* tag, engine::Node* parent, engine::Vec2 at,
                          engine::Vec2 size, float angle = 0) const;
    engine::MeshRenderer* BoxVisual(engine::Node* parent, engine::Vec2 size, float depth, engine::MaterialPtr m,
                                    engine::Vec2 offset = {0, 0}) const;
    engine::WorldText* Label(engine::Node* parent, const std::string& text, float size,
                             engine::Vec2 offset = {0, 0}) const;
    // The usual placed piece under the root: a trigger box with `tag`, a LevelPiece and its visual.
    LevelPiece* Piece(const std::string& name, const char* tag, const PlacedBox& box, LevelPiece::Kind kind,
                      engine::MaterialPtr material) const;
};

// The game's pieces, in the order a ball tests them (level_pieces.cpp says why).
const PieceRegistry& BuiltinPieces();
// Puts the game's pieces into the world's table (once; the builder does it for every level).
void UseBuiltinPieces(engine::World& world);

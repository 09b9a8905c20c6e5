// The pieces of a level in one table: the tag of every volume or body a ball meets, what the ball
// does on meeting it, and for the pieces the templates place, their list in the template file, how
// the loader reads one entry and how the builder makes it. A new piece is its component, one entry
// here (level_pieces.cpp) and its list in LevelTemplate; docs/game-pieces.md has the recipe.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "game/level/level_builder.h"
#include "game/level/level_template.h"

namespace engine {
class MeshRenderer;
class Node;
class World;
class WorldText;
} // namespace engine
class Ball;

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

// What a ball does on meeting a piece; `volume` is the node that carries the tag.
using BallReaction = void (*)(Ball& ball, engine::Node& volume);

struct PieceType {
    const char* tag = nullptr;
    BallReaction enter = nullptr;  // the ball entered the piece's trigger volume
    BallReaction exit = nullptr;   // the ball left it
    BallReaction hit = nullptr;    // the ball's body hit the piece's body

    // Pieces the templates place; a type without `list` is a volume that the builder makes with the
    // maze, the bucket or the level itself.
    const char* list = nullptr;  // the template's key, e.g. "subGates"
    int listOrder = 0;           // lists are read and built in this order
    size_t maxCount = 0;         // entries a template may hold
    bool obstacle = false;       // a list named ...WithoutObstacles may not hold one
    size_t (*count)(const LevelTemplate& t) = nullptr;
    // Reads one entry into its list of `t`.
    bool (*read)(PieceFields& entry, LevelTemplate& t) = nullptr;
    // Optional: checks the whole list once it is read.
    bool (*check)(PieceFields& list, const LevelTemplate& t) = nullptr;
    // Makes entry `index` of its list.
    void (*build)(const PieceBuild& b, const LevelTemplate& t, size_t index) = nullptr;
};

class PieceRegistry {
public:
    // The game's pieces, in the order a ball tests them (level_pieces.cpp says why).
    static const PieceRegistry& Builtin();
    // The world's pieces: the game's, plus any added to this world.
    static PieceRegistry& Of(engine::World& world);

    const std::vector<PieceType>& Types() const { return types_; }
    // The types with a template list, in list order.
    std::vector<const PieceType*> Lists() const;
    const PieceType* Find(std::string_view tag) const;
    // Adds a reacting piece after the others (tools, tests). Refused, with a logged error, for a
    // tag already taken or a type with a template list: templates are read before any world, so
    // only the built-in table holds lists.
    bool Add(const PieceType& type);

private:
    std::vector<PieceType> types_;
};

// The pieces a ball meets, in one table: the tag of every volume or body, what the ball does on
// meeting it, and for the pieces the templates place, their list in the template file and how the
// loader reads and the builder makes one entry. The balls dispatch through the world's table; the
// game's own entries (level/level_pieces.cpp) are put in by the level layer, which knows the
// templates. A new piece is its component, one entry there and its list in LevelTemplate
// (docs/game.md, "A new piece").
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class World;
} // namespace engine
class Ball;
class PieceBuild;
class PieceFields;
struct LevelTemplate;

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
    PieceRegistry() = default;
    explicit PieceRegistry(std::vector<PieceType> types) : types_(std::move(types)) {}

    // The world's pieces: the game's (once the level layer has put them in, UseBuiltinPieces), plus
    // any added to this world.
    static PieceRegistry& Of(engine::World& world);

    const std::vector<PieceType>& Types() const { return types_; }
    // The types with a template list, in list order.
    std::vector<const PieceType*> Lists() const;
    const PieceType* Find(std::string_view tag) const;
    // Adds a reacting piece after the others (tools, tests). Refused, with a logged error, for an
    // empty tag, a tag already taken or a type with a template list: templates are read before any
    // world, so only the game's own table holds lists.
    bool Add(const PieceType& type);
    // Puts `first`'s types ahead of this table's, once: the order of the game's own entries is the
    // order a ball tests them, and pieces added before stay after them.
    void PutFirst(const PieceRegistry& first);

private:
    std::vector<PieceType> types_;
    bool hasFirst_ = false;
};

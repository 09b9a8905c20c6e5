/*
 * Keeps one table of piece types per world and finds entries by tag. PutFirst places the game's
 * entries at the front, while Add checks a further piece and appends it, so table order survives
 * both.
 */
#include "game/balls/piece_registry.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {
struct WorldPieces {
    PieceRegistry registry;
};
} // namespace

PieceRegistry& PieceRegistry::Of(engine::World& world) { return world.Context().Get<WorldPieces>().registry; }

// The pointers lead into types_, so a later Add or PutFirst can leave them dangling; take the list
// afresh after either.
std::vector<const PieceType*> PieceRegistry::Lists() const {
    std::vector<const PieceType*> lists;
    for (const PieceType& t : types_)
        if (t.list) lists.push_back(&t);
    // Stable, so types with equal listOrder keep their table order.
    std::stable_sort(lists.begin(), lists.end(),
                     [](const PieceType* a, const PieceType* b) { return a->listOrder < b->listOrder; });
    return lists;
}

const PieceType* PieceRegistry::Find(std::string_view tag) const {
    for (const PieceType& t : types_)
        if (tag == t.tag) return &t;
    return nullptr;
}

bool PieceRegistry::Add(const PieceType& type) {
    if (!type.tag || !*type.tag) {
        engine::Log::Error("pieces: a piece needs a tag");
        return false;
    }
    if (Find(type.tag)) {
        engine::Log::Error("pieces: the tag \"", type.tag, "\" is taken");
        return false;
    }
    if (type.list) {
        engine::Log::Error("pieces: \"", type.tag, "\" has a template list, which only the game's own table can read");
        return false;
    }
    types_.push_back(type);
    return true;
}

void PieceRegistry::PutFirst(const PieceRegistry& first) {
    // Repeat calls do nothing, or the same tags would enter twice.
    if (hasFirst_) return;
    hasFirst_ = true;
    types_.insert(types_.begin(), first.types_.begin(), first.types_.end());
}

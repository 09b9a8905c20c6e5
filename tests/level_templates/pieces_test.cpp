// The loader takes a template's piece lists from the table of pieces: every list the table names
// is read entry by entry with its errors named by file and field, and a list it does not name is
// an unknown field.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "game/level/level_loader.h"
#include "game/level/level_pieces.h"

namespace {
nlohmann::json PlainTemplate() {
    return nlohmann::json::parse(R"({
      "StartBallsAmount": 3, "CompleteAmount": 10, "PerfectAmount": 20,
      "CamPosition": [0, 0, -14],
      "maze": { "pivot": [0, 3], "spaceRadius": 2, "walls": [ { "arc": { "radius": 1.5, "from": 115, "to": 425 } } ] },
      "bucket": { "position": [0, -5], "size": [2.8, 1.2] },
      "counter": { "position": [2.4, -4.4] }
    })");
}

LevelLoadError Rejected(const nlohmann::json& j) {
    LevelTemplate t;
    LevelLoadError e;
    EXPECT_FALSE(ParseLevelTemplate(j.dump(), "pieces.json", t, e)) << j.dump();
    return e;
}
} // namespace

TEST(PieceLists, EveryListOfTheTableIsReadAndNoOther) {
    ASSERT_FALSE(BuiltinPieces().Lists().empty());
    for (const PieceType* p : BuiltinPieces().Lists()) {
        nlohmann::json j = PlainTemplate();
        j[p->list] = nlohmann::json::array();
        LevelTemplate t;
        LevelLoadError e;
        EXPECT_TRUE(ParseLevelTemplate(j.dump(), "pieces.json", t, e)) << p->list << ": " << e.Message();
        EXPECT_EQ(p->count(t), 0u);

        // A broken entry: the error names the list, the entry and the field.
        j[p->list] = nlohmann::json::array({{{"position", {0, -1}}, {"size", {1, 0.25}}, {"notAField", 1}}});
        EXPECT_EQ(Rejected(j).Message(), "pieces.json: " + std::string(p->list) + "[0].notAField: unknown field");

        j[p->list] = nlohmann::json::array();
        for (size_t i = 0; i <= p->maxCount; ++i) j[p->list].push_back(nlohmann::json::object());
        EXPECT_EQ(Rejected(j).Message(), "pieces.json: " + std::string(p->list) + ": at most " +
                                             std::to_string(p->maxCount) + " entries");
    }
    nlohmann::json j = PlainTemplate();
    j["speedGates"] = nlohmann::json::array();
    EXPECT_EQ(Rejected(j).Message(), "pieces.json: speedGates: unknown field");
}

// The shipped level set as a whole: the lists hold the designed set, and the rule book
// (game/level/level_rules.h: chains that open, copies clear of the bucket walls, spacing, the maze
// space, targets, drop points, camera, volumes, grades) holds for every template, through the
// same code `--check-levels` applies to any folder. The bot-measured targets and grades are
// checked by `--check-levels --runs 10`, too slow for here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/balls/multiplicator.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/level_rules.h"
#include "level_templates/shipped_set.h"

namespace {


TEST(ShippedLevelSet, ListsHoldTheDesignedSet) {
    const LevelLibrary& l = Shipped();
    struct Want {
        const char* list;
        size_t atLeast;
    };
    for (const Want& w : {Want{"StartLevelTemplates", 5}, Want{"StartLevelTemplatesWithoutObstacles", 5},
                          Want{"LevelMixedTemplates", 12}, Want{"LevelTemplates", 8},
                          Want{"LevelTemplatesWithoutObstacles", 8}, Want{"BossLevelTemplates", 4}})
        EXPECT_GE(l.List(w.list).size(), w.atLeast) << w.list;

    // The mixed list teaches every piece: sliding bars, both gates and chains all turn up.
    int moving = 0, divides = 0, subs = 0, chains = 0;
    std::set<std::string> names;
    for (const LevelTemplate* t : l.List("LevelMixedTemplates")) {
        names.insert(t->name);
        for (const auto& m : t->multiplicators) moving += m.isMoveX;
        divides += !t->divideGates.empty();
        subs += !t->subGates.empty();
        chains += !t->chains.empty();
    }
    EXPECT_EQ(names.size(), l.List("LevelMixedTemplates").size()) << "a mixed template is listed twice";
    EXPECT_GE(moving, 3);
    EXPECT_GE(divides, 2);
    EXPECT_GE(subs, 2);
    EXPECT_GE(chains, 2);

    // Bosses are long drops: the bucket far below the maze, so the camera has to follow.
    for (const LevelTemplate* t : l.List("BossLevelTemplates"))
        EXPECT_LE(t->bucket.position.y, t->maze.pivot.y - 40) << t->name;
}

// The rule book holds for every shipped template: the same code `--check-levels` applies to any
// folder it reads.
TEST(ShippedLevelSet, EveryTemplateKeepsTheRuleBook) {
    std::string broken;
    for (const RuleBreak& b : CheckLevelRules(Shipped())) broken += b.templateName + ": " + b.rule + ": " + b.detail + "\n";
    EXPECT_EQ(broken, "");
    // The rules must see what they are about: chains, bars, bosses with volumes.
    int chains = 0, bars = 0, volumes = 0;
    for (const auto& t : Shipped().All()) {
        chains += static_cast<int>(t->chains.size());
        bars += static_cast<int>(t->multiplicators.size());
        volumes += t->finishSpace && t->outOfPlay;
    }
    EXPECT_GE(chains, 4);
    EXPECT_GT(bars, 20);
    EXPECT_GE(volumes, 4);
}

} // namespace

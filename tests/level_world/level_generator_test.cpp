// The level generator's choice of template per level number, with small lists of its own
// (not the shipped assets): start list, periods of the regular list, boss rhythm, flags; and the
// shipped set's variety over the first levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/base/ab_test_variables.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/level/level_template.h"
#include "support/level_world.h"

namespace {

struct FakeTemplates {
    std::vector<std::unique_ptr<LevelTemplate>> owned;
    const LevelTemplate* Make(const std::string& name) {
        auto t = std::make_unique<LevelTemplate>();
        t->name = name;
        owned.push_back(std::move(t));
        return owned.back().get();
    }
    LevelManager::TemplateList List(const std::string& prefix, int n) {
        LevelManager::TemplateList l;
        for (int i = 0; i < n; ++i) l.push_back(Make(prefix + std::to_string(i)));
        return l;
    }
};

// A world with the flags, the generator and its container, and lists named s0.., r0.., b0..
// (plus n0.. / m0.. / ns0.. for the flag-selected lists).
class Generator {
public:
    explicit Generator(ABTestFlags flags, int starts = 5, int regulars = 10, int bosses = 3) {
        AddLevelSystems(world);
        world.CreateNode("Flags")->AddComponent<ABTestVariables>(flags);
        lm = world.CreateNode("LevelManager")->AddComponent<LevelManager>();
        lm->DynamicObjects = world.CreateNode("DynamicObjects");
        lm->StartLevelTemplates = fakes.List("s", starts);
        lm->StartLevelTemplatesWithoutObstacles = fakes.List("ns", starts);
        lm->LevelTemplates = fakes.List("r", regulars);
        lm->LevelMixedTemplates = fakes.List("m", regulars);
        lm->LevelTemplatesWithoutObstacles = fakes.List("n", regulars);
        lm->BossLevelTemplates = fakes.List("b", bosses);
    }
    // Name of the template the built level came from ("" when none was built).
    std::string Build(int level) {
        lm->CreateLevel(level);
        if (!lm->CurrentLevel) return "";
        auto* layout = lm->CurrentLevel->GetNode()->GetComponent<LevelLayout>();
        return layout && layout->source ? layout->source->name : "";
    }

    engine::World world;
    FakeTemplates fakes;
    LevelManager* lm = nullptr;
};

ABTestFlags Regular() {
    ABTestFlags f;
    f.isMixedLevels = false;
    f.withBossLevels = true;
    f.bossLevelEveryFive = false;
    f.hasNoObstacles = false;
    return f;
}

int RegularIndex(const std::string& name) {
    EXPECT_EQ(name[0], 'r') << name;
    return std::stoi(name.substr(1));
}

} // namespace

TEST(LevelGenerator, EdgeCasesWithFiveStartTenRegularAndBossEveryEleventh) {
    Generator g(Regular());
    struct Case {
        int level;
        std::string name;
        bool boss;
    };
    const Case cases[] = {
        {1, "s0", false}, {2, "s1", false}, {3, "s2", false}, {4, "s3", false}, {5, "s4", false},
        {6, "r0", false}, {10, "r4", false},   // period 0 in list order
        {11, "b0", true},                      // boss number 1
        {12, "r5", false}, {16, "r9", false},  // bosses use up no regular templates
        {22, "b1", true},                      // boss number 2
        {33, "b2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.Build(c.level), c.name) << "level " << c.level;
        EXPECT_EQ(g.lm->isBossLevel, c.boss) << "level " << c.level;
    }
}

TEST(LevelGenerator, LaterPeriodsArePermutationsThatNeverStartWithThePreviousLast) {
    Generator g(Regular());
    // Regular indexes 11..20 are levels 17..27 without boss level 22; 21..30 are 28..38 without 33.
    std::vector<int> period1, period2;
    for (int level = 17; level <= 27; ++level)
        if (level != 22) period1.push_back(RegularIndex(g.Build(level)));
    for (int level = 28; level <= 38; ++level)
        if (level != 33) period2.push_back(RegularIndex(g.Build(level)));
    ASSERT_EQ(period1.size(), 10u);
    ASSERT_EQ(period2.size(), 10u);
    EXPECT_EQ(std::set<int>(period1.begin(), period1.end()).size(), 10u);
    EXPECT_EQ(std::set<int>(period2.begin(), period2.end()).size(), 10u);
    EXPECT_NE(period1.front(), 9) << "level 17 repeats the last template of period 0";
    EXPECT_NE(period2.front(), period1.back());
    // A real reshuffle, not the list order again.
    std::vector<int> plain{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_NE(period1, plain);
    EXPECT_NE(period1, period2);
}

TEST(LevelGenerator, SameNumberGivesTheSameTemplateEveryTime) {
    Generator g(Regular());
    for (int level : {3, 8, 11, 17, 19, 25, 40, 77}) {
        std::string first = g.Build(level);
        g.Build(level + 1);
        g.Build(level * 3 + 2);
        EXPECT_EQ(g.Build(level), first) << "level " << level;
    }
}

TEST(LevelGenerator, OrderDependsOnlyOnTheLevelNumberAcrossRuns) {
    auto run = [](int from, int to, int step) {
        Generator g(Regular());
        std::vector<std::string> names(61);
        for (int level = from; level != to; level += step) names[static_cast<size_t>(level)] = g.Build(level);
        return names;
    };
    // Built upwards in one run and downwards in another.
    EXPECT_EQ(run(1, 61, 1), run(60, 0, -1));
}

TEST(LevelGenerator, LevelZeroBuildsNothingAndKeepsThePreviousLevel) {
    Generator g(Regular());
    g.Build(7);
    g.world.RunFrames(1);
    Level* before = g.lm->CurrentLevel;
    ASSERT_NE(before, nullptr);
    g.lm->CreateLevel(0);
    g.world.RunFrames(1);
    EXPECT_EQ(g.lm->CurrentLevel, before);
    ASSERT_EQ(g.lm->DynamicObjects->Children().size(), 1u);
    EXPECT_EQ(g.lm->DynamicObjects->Children()[0], before->GetNode());
    EXPECT_FALSE(before->GetNode()->DestroyPending());
    // The boss rule still ran: 0 is a multiple of the rhythm.
    EXPECT_TRUE(g.lm->isBossLevel);
}

TEST(LevelGenerator, RebuildingReplacesTheOldLevel) {
    Generator g(Regular());
    g.Build(2);
    g.Build(3);
    g.world.RunFrames(1);
    ASSERT_EQ(g.lm->DynamicObjects->Children().size(), 1u);
    EXPECT_EQ(g.lm->DynamicObjects->Children()[0], g.lm->CurrentLevel->GetNode());
}

TEST(LevelGenerator, BossFlagIsKeptWhenBossLevelsAreOff) {
    ABTestFlags f = Regular();
    f.withBossLevels = false;
    Generator g(f);
    // Off: nothing resets the flag, and no boss count is taken off the regular index.
    EXPECT_EQ(g.Build(11), "r5");
    EXPECT_FALSE(g.lm->isBossLevel);
    g.lm->isBossLevel = true;
    std::string name = g.Build(12);
    EXPECT_TRUE(g.lm->isBossLevel);
    EXPECT_EQ(name[0], 'b') << name;
    // Start levels still come from the start list, flag or not.
    EXPECT_EQ(g.Build(2), "s1");
    EXPECT_TRUE(g.lm->isBossLevel);
}

TEST(LevelGenerator, FlagsChooseTheListsAndTheBossRhythm) {
    struct Case {
        const char* what;
        bool noObstacles, mixed, everyFive;
        int level;
        std::string name;
        bool boss;
    };
    const Case cases[] = {
        {"plain start", false, false, false, 2, "s1", false},
        {"no obstacles start", true, true, false, 2, "ns1", false},
        {"no obstacles wins over mixed", true, true, false, 6, "n0", false},
        {"mixed", false, true, false, 7, "m1", false},
        {"every fifth plus one", false, false, true, 6, "b0", true},
        {"after the first short boss", false, false, true, 7, "r0", false},
        {"second short boss", false, false, true, 12, "b1", true},
        {"a start level on the rhythm keeps the flag", false, false, true, 0, "", true},
    };
    for (const Case& c : cases) {
        ABTestFlags f = Regular();
        f.hasNoObstacles = c.noObstacles;
        f.isMixedLevels = c.mixed;
        f.bossLevelEveryFive = c.everyFive;
        Generator g(f);
        EXPECT_EQ(g.Build(c.level), c.name) << c.what;
        EXPECT_EQ(g.lm->isBossLevel, c.boss) << c.what;
    }
}

TEST(LevelGenerator, StartLevelOnTheBossRhythmUsesTheStartListAndKeepsTheFlag) {
    ABTestFlags f = Regular();
    f.bossLevelEveryFive = true;  // D = 6 inside a start list of 8
    Generator g(f, 8);
    EXPECT_EQ(g.Build(6), "s5");
    EXPECT_TRUE(g.lm->isBossLevel);
    EXPECT_EQ(g.Build(7), "s6");
    EXPECT_FALSE(g.lm->isBossLevel);
}

TEST(LevelGenerator, TwoRegularTemplatesAreNeverRotated) {
    ABTestFlags f = Regular();
    f.withBossLevels = false;
    Generator g(f, 1, 2, 1);
    // Periods of two levels after the single start level; some period boundary must repeat a
    // template, which a rotation would have prevented.
    bool repeated = false;
    for (int p = 1; p < 30; ++p) {
        std::string lastOfPrevious = g.Build(2 * p + 1);
        std::string first = g.Build(2 * p + 2);
        std::string second = g.Build(2 * p + 3);
        EXPECT_NE(first, second) << "period " << p << " is not a permutation";
        repeated = repeated || first == lastOfPrevious;
    }
    EXPECT_TRUE(repeated);
}

TEST(LevelGenerator, MissingTemplatesBuildNothingInsteadOfCrashing) {
    Generator g(Regular(), 5, 10, 0);
    EXPECT_EQ(g.Build(11), "");  // boss level without boss templates
    EXPECT_EQ(g.lm->CurrentLevel, nullptr);
    EXPECT_EQ(g.Build(6), "r0");
}

TEST(LevelGenerator, OrderingSteps) {
    engine::World world;
    auto* lm = world.CreateNode("LevelManager")->AddComponent<LevelManager>();
    EXPECT_EQ(lm->LinerRandPeriod(0, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int offset : {1, 2, 7, 123}) {
        std::vector<int> a = lm->LinerRandPeriod(offset, 12);
        std::vector<int> sorted = a;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(12);
        for (int i = 0; i < 12; ++i) all[static_cast<size_t>(i)] = i;
        EXPECT_EQ(sorted, all) << "offset " << offset;
        EXPECT_EQ(lm->LinerRandPeriod(offset, 12), a) << "offset " << offset;
    }

    // Reseeded from the tick count afterwards, not left on the period's seed.
    world.Frame(0.5f);
    lm->LinerRandPeriod(3, 10);
    engine::Random expected(static_cast<uint32_t>(world.GetTime().TickCount()));
    EXPECT_EQ(world.GetRandom().NextU32(), expected.NextU32());

    EXPECT_EQ(LevelManager::PeriodShift({1, 2, 3, 4}), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_EQ(LevelManager::PeriodShift({7}), (std::vector<int>{7}));
    EXPECT_TRUE(LevelManager::PeriodShift({}).empty());

    struct Cross {
        std::vector<int> a, b;
        int cross;
        bool expected;
    };
    const Cross crosses[] = {
        {{3, 1, 2}, {0, 1, 3}, 1, true},   // first of A is last of B
        {{3, 1, 2}, {3, 1, 0}, 1, false},  // only the ends are compared
        {{3, 1, 2}, {0, 2, 1}, 2, true},   // second of A against second-last of B
        {{3, 1, 2}, {0, 2, 1}, 1, false},
        {{}, {1}, 1, false},
    };
    for (const Cross& c : crosses) EXPECT_EQ(LevelManager::CrossCheck(c.a, c.b, c.cross), c.expected);
}

namespace {
// What the first `levels` levels meet with the shipped flags (mixed list, a boss every eleventh)
// and lists of the given lengths: how many templates, and the shortest gap between two levels
// of one template (in levels; a large number when none repeats), for the regular and the boss
// templates apart.
struct Variety {
    int templates = 0;
    int regularGap = 1 << 30;
    int bossGap = 1 << 30;
};
Variety VarietyOfTheFirstLevels(int mixed, int bosses, int levels) {
    Generator g(ABTestFlags{}, 5, mixed, bosses);
    std::map<std::string, int> last;
    Variety v;
    for (int level = 1; level <= levels; ++level) {
        const LevelTemplate* t = g.lm->ChooseTemplate(level).template_;
        EXPECT_NE(t, nullptr) << "level " << level;
        if (!t) continue;
        auto it = last.find(t->name);
        if (it != last.end()) {
            int& gap = t->name[0] == 'b' ? v.bossGap : v.regularGap;
            gap = std::min(gap, level - it->second);
        }
        last[t->name] = level;
    }
    v.templates = static_cast<int>(last.size());
    return v;
}
} // namespace

// Sizing the mixed list for variety over hours: for each length the designers may pick, the
// first 300 levels (shipped flags, 16 bosses) and how soon a template comes back. The period
// shuffle only promises that a period does not open with the template that closed the last one,
// so a template is never met twice in a row; the printed gaps are what the lengths give (with the
// algorithm as it is, none of 150..175 keeps every template away for 40 levels: 168 comes closest
// with 38; 224 is the first length from 150 up that does). Boss repeats come from the boss list
// alone.
TEST(LevelGenerator, VarietyOfTheFirstThreeHundredLevelsPerListLength) {
    for (int n = 150; n <= 175; ++n) {
        Variety v = VarietyOfTheFirstLevels(n, 16, 300);
        std::printf("mixed %d, bosses 16: templates %d, shortest repeat %d levels (bosses %d)\n", n, v.templates,
                    v.regularGap, v.bossGap);
        // Period 0 is the list in order: 5 start levels, the 268 regular levels of 300 cover the
        // whole list, and 27 boss levels the 16 bosses.
        EXPECT_EQ(v.templates, 5 + n + 16) << n;
        EXPECT_GE(v.regularGap, 2) << n << ": a template met twice in a row";
        EXPECT_GE(v.bossGap, 40) << n;
    }
    // The first length from 150 up that keeps every template away for 40 levels.
    Variety v = VarietyOfTheFirstLevels(224, 16, 300);
    EXPECT_GE(v.regularGap, 40);
}

// Hours of play: the shipped flags' first 120 levels (about two hours) meet most of the set, and a
// maze does not come back within a few levels.
TEST(GameFlow, TheFirstHundredAndTwentyLevelsMeetFiftyTemplatesWithoutQuickRepeats) {
    LevelWorld run;
    std::vector<std::string> names;
    for (int level = 1; level <= 120; ++level) {
        const LevelTemplate* t = LevelManager::instance(run.world)->ChooseTemplate(level).template_;
        ASSERT_NE(t, nullptr) << "level " << level;
        names.push_back(t->name);
    }
    EXPECT_GE(std::set<std::string>(names.begin(), names.end()).size(), 50u);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size() && j <= i + 3; ++j)
            EXPECT_NE(names[i], names[j]) << "levels " << i + 1 << " and " << j + 1;
}

// Hours of play on the shipped set: the first 300 levels (about five hours) meet at least 150
// templates, and no regular template comes back within 40 levels (the list's length decides it,
// see VarietyOfTheFirstThreeHundredLevelsPerListLength).
TEST(GameFlow, TheFirstThreeHundredLevelsMeetAHundredAndFiftyTemplatesNoneBackWithinForty) {
    LevelWorld run;
    LevelManager* lm = LevelManager::instance(run.world);
    ASSERT_NE(lm, nullptr);
    std::map<std::string, int> last;
    int shortest = 1 << 30;
    std::string where;
    for (int level = 1; level <= 300; ++level) {
        const LevelTemplate* t = lm->ChooseTemplate(level).template_;
        ASSERT_NE(t, nullptr) << "level " << level;
        auto it = last.find(t->name);
        if (it != last.end() && level - it->second < shortest) {
            shortest = level - it->second;
            where = t->name + " at levels " + std::to_string(it->second) + " and " + std::to_string(level);
        }
        last[t->name] = level;
    }
    EXPECT_GE(last.size(), 150u);
    EXPECT_GE(shortest, 40) << where;
}

// The rule book against broken copies of shipped templates: each rule names the template and
// itself, and a near copy (offsets, a mirror, a turned maze) is told from a different layout.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// Returns a copy by value, because the shipped library is shared and the tests change what they
// get. An unknown name records a failure and yields an empty template, so the caller doesn't
// dereference null.
LevelTemplate Copy(const char* name) {
    const LevelTemplate* t = Shipped().Find(name);
    EXPECT_NE(t, nullptr) << name;
    return t ? *t : LevelTemplate{};
}

// One change to a shipped template and the rule it must break. The rule name is compared whole,
// the detail as a part of the message.
struct BrokenRule {
    const char* what;
    const char* from;  // the shipped template it breaks
    std::function<void(LevelTemplate&)> change;
    const char* rule;
    const char* detail;  // part of the message
};

// Serves the table of broken rules only. The plain tests of the same name below don't use it, and
// the table's tests run under the prefix "Rules/".
class RuleBook : public ::testing::TestWithParam<BrokenRule> {};

// The template must pass unchanged first; otherwise a break found afterwards might not come from
// the change. One change may upset several rules at once, so the wanted one has to be among the
// breaks, not alone, and the full list is kept for the failure message.
TEST_P(RuleBook, NamesTheTemplateAndTheRule) {
    const BrokenRule& c = GetParam();
    LevelTemplate t = Copy(c.from);
    ASSERT_TRUE(CheckLevelRules(t).empty()) << c.from << " keeps every rule as shipped";
    c.change(t);
    std::string all;
    bool found = false;
    for (const RuleBreak& b : CheckLevelRules(t)) {
        all += b.rule + ": " + b.detail + "\n";
        EXPECT_EQ(b.templateName, c.from);
        found = found || (b.rule == c.rule && b.detail.find(c.detail) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << ": wanted " << c.rule << " (" << c.detail << "), got:\n" << all;
}

// The cases lean on the shipped levels named in them: a level must keep every rule and have the
// piece that its case changes. Redesigning level_08 without a chain, for example, would leave
// chains[0] out of range.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleBook,
    ::testing::Values(
        BrokenRule{"chain nobody opens", "level_08", [](LevelTemplate& tpl) { tpl.chains[0].UnlockNumber = 99; },
                   level_rules::kChainFeed, "the chain needs 99"},
        BrokenRule{"chain under a sliding bar", "level_08",
                   [](LevelTemplate& tpl) {
                       // Makes every bar slide, so the case needn't know which one feeds the
                       // chain.
                       for (auto& m : tpl.multiplicators) m.isMoveX = true;
                   },
                   level_rules::kChainFeed, "sliding bar"},
        BrokenRule{"copies onto the bucket wall", "level_01",
                   [](LevelTemplate& tpl) {
                       // Centre plus half the width is the bucket's right edge: a bucket 2.8 wide
                       // at x = 0 would put the bar at 1.4, its copies falling on both sides of
                       // the wall.
                       tpl.multiplicators.back().box.position.x = tpl.bucket.position.x + tpl.bucket.size.x * 0.5f;
                   },
                   level_rules::kBucketWall, "across its wall"},
        BrokenRule{"gate on a bar's seam", "level_03",
                   [](LevelTemplate& tpl) {
                       // The new gate takes the bar's own box and moves down 0.3, too near to it.
                       // The expected "sub gate 0" means this gate only as long as level_03 ships
                       // without sub gates.
                       tpl.subGates.push_back({});
                       tpl.subGates.back().box = tpl.multiplicators[0].box;
                       tpl.subGates.back().box.position.y -= 0.3f;
                   },
                   level_rules::kSpacing, "sub gate 0"},
        BrokenRule{
            "bar in the maze space", "level_03",
            [](LevelTemplate& tpl) { tpl.multiplicators[0].box.position = tpl.maze.pivot + engine::Vec2(0, -1); },
            level_rules::kMazeSpace, "reaches into the maze space"},
        BrokenRule{"maze space round the bucket", "level_03", [](LevelTemplate& tpl) { tpl.maze.spaceRadius = 9; },
                   level_rules::kBucketInMaze, "reaches the bucket"},
        BrokenRule{"level won without a copy", "level_03",
                   [](LevelTemplate& tpl) { tpl.CompleteAmount = tpl.StartBallsAmount; }, level_rules::kTargets,
                   "needs no copies"},
        BrokenRule{"wall over the drop point", "level_03",
                   [](LevelTemplate& tpl) {
                       // A level bar 1.2 long, given in the maze's own frame and centred across it
                       // at height 0.3, where it blocks a start position.
                       WallShape w;
                       w.kind = WallShape::Kind::Segment;
                       w.a = {-0.6f, 0.3f};
                       w.b = {0.6f, 0.3f};
                       tpl.maze.walls.push_back(w);
                   },
                   level_rules::kDropPoint, "start position 0"},
        BrokenRule{"camera behind the scene", "level_03", [](LevelTemplate& tpl) { tpl.CamPosition.z = 14; },
                   level_rules::kCamera, "behind the camera"},
        BrokenRule{"camera looking away", "level_03", [](LevelTemplate& tpl) { tpl.CamPosition.x = 12; },
                   level_rules::kCamera, "off the picture"},
        BrokenRule{"finish and out-of-play swapped", "boss_01",
                   [](LevelTemplate& tpl) { std::swap(*tpl.finishSpace, *tpl.outOfPlay); }, level_rules::kVolumes,
                   "not inside the outOfPlay box"},
        BrokenRule{"finish space above the maze", "boss_01",
                   [](LevelTemplate& tpl) { tpl.finishSpace->position.y = tpl.maze.pivot.y + 1; },
                   level_rules::kVolumes, "must lie between the maze"}));

// The rules reckon where copies land without building the level: the layout is the one a
// built bar spawns, up to its jitter.
TEST(RuleBook, CopySlotsAreTheBuiltBarsSpawnOffsets) {
    // Guards against the two ways of working out the copies drifting apart: the rules use the
    // static layout, the game the built bar. If they differed, the rule book would judge landings
    // that never happen.
    const LevelTemplate t = Copy("level_08");
    engine::World world;
    Level* level = BuildLevelFromTemplate(world, t, world.CreateNode("DynamicObjects"));
    auto* layout = level->GetNode()->GetComponent<LevelLayout>();
    ASSERT_NE(layout, nullptr);
    for (size_t i = 0; i < t.multiplicators.size(); ++i) {
        auto* m = layout->multiplicators[i]->GetComponent<Multiplicator>();
        const auto built = m->SpawnOffsets(t.multiplicators[i].Value);
        const auto rule = Multiplicator::SpawnLayout(t.multiplicators[i].box.size.x,
                                                     engine::FromEuler({0, 0, t.multiplicators[i].box.angle}),
                                                     t.multiplicators[i].Value, nullptr);
        // Stops here on a mismatch, since the loop below indexes both lists by the same k.
        ASSERT_EQ(built.size(), rule.size());
        for (size_t k = 0; k < built.size(); ++k) {
            EXPECT_NEAR(built[k].x, rule[k].x, 0.011f) << "bar " << i << " copy " << k;
            EXPECT_NEAR(built[k].y, rule[k].y, 0.011f) << "bar " << i << " copy " << k;
        }
    }
}

// A mirror of a template about its pivot: pieces across the pivot's vertical, the maze's walls
// mirrored in its own frame.
LevelTemplate Mirrored(LevelTemplate t) {
    // Reflecting x about the pivot gives 2 * px - x: with the pivot at 1, a box at 3 goes to -1. A
    // tilt changes sign with it. The counter, camera and volumes stay where they are.
    const float px = t.maze.pivot.x;
    auto flip = [&](PlacedBox& b) {
        b.position.x = 2 * px - b.position.x;
        b.angle = -b.angle;
    };
    for (auto& m : t.multiplicators) flip(m.box);
    for (auto& g : t.divideGates) flip(g.box);
    for (auto& g : t.subGates) flip(g.box);
    for (auto& c : t.chains) flip(c.box);
    t.bucket.position.x = 2 * px - t.bucket.position.x;
    for (WallShape& w : t.maze.walls) {
        w.center.x = -w.center.x;
        // A mirrored angle a becomes 180 - a, which swaps the ends, so the new start comes from
        // the old end: 115 to 425 turns into -245 to 65, still 310 degrees. Both are worked out
        // before either is stored, as each needs the old values.
        const float from = 180 - w.to, to = 180 - w.from;
        w.from = from;
        w.to = to;
        w.a.x = -w.a.x;
        w.b.x = -w.b.x;
        for (auto& p : w.points) p.x = -p.x;
    }
    return t;
}

// NearCopy answers with the kind of likeness it found, or an empty string when the layouts count
// as different.
TEST(RuleBook, NearCopiesAreToldFromOtherLayouts) {
    const LevelTemplate a = Copy("level_10");
    EXPECT_EQ(NearCopy(a, a), "offsets");

    LevelTemplate nudged = a;
    for (auto& m : nudged.multiplicators) m.box.position += engine::Vec2(0.1f, -0.05f);
    // The commas keep all three changes inside the loop body. The angles move by 5 degrees, small
    // enough to count as the same maze.
    for (WallShape& w : nudged.maze.walls) w.radius += 0.05f, w.from += 5, w.to += 5;
    EXPECT_EQ(NearCopy(a, nudged), "offsets");

    EXPECT_EQ(NearCopy(a, Mirrored(a)), "mirror");

    LevelTemplate turned = a;  // the player turns the maze: a turned copy is the same maze
    for (WallShape& w : turned.maze.walls) w.from += 90, w.to += 90;
    // The angle is the turn that brings the second maze back onto the first, so walls turned by
    // +90 are reported as -90.
    EXPECT_EQ(NearCopy(a, turned), "offsets, maze turned -90 degrees");

    LevelTemplate other = a;  // a different prize is a different level
    other.multiplicators[0].Value += 2;
    EXPECT_EQ(NearCopy(a, other), "");
    LevelTemplate moved = a;
    // Moving a single bar by 0.6 is enough for a different level, while the 0.1 nudge of all bars
    // above was not. The tolerance must stay between the two.
    moved.multiplicators[0].box.position.x += 0.6f;
    EXPECT_EQ(NearCopy(a, moved), "");
    EXPECT_EQ(NearCopy(a, Copy("level_12")), "");
}

TEST(RuleBook, OuterRingsAreMeasured) {
    // level_10: three rings, the outer one round the whole maze space; level_43: a box in a box.
    EXPECT_TRUE(InsideBigOuterRing(Copy("level_10")));
    EXPECT_FALSE(InsideBigOuterRing(Copy("level_43")));
    LevelTemplate small = Copy("level_10");
    // The outer ring keeps its size while the space grows by half, so it now reaches only about
    // two thirds as far out, relative to the space, as before.
    small.maze.spaceRadius *= 1.5f;  // the same rings in a bigger space are not its rim
    EXPECT_FALSE(InsideBigOuterRing(small));
}

} // namespace

// The shipped level set as a whole: the lists hold the designed set, and two layout rules that
// keep a level from hanging hold for every template (a chain that can never open holds its balls
// for ever; a copy dropped onto the flat top of a bucket wall balances there for ever).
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

namespace {

const LevelLibrary& Shipped() {
    static LevelLibrary l = [] {
        LevelLibrary lib;
        std::string error;
        EXPECT_TRUE(lib.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels", &error)) << error;
        return lib;
    }();
    return l;
}

constexpr float kBigBallRadius = 0.12f;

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

// Copies are spawned at the bar, not at the ball, and fall straight down; a chain only ever opens
// if the balls landing on it come in groups big enough. Every ball that lands on a chain has
// passed the bar right above it (the bar is wider than the chain), and the copies that bar makes
// of one ball, counting only those that come down on the links, are at least UnlockNumber: the
// chain opens with the first group.
TEST(ShippedLevelSet, EveryChainSitsUnderABarThatOpensIt) {
    int checked = 0;
    for (const auto& t : Shipped().All()) {
        if (t->chains.empty()) continue;
        engine::World world;
        Level* level = BuildLevelFromTemplate(world, *t, world.CreateNode("DynamicObjects"));
        auto* layout = level->GetNode()->GetComponent<LevelLayout>();
        ASSERT_NE(layout, nullptr);
        for (size_t i = 0; i < t->chains.size(); ++i) {
            const ChainTemplate& c = t->chains[i];
            int feed = -1;
            float gap = 1e9f;
            for (size_t k = 0; k < t->multiplicators.size(); ++k) {
                float above = t->multiplicators[k].box.position.y - c.box.position.y;
                if (above > 0 && above < gap) {
                    gap = above;
                    feed = static_cast<int>(k);
                }
            }
            ASSERT_GE(feed, 0) << t->name << " chain " << i << " has no bar above it";
            SCOPED_TRACE(t->name + " chain " + std::to_string(i));
            const MultiplicatorTemplate& bar = t->multiplicators[static_cast<size_t>(feed)];
            EXPECT_FALSE(bar.isMoveX) << "a sliding bar may stop away from the chain";
            float half = c.box.size.x * 0.5f, barHalf = bar.box.size.x * 0.5f;
            EXPECT_LE(bar.box.position.x - barHalf, c.box.position.x - half - 0.2f);
            EXPECT_GE(bar.box.position.x + barHalf, c.box.position.x + half + 0.2f);
            auto* m = layout->multiplicators[static_cast<size_t>(feed)]->GetComponent<Multiplicator>();
            ASSERT_NE(m, nullptr);
            int onLinks = 0;
            for (const engine::Vec3& o : m->SpawnOffsets(bar.Value))
                onLinks += std::fabs(bar.box.position.x + o.x - c.box.position.x) < half - 0.03f;
            EXPECT_GE(onLinks, c.UnlockNumber) << "copies of one ball that land on the links";
            // Nothing between bar and chain takes balls away.
            auto between = [&](const PlacedBox& g) {
                return g.position.y < bar.box.position.y && g.position.y > c.box.position.y &&
                       std::fabs(g.position.x - c.box.position.x) < half + g.size.x * 0.5f;
            };
            for (const auto& g : t->subGates) EXPECT_FALSE(between(g.box));
            for (const auto& g : t->divideGates) EXPECT_FALSE(between(g.box));
            ++checked;
        }
    }
    EXPECT_GE(checked, 4) << "the shipped set has chains: this test must see them";
}

// Copies fall straight down from where the bar spawned them (a sliding bar anywhere on its
// travel); none may come down on a bucket wall, whose flat top would hold a ball for ever.
TEST(ShippedLevelSet, CopiesNeverLandOnABucketWall) {
    int bars = 0;
    for (const auto& t : Shipped().All()) {
        engine::World world;
        Level* level = BuildLevelFromTemplate(world, *t, world.CreateNode("DynamicObjects"));
        auto* layout = level->GetNode()->GetComponent<LevelLayout>();
        ASSERT_NE(layout, nullptr);
        const float hw = t->bucket.size.x * 0.5f;
        const float bx = t->position.x + t->bucket.position.x;
        // Ball centres in this band of x (either side) come down on a wall top.
        const float bandIn = hw - t->bucket.wall - kBigBallRadius, bandOut = hw + kBigBallRadius;
        for (size_t i = 0; i < layout->multiplicators.size(); ++i) {
            const auto& mt = t->multiplicators[i];
            auto* m = layout->multiplicators[i]->GetComponent<Multiplicator>();
            ASSERT_NE(m, nullptr);
            float centre = t->position.x + mt.box.position.x;
            float reach = mt.isMoveX ? mt.moveRange : 0;
            float lo = 1e9f, hi = -1e9f;
            for (const engine::Vec3& o : m->SpawnOffsets(mt.Value)) {
                lo = std::min(lo, o.x);
                hi = std::max(hi, o.x);
            }
            // Distances from the bucket's middle that copies can reach.
            float nearX = std::max(0.0f, std::fabs(centre - bx) - reach - std::max(std::fabs(lo), std::fabs(hi)));
            float farX = std::fabs(centre - bx) + reach + std::max(std::fabs(lo), std::fabs(hi));
            EXPECT_TRUE(farX < bandIn || nearX > bandOut)
                << t->name << " multiplicator " << i << ": copies from " << nearX << " to " << farX
                << " from the bucket's middle cross its wall (" << bandIn << " to " << bandOut << ")";
            ++bars;
        }
    }
    EXPECT_GT(bars, 20);
}

} // namespace

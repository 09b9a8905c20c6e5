// The shipped level set as a whole: the lists hold the designed set, and two layout rules that
// keep a level from hanging hold for every template (a chain that can never open holds its balls
// for ever; a copy dropped onto the flat top of a bucket wall balances there for ever). Cheap
// structural rules on targets, grades and spacing too; the bot-measured targets are checked by
// `--check-levels --runs 10`, too slow for here.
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
            // The nearest bar above whose reach (a sliding one anywhere on its travel) overlaps
            // the chain's links: two locks side by side each have their own.
            for (size_t k = 0; k < t->multiplicators.size(); ++k) {
                const MultiplicatorTemplate& m = t->multiplicators[k];
                float above = m.box.position.y - c.box.position.y;
                float reach = m.box.size.x * 0.5f + (m.isMoveX ? m.moveRange : 0.f) + c.box.size.x * 0.5f;
                if (std::fabs(m.box.position.x - c.box.position.x) >= reach) continue;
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

// Axis-aligned bounds of a placed box (turned boxes by their corners), widened by a slide.
struct Bounds {
    float x0, y0, x1, y1;
};
Bounds BoundsOf(const PlacedBox& b, float slide = 0) {
    const float a = glm::radians(b.angle), c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float hx = 0.5f * (b.size.x * c + b.size.y * s) + slide, hy = 0.5f * (b.size.x * s + b.size.y * c);
    return {b.position.x - hx, b.position.y - hy, b.position.x + hx, b.position.y + hy};
}
float Gap(const Bounds& a, const Bounds& b) {
    const float dx = std::max({a.x0 - b.x1, b.x0 - a.x1, 0.0f}), dy = std::max({a.y0 - b.y1, b.y0 - a.y1, 0.0f});
    return std::hypot(dx, dy);
}

// A ball on the seam of two pieces is copied (or taken) by both. Even the biggest ball (0.24
// across) clears both with a margin when they stand 0.48 apart, a sliding bar anywhere on its travel.
TEST(ShippedLevelSet, BarsAndGatesStandTwoBallsApart) {
    constexpr float kPieceGap = 0.48f;
    int pairs = 0;
    for (const auto& t : Shipped().All()) {
        std::vector<std::pair<std::string, Bounds>> pieces;
        for (size_t i = 0; i < t->multiplicators.size(); ++i) {
            const auto& m = t->multiplicators[i];
            pieces.emplace_back(m.label + " (multiplicator " + std::to_string(i) + ")",
                                BoundsOf(m.box, m.isMoveX ? m.moveRange : 0));
        }
        for (size_t i = 0; i < t->divideGates.size(); ++i)
            pieces.emplace_back("divide gate " + std::to_string(i), BoundsOf(t->divideGates[i].box));
        for (size_t i = 0; i < t->subGates.size(); ++i)
            pieces.emplace_back("sub gate " + std::to_string(i), BoundsOf(t->subGates[i].box));
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t k = i + 1; k < pieces.size(); ++k, ++pairs)
                EXPECT_GE(Gap(pieces[i].second, pieces[k].second), kPieceGap)
                    << t->name << ": " << pieces[i].first << " and " << pieces[k].first;
    }
    EXPECT_GT(pairs, 20);
}

// The maze's balls are solved in the maze's own frame while inside its space: a piece reaching
// into that circle would never be met by them.
TEST(ShippedLevelSet, PiecesStayOutOfTheMazeSpace) {
    for (const auto& t : Shipped().All()) {
        std::vector<std::pair<std::string, Bounds>> pieces;
        for (size_t i = 0; i < t->multiplicators.size(); ++i) {
            const auto& m = t->multiplicators[i];
            pieces.emplace_back("multiplicator " + std::to_string(i), BoundsOf(m.box, m.isMoveX ? m.moveRange : 0));
        }
        for (size_t i = 0; i < t->divideGates.size(); ++i)
            pieces.emplace_back("divide gate " + std::to_string(i), BoundsOf(t->divideGates[i].box));
        for (size_t i = 0; i < t->subGates.size(); ++i)
            pieces.emplace_back("sub gate " + std::to_string(i), BoundsOf(t->subGates[i].box));
        for (size_t i = 0; i < t->chains.size(); ++i)
            pieces.emplace_back("chain " + std::to_string(i), BoundsOf(t->chains[i].box));
        const engine::Vec2 p = t->maze.pivot;
        for (const auto& [what, b] : pieces) {
            const float nx = std::clamp(p.x, b.x0, b.x1), ny = std::clamp(p.y, b.y0, b.y1);
            EXPECT_GT(std::hypot(nx - p.x, ny - p.y), t->maze.spaceRadius) << t->name << ": " << what;
        }
    }
}

// A level won without a single copy teaches nothing: with bars to cross, the target asks for more
// balls than the start drops. (The first start level has no bar: it teaches the turn alone.)
TEST(ShippedLevelSet, CompletingNeedsMoreThanTheStartBalls) {
    for (const auto& t : Shipped().All()) {
        if (t->multiplicators.empty()) continue;
        EXPECT_GT(t->CompleteAmount, t->StartBallsAmount) << t->name;
    }
}

// Every template carries its grade, and each list the generator draws regular levels from runs
// gentle to hard: period 0 plays it in list order, so the first levels past the start are the
// gentlest. (Later periods are reshuffled; the grades only decide which templates a list holds.)
TEST(ShippedLevelSet, GradedAndOrderedGentleFirst) {
    for (const auto& t : Shipped().All()) {
        EXPECT_GE(t->grade, 1) << t->name << " has no grade";
    }
    for (const char* list : {"StartLevelTemplates", "StartLevelTemplatesWithoutObstacles", "LevelTemplates",
                             "LevelMixedTemplates", "LevelTemplatesWithoutObstacles", "BossLevelTemplates"}) {
        const auto& l = Shipped().List(list);
        for (size_t i = 1; i < l.size(); ++i)
            EXPECT_LE(l[i - 1]->grade, l[i]->grade) << list << ": " << l[i - 1]->name << " before " << l[i]->name;
    }
}

} // namespace

/*
 * Checks level templates against a set of layout rules and reports each break as a RuleBreak
 * holding the template's name, a rule id and a readable reason. CheckLevelRules for one template
 * runs the static checks in turn, all appending to one list, and its library overload adds the
 * grade check. CheckSetRules instead judges whole lists by the tallies ShapeOf gathers. NearCopy
 * stands apart: it compares two templates through a View, trying mirrored and turned versions of
 * the second. Nothing here changes a template, and no state is kept between calls.
 */
#include "game/level/level_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/core/camera_math.h"
#include "game/balls/multiplicator.h"
#include "game/base/ab_test_variables.h"
#include "game/base/game_manager_base.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"

namespace {
using engine::Vec2;
using engine::Vec3;
namespace R = level_rules;

// Each argument is passed as a double, so a format may use only floating-point conversions;
// integers are joined on with std::to_string instead. Unused arguments are ignored by snprintf,
// and text beyond 199 characters is cut off.
std::string Fmt(const char* f, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// Axis-aligned bounds of a placed box (turned boxes by their corners), widened by a slide.
struct Bounds {
    float x0, y0, x1, y1;
};
// Projects the turned box onto both axes. A 2 x 1 box at 90 degrees has cos 0 and sin 1, so hx is
// 0.5 and hy is 1. The slide widens x only, because bars travel sideways. For angles between the
// axes the result is larger than the box itself, so checks built on it err towards reporting.
Bounds BoundsOf(const PlacedBox& b, float slide = 0) {
    const float a = glm::radians(b.angle), c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float hx = 0.5f * (b.size.x * c + b.size.y * s) + slide, hy = 0.5f * (b.size.x * s + b.size.y * c);
    return {b.position.x - hx, b.position.y - hy, b.position.x + hx, b.position.y + hy};
}
// Zero when the bounds touch or overlap. When they are apart on both axes it is the distance
// corner to corner: dx 0.3 and dy 0.4 give 0.5.
float Gap(const Bounds& a, const Bounds& b) {
    const float dx = std::max({a.x0 - b.x1, b.x0 - a.x1, 0.0f}), dy = std::max({a.y0 - b.y1, b.y0 - a.y1, 0.0f});
    return std::hypot(dx, dy);
}
// Edges are inclusive: an inner box flush with the outer one still counts as held.
bool Holds(const Bounds& outer, const Bounds& inner) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}
// The bucket from its floor's underside to the top of its walls.
Bounds BucketBounds(const BucketTemplate& b) {
    // position.y is the top of the floor, and the wall thickness serves as the floor's thickness
    // too, hence the step down by b.wall.
    return {b.position.x - b.size.x * 0.5f, b.position.y - b.wall, b.position.x + b.size.x * 0.5f,
            b.position.y + b.size.y};
}

// A placed piece reduced to what the spacing and maze checks need; `what` goes straight into the
// messages, with the index in the template's own list so the entry can be found.
struct Piece {
    std::string what;
    Bounds bounds;
};
std::vector<Piece> PiecesOf(const LevelTemplate& t, bool withChains) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < t.multiplicators.size(); ++i) {
        const auto& m = t.multiplicators[i];
        // A sliding bar is taken with its whole travel, so it must keep its distance at both ends
        // of the slide. moveRange is ignored on a bar that does not move.
        pieces.push_back({m.label + " (multiplicator " + std::to_string(i) + ")",
                          BoundsOf(m.box, m.isMoveX ? m.moveRange : 0)});
    }
    for (size_t i = 0; i < t.divideGates.size(); ++i)
        pieces.push_back({"divide gate " + std::to_string(i), BoundsOf(t.divideGates[i].box)});
    for (size_t i = 0; i < t.subGates.size(); ++i)
        pieces.push_back({"sub gate " + std::to_string(i), BoundsOf(t.subGates[i].box)});
    if (withChains)
        for (size_t i = 0; i < t.chains.size(); ++i)
            pieces.push_back({"chain " + std::to_string(i), BoundsOf(t.chains[i].box)});
    return pieces;
}

// Offsets of the copies from the bar's centre, taken from the same SpawnLayout function
// Multiplicator offers, with the bar's width, angle and Value. Callers add the bar's position
// themselves.
std::vector<Vec3> CopySlots(const MultiplicatorTemplate& m) {
    return Multiplicator::SpawnLayout(m.box.size.x, engine::FromEuler({0, 0, m.box.angle}), m.Value, nullptr);
}

// Copies are spawned at the bar, not at the ball, and fall straight down; a chain only ever opens
// if the balls landing on it come in groups big enough. Every ball that lands on a chain has
// passed the bar right above it (wider than the chain), and the copies that bar makes of one
// ball, counting only those that come down on the links, are at least UnlockNumber.
void ChainFeed(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    for (size_t i = 0; i < t.chains.size(); ++i) {
        const ChainTemplate& c = t.chains[i];
        const std::string chain = "chain " + std::to_string(i);
        int feed = -1;
        float gap = 1e9f;
        // The nearest bar above whose reach (a sliding one anywhere on its travel) overlaps the
        // chain's links: two locks side by side each have their own.
        for (size_t k = 0; k < t.multiplicators.size(); ++k) {
            const MultiplicatorTemplate& m = t.multiplicators[k];
            const float above = m.box.position.y - c.box.position.y;
            // Two spans overlap in x when their centres are closer than the sum of their half
            // widths. A bar 2 wide and a chain 1 wide reach 1.5; with moveRange 1 on a sliding
            // bar, 2.5.
            const float reach = m.box.size.x * 0.5f + (m.isMoveX ? m.moveRange : 0.f) + c.box.size.x * 0.5f;
            if (std::fabs(m.box.position.x - c.box.position.x) >= reach) continue;
            // Strictly above, so a bar level with the chain does not feed it. Of two bars at equal
            // height the first in the list is kept.
            if (above > 0 && above < gap) {
                gap = above;
                feed = static_cast<int>(k);
            }
        }
        if (feed < 0) {
            out.push_back({t.name, R::kChainFeed, chain + " has no bar above it"});
            continue;
        }
        const MultiplicatorTemplate& bar = t.multiplicators[static_cast<size_t>(feed)];
        const std::string pair = chain + " under multiplicator " + std::to_string(feed);
        // The checks below work from one fixed bar position, which a sliding bar does not have, so
        // it is reported and the rest is skipped.
        if (bar.isMoveX) {
            out.push_back({t.name, R::kChainFeed, pair + ": a sliding bar may stop away from the chain"});
            continue;
        }
        const float half = c.box.size.x * 0.5f, barHalf = bar.box.size.x * 0.5f;
        // A chain 2 wide at x 0 needs a bar covering at least -1.2 to 1.2. The 1e-4 lets an exact
        // 0.2 margin pass despite float rounding. There is no early exit here, so one pair can be
        // reported for its width, its copies and its gates together.
        if (bar.box.position.x - barHalf > c.box.position.x - half - 0.2f + 1e-4f ||
            bar.box.position.x + barHalf < c.box.position.x + half + 0.2f - 1e-4f)
            out.push_back({t.name, R::kChainFeed, pair + ": the bar must be 0.2 wider than the chain on both sides"});
        int onLinks = 0;
        // Counts the slots whose x falls on the links, adding 1 for each true comparison. The
        // outermost 0.03 at either end is not counted, so a copy that would only graze the edge
        // does not help to open the chain.
        for (const Vec3& o : CopySlots(bar))
            onLinks += std::fabs(bar.box.position.x + o.x - c.box.position.x) < half - 0.03f;
        if (onLinks < c.UnlockNumber)
            out.push_back({t.name, R::kChainFeed,
                           pair + ": " + std::to_string(onLinks) + " copies of one ball land on the links, the chain needs " +
                               std::to_string(c.UnlockNumber)});
        // Nothing between bar and chain takes balls away.
        auto between = [&](const PlacedBox& g) {
            // A gate blocks when its centre lies between the two heights and its width overlaps
            // the chain's. A gate beside the chain, even if under the wider bar, is allowed.
            return g.position.y < bar.box.position.y && g.position.y > c.box.position.y &&
                   std::fabs(g.position.x - c.box.position.x) < half + g.size.x * 0.5f;
        };
        for (const auto& g : t.subGates)
            if (between(g.box)) out.push_back({t.name, R::kChainFeed, pair + ": a sub gate stands between them"});
        for (const auto& g : t.divideGates)
            if (between(g.box)) out.push_back({t.name, R::kChainFeed, pair + ": a divide gate stands between them"});
    }
}

// Copies fall straight down from where the bar spawned them (a sliding bar anywhere on its
// travel); none may come down on a bucket wall, whose flat top would hold a ball for ever.
void BucketWall(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    const float hw = t.bucket.size.x * 0.5f;
    // The band around a wall, measured from the bucket's middle, in which the centre of a ball of
    // the big radius would touch the wall's top. It is widened by that radius on both sides.
    const float bandIn = hw - t.bucket.wall - R::kBigBallRadius, bandOut = hw + R::kBigBallRadius;
    for (size_t i = 0; i < t.multiplicators.size(); ++i) {
        const auto& m = t.multiplicators[i];
        const float reach = m.isMoveX ? m.moveRange : 0;
        float spread = 0;
        for (const Vec3& o : CopySlots(m)) spread = std::max(spread, std::fabs(o.x));
        const float off = std::fabs(m.box.position.x - t.bucket.position.x);
        // Working with distances from the middle lets one band stand for both walls. With off 1,
        // reach 0.5 and spread 0.8 the copies cover 0 to 2.3; the clamp at 0 is for a range that
        // crosses the middle.
        const float nearX = std::max(0.0f, off - reach - spread), farX = off + reach + spread;
        // Passes when the whole range ends inside the walls or starts beyond them. Copies that
        // miss the bucket altogether are not this rule's concern.
        if (!(farX < bandIn || nearX > bandOut))
            out.push_back({t.name, R::kBucketWall,
                           "multiplicator " + std::to_string(i) +
                               Fmt(": copies land %.2f to %.2f from the bucket's middle, across its wall (%.2f to %.2f)",
                                   nearX, farX, bandIn, bandOut)});
    }
}

void Spacing(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    // Chains are left out: their place relative to the bar above is judged by ChainFeed.
    const auto pieces = PiecesOf(t, false);
    // Starting k at i + 1 visits each pair once and never sets a piece against itself.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t k = i + 1; k < pieces.size(); ++k)
            if (float g = Gap(pieces[i].bounds, pieces[k].bounds); g < R::kPieceGap - 1e-4f)
                out.push_back({t.name, R::kSpacing,
                               pieces[i].what + " and " + pieces[k].what + Fmt(" stand %.2f apart, less than %.2f", g, R::kPieceGap)});
}

// Balls inside the maze space are solved in the maze's frame: a piece reaching into it would
// never be met by them, and a bucket in it would fill in the wrong frame.
void MazeSpace(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    const Vec2 p = t.maze.pivot;
    auto distance = [&](const Bounds& b) {
        // The point of the box nearest to the pivot. If the pivot lies within the box the clamp
        // returns the pivot itself and the distance is 0.
        const float nx = std::clamp(p.x, b.x0, b.x1), ny = std::clamp(p.y, b.y0, b.y1);
        return std::hypot(nx - p.x, ny - p.y);
    };
    for (const Piece& piece : PiecesOf(t, true))
        if (distance(piece.bounds) <= t.maze.spaceRadius)
            out.push_back({t.name, R::kMazeSpace, piece.what + " reaches into the maze space"});
    if (distance(BucketBounds(t.bucket)) <= t.maze.spaceRadius)
        out.push_back({t.name, R::kBucketInMaze,
                       Fmt("the maze space (radius %.2f about the pivot) reaches the bucket", t.maze.spaceRadius)});
}

void Targets(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    // With 10 start balls a CompleteAmount of 10 is a break and 11 is not. A level without
    // multiplicators is exempt, since it has no way to make copies.
    if (!t.multiplicators.empty() && t.CompleteAmount <= t.StartBallsAmount)
        out.push_back({t.name, R::kTargets,
                       "CompleteAmount " + std::to_string(t.CompleteAmount) + " needs no copies of the " +
                           std::to_string(t.StartBallsAmount) + " start balls"});
}

// Even-odd test: casts a ray from p towards larger x and flips `in` at each edge it crosses. An
// empty polygon gives false, as the loop body never runs.
bool InsidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // Comparing the two ends with > on one side only counts a shared corner once and skips
        // horizontal edges, which also keeps b.y - a.y from being zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // s is the place of the nearest point along the segment, clamped so that points past an end
    // measure to that end. A segment of zero length measures to a instead of dividing by zero.
    const float s = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * s));
}

// The start balls are dropped at the generator's start positions: a wall there traps them or
// shoots them through itself.
void DropPoints(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    // Wall outlines are relative to the pivot while start positions are world positions, so the
    // level's position plus the pivot is subtracted from each start.
    const Vec2 origin = Vec2(t.position.x, t.position.y) + t.maze.pivot;
    const auto starts = LevelManager::DefaultStartPositions();
    std::vector<std::vector<Vec2>> outlines;
    for (const WallShape& w : t.maze.walls) outlines.push_back(WallOutline(w));
    // Only positions that will hold a ball are tested: 3 start balls test the first 3, and more
    // balls than positions test them all.
    for (int i = 0; i < std::min<int>(t.StartBallsAmount, static_cast<int>(starts.size())); ++i) {
        const Vec2 p = Vec2(starts[static_cast<size_t>(i)].x, starts[static_cast<size_t>(i)].y) - origin;
        for (size_t w = 0; w < outlines.size(); ++w) {
            const auto& o = outlines[w];
            float near = 1e9f;
            // The modulo joins the last point back to the first, closing the outline.
            for (size_t k = 0; k < o.size(); ++k) near = std::min(near, DistanceToSegment(p, o[k], o[(k + 1) % o.size()]));
            // Both tests are needed: a ball deep inside a thick wall may be farther than its
            // radius from any edge, and one outside may still overlap an edge.
            if (InsidePolygon(o, p) || near < R::kBigBallRadius) {
                out.push_back({t.name, R::kDropPoint,
                               "start position " + std::to_string(i) +
                                   Fmt(" (%.2f, %.2f) is inside or touching maze wall ", starts[size_t(i)].x,
                                       starts[size_t(i)].y) +
                                   std::to_string(w)});
                // One report per start position, naming the first wall it meets.
                break;
            }
        }
    }
}

// The camera as the game sets it on a phone screen (1080 x 1920): the whole maze-space circle
// must be in front of it and inside the picture.
void Camera(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    engine::CameraView cam;
    cam.position = t.CamPosition;
    cam.rotation = engine::FromEuler(t.CamRotation);
    cam.fovY = GameManagerBase::FieldOfViewFor(cam.width, cam.height);
    const Vec3 pivot = t.position + Vec3(t.maze.pivot, 0);
    const float r = t.maze.spaceRadius;
    // The circle is sampled at its centre and its four extreme points, in the plane of the level's
    // own z.
    for (Vec3 d : {Vec3(0, 0, 0), Vec3(r, 0, 0), Vec3(-r, 0, 0), Vec3(0, r, 0), Vec3(0, -r, 0)}) {
        const Vec3 s = cam.WorldToScreen(pivot + d);
        // The depth is tested first, since screen coordinates of a point behind the camera mean
        // nothing. The picture's borders themselves count as visible.
        if (s.z <= cam.nearPlane || s.x < 0 || s.x > cam.width || s.y < 0 || s.y > cam.height) {
            out.push_back({t.name, R::kCamera,
                           Fmt("the camera at (%.1f, %.1f, %.1f) does not see the whole maze space ", t.CamPosition.x,
                               t.CamPosition.y, t.CamPosition.z) +
                               Fmt("(radius %.2f about (%.2f, %.2f)): part of it is ", r, pivot.x, pivot.y) +
                               (s.z <= cam.nearPlane ? "behind the camera" : "off the picture")});
            // One break per template is enough; the other points would mostly repeat it.
            return;
        }
    }
}

// A ball that leaves the out-of-play box is lost: the bucket and the finish space must lie inside
// it, and the finish space (where a boss's balls are slowed) between the maze and the bucket.
void Volumes(const LevelTemplate& t, std::vector<RuleBreak>& out) {
    // Both volumes are optional, and each test runs only when the boxes it needs are present.
    if (t.outOfPlay) {
        const Bounds play = BoundsOf(*t.outOfPlay);
        if (!Holds(play, BucketBounds(t.bucket)))
            out.push_back({t.name, R::kVolumes, "the bucket is not inside the outOfPlay box: every ball it catches is lost"});
        if (t.finishSpace && !Holds(play, BoundsOf(*t.finishSpace)))
            out.push_back({t.name, R::kVolumes,
                           "the finishSpace is not inside the outOfPlay box (are the two swapped?)"});
    }
    if (t.finishSpace) {
        const Bounds f = BoundsOf(*t.finishSpace);
        // The lowest point of the maze-space circle. Only the top edge of the finish space is
        // compared with it and with the bucket's floor, so the space may extend below that floor.
        const float mazeBottom = t.maze.pivot.y - t.maze.spaceRadius;
        if (f.y1 > mazeBottom || f.y1 < t.bucket.position.y)
            out.push_back({t.name, R::kVolumes,
                           Fmt("the finishSpace (top at y %.2f) must lie between the maze (bottom at y %.2f) and the "
                               "bucket (floor at y %.2f)",
                               f.y1, mazeBottom, t.bucket.position.y)});
    }
}

} // namespace

// A break does not stop the later checks, so one call gives the full list for a template. The
// order here is the order of the reports.
std::vector<RuleBreak> CheckLevelRules(const LevelTemplate& t) {
    std::vector<RuleBreak> out;
    ChainFeed(t, out);
    BucketWall(t, out);
    Spacing(t, out);
    MazeSpace(t, out);
    Targets(t, out);
    DropPoints(t, out);
    Camera(t, out);
    Volumes(t, out);
    return out;
}

std::vector<std::string> ShippedListNames() {
    // Default-constructed flags, so the names follow the defaults and not any flags set at run
    // time.
    const ABTestFlags f;
    std::vector<std::string> s;
    s.push_back(f.hasNoObstacles ? "StartLevelTemplatesWithoutObstacles" : "StartLevelTemplates");
    // hasNoObstacles wins over isMixedLevels when both are set.
    s.push_back(f.hasNoObstacles ? "LevelTemplatesWithoutObstacles"
                : f.isMixedLevels ? "LevelMixedTemplates"
                                  : "LevelTemplates");
    if (f.withBossLevels) s.push_back("BossLevelTemplates");
    return s;
}

std::vector<std::string> SetRuleListNames() {
    std::vector<std::string> s = ShippedListNames();
    // Relies on ShippedListNames putting the start list first; a new list must be pushed after it.
    s.erase(s.begin());  // the start levels teach one piece each
    return s;
}

std::vector<RuleBreak> CheckLevelRules(const LevelLibrary& library) {
    std::vector<RuleBreak> out;
    for (const auto& t : library.All())
        for (RuleBreak& b : CheckLevelRules(*t)) out.push_back(std::move(b));
    std::set<std::string> graded;
    for (const std::string& list : ShippedListNames())
        for (const LevelTemplate* t : library.List(list))
            if (t->grade < 1 && graded.insert(t->name).second)
                out.push_back({t->name, level_rules::kGrade, "no grade, which a template of " + list + " needs"});
    return out;
}

// True when arcs near the edge of the maze space, roughly centred on the pivot, together cover at
// least 270 of 360 degrees. Several arcs may share the work, and overlapping ones count once
// because cells are marked, not summed.
bool InsideBigOuterRing(const LevelTemplate& t) {
    const float R = t.maze.spaceRadius;
    // Covered degrees, in one-degree cells.
    std::vector<bool> cover(360, false);
    for (const WallShape& w : t.maze.walls) {
        if (w.kind != WallShape::Kind::Arc || glm::length(w.center) > 0.15f * R) continue;
        // The arc's farthest possible reach from the pivot must come to 85 % of the space's
        // radius; smaller rings inside the maze are passed over.
        if (w.radius + 0.5f * w.thickness + glm::length(w.center) < 0.85f * R) continue;
        // Rounds outwards to whole cells: 10.5 to 12.2 marks 10, 11 and 12. The double modulo
        // brings negative degrees into range, so -30 marks cell 330.
        for (int d = static_cast<int>(std::floor(w.from)); d < static_cast<int>(std::ceil(w.to)); ++d)
            cover[static_cast<size_t>(((d % 360) + 360) % 360)] = true;
    }
    return std::count(cover.begin(), cover.end(), true) >= 270;
}

ListShape ShapeOf(const LevelLibrary& library, const std::string& list) {
    ListShape s;
    s.list = list;
    for (const LevelTemplate* t : library.List(list)) {
        ++s.templates;
        // Templates without a family are tallied together under the empty name, which
        // CheckSetRules prints as "(no family)".
        ++s.families[t->family];
        s.inRing += InsideBigOuterRing(*t);
        for (const auto& m : t->multiplicators) {
            ++s.bars;
            s.doubleBars += m.Value == 1;
        }
    }
    for (const auto& [family, n] : s.families)
        if (n > s.largestCount) {
            s.largestCount = n;
            s.largestFamily = family;
        }
    return s;
}

std::vector<RuleBreak> CheckSetRules(const LevelLibrary& library) {
    std::vector<RuleBreak> out;
    for (const std::string& list : SetRuleListNames()) {
        const ListShape s = ShapeOf(library, list);
        const std::string fam = s.largestFamily.empty() ? "(no family)" : s.largestFamily;
        // Shares are fractions, shown as percentages. The 1e-9 lets a share exactly at the limit
        // pass. The breaks carry an empty template name because they belong to a list.
        if (s.LargestShare() > R::kMaxFamilyShare + 1e-9)
            out.push_back({"", R::kFamilyShare,
                           list + ": family " + fam + " holds " + std::to_string(s.largestCount) + " of " +
                               std::to_string(s.templates) + Fmt(" (%.0f %%, at most %.0f %%)", 100 * s.LargestShare(),
                                                                 100 * R::kMaxFamilyShare)});
        if (s.RinglessShare() < R::kMinRinglessShare - 1e-9)
            out.push_back({"", R::kOuterRings,
                           list + ": " + std::to_string(s.templates - s.inRing) + " of " + std::to_string(s.templates) +
                               Fmt(" mazes not inside a big outer ring (%.0f %%, at least %.0f %%)",
                                   100 * s.RinglessShare(), 100 * R::kMinRinglessShare)});
        if (s.DoubleShare() > R::kMaxDoubleShare + 1e-9)
            out.push_back({"", R::kDoubleBars,
                           list + ": " + std::to_string(s.doubleBars) + " of " + std::to_string(s.bars) +
                               Fmt(" bars are x2 (%.0f %%, at most %.0f %%)", 100 * s.DoubleShare(),
                                   100 * R::kMaxDoubleShare)});
    }
    return out;
}

namespace {

// A template seen through a mirror about the pivot's vertical and, for the maze alone, a turn.
struct View {
    bool mirror = false;
    float turn = 0;  // degrees, counter-clockwise
    float pivotX = 0;
    // Pieces have level positions, so they mirror about pivotX: with pivotX 1, x 3 becomes -1. The
    // turn is not applied to them.
    Vec2 Piece(Vec2 p) const { return mirror ? Vec2(2 * pivotX - p.x, p.y) : p; }
    Vec2 Maze(Vec2 p) const {
        // Maze points are relative to the pivot, so mirroring is a change of sign. It comes before
        // the turn; swapping the two would turn the mirrored maze the other way.
        if (mirror) p.x = -p.x;
        const float a = glm::radians(turn), c = std::cos(a), s = std::sin(a);
        return {c * p.x - s * p.y, s * p.x + c * p.y};
    }
    // An arc's [from, to] seen through the view.
    std::pair<float, float> Arc(float from, float to) const {
        // Mirroring sends an angle to 180 minus itself and reverses the direction, so the ends
        // swap to keep from below to: [10, 50] becomes [130, 170].
        if (mirror) std::tie(from, to) = std::pair(180 - to, 180 - from);
        return {from + turn, to + turn};
    }
};

constexpr float kNearOffset = 0.2f;    // units a position, a size or a radius may move
constexpr float kNearDegrees = 12.0f;  // degrees an arc's ends may move

// The shorter way round the circle: 350 and 10 differ by 340, which gives 20.
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Compares a as it stands with b seen through the view. Thickness is not compared.
bool SameWall(const WallShape& a, const WallShape& b, const View& v) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case WallShape::Kind::Arc: {
        const auto [from, to] = v.Arc(b.from, b.to);
        return std::fabs(a.radius - b.radius) <= kNearOffset && glm::length(a.center - v.Maze(b.center)) <= kNearOffset &&
               AngleGap(a.from, from) <= kNearDegrees && AngleGap(a.to, to) <= kNearDegrees;
    }
    case WallShape::Kind::Segment: {
        const Vec2 p = v.Maze(b.a), q = v.Maze(b.b);
        // A segment has no direction, so its ends may match in either order.
        return (glm::length(a.a - p) <= kNearOffset && glm::length(a.b - q) <= kNearOffset) ||
               (glm::length(a.a - q) <= kNearOffset && glm::length(a.b - p) <= kNearOffset);
    }
    case WallShape::Kind::Polygon: {
        if (a.points.size() != b.points.size()) return false;
        // Points are matched by nearness and not by index, so the outlines may start at different
        // corners or run in opposite directions, as a mirrored one does.
        for (Vec2 p : a.points) {
            float best = 1e9f;
            for (Vec2 q : b.points) best = std::min(best, glm::length(p - v.Maze(q)));
            if (best > kNearOffset) return false;
        }
        return true;
    }
    }
    return false;
}

// Every item of `a` matched to its own item of `b` (greedy: the sets are small and the
// tolerance far below the pieces' spacing).
template <typename T, typename Same>
bool Matched(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    if (a.size() != b.size()) return false;
    std::vector<bool> used(b.size(), false);
    for (const T& x : a) {
        bool found = false;
        // `used` stops two items of a from claiming the same item of b; with equal sizes that
        // makes the match one to one. Two empty lists match.
        for (size_t k = 0; k < b.size() && !found; ++k)
            if (!used[k] && same(x, b[k])) used[k] = found = true;
        if (!found) return false;
    }
    return true;
}

bool SameBox(const PlacedBox& a, const PlacedBox& b, const View& v) {
    // A mirror reverses the sense of rotation, so a box at 20 degrees is seen at -20.
    const float angle = v.mirror ? -b.angle : b.angle;
    return glm::length(a.position - v.Piece(b.position)) <= kNearOffset && std::fabs(a.size.x - b.size.x) <= kNearOffset &&
           std::fabs(a.size.y - b.size.y) <= kNearOffset && AngleGap(a.angle, angle) <= kNearDegrees;
}

bool SameLayout(const LevelTemplate& a, const LevelTemplate& b, const View& v) {
    if (!Matched(a.maze.walls, b.maze.walls, [&](const WallShape& x, const WallShape& y) { return SameWall(x, y, v); }))
        return false;
    return Matched(a.multiplicators, b.multiplicators,
                   [&](const MultiplicatorTemplate& x, const MultiplicatorTemplate& y) {
                       // Labels are ignored, so bars that differ only in text still match.
                       // moveRange matters only for sliding bars.
                       return x.Value == y.Value && x.isMoveX == y.isMoveX && SameBox(x.box, y.box, v) &&
                              (!x.isMoveX || std::fabs(x.moveRange - y.moveRange) <= kNearOffset);
                   }) &&
           Matched(a.divideGates, b.divideGates,
                   [&](const DivideGateTemplate& x, const DivideGateTemplate& y) { return SameBox(x.box, y.box, v); }) &&
           Matched(a.subGates, b.subGates,
                   [&](const SubGateTemplate& x, const SubGateTemplate& y) {
                       return x.Value == y.Value && SameBox(x.box, y.box, v);
                   }) &&
           Matched(a.chains, b.chains, [&](const ChainTemplate& x, const ChainTemplate& y) {
               return x.UnlockNumber == y.UnlockNumber && SameBox(x.box, y.box, v);
           });
}

} // namespace

// Returns how a resembles b, or an empty string when they are not near copies. The first test
// cheaply rejects pairs that no view could match; the bucket may sit at b's x or at its mirror
// image about the pivot.
std::string NearCopy(const LevelTemplate& a, const LevelTemplate& b) {
    if (a.StartBallsAmount != b.StartBallsAmount || a.maze.walls.size() != b.maze.walls.size() ||
        glm::length(a.maze.pivot - b.maze.pivot) > kNearOffset || std::fabs(a.maze.spaceRadius - b.maze.spaceRadius) > kNearOffset ||
        (std::fabs(a.bucket.position.x - b.bucket.position.x) > kNearOffset &&
         std::fabs(a.bucket.position.x - (2 * b.maze.pivot.x - b.bucket.position.x)) > kNearOffset))
        return "";
    for (bool mirror : {false, true}) {
        // The turns that bring one of b's arcs onto a's first arc (none without arcs).
        std::vector<float> turns{0};
        const WallShape* first = nullptr;
        for (const WallShape& w : a.maze.walls)
            if (w.kind == WallShape::Kind::Arc) {
                first = &w;
                break;
            }
        View v;
        v.mirror = mirror;
        v.pivotX = b.maze.pivot.x;
        if (first)
            for (const WallShape& w : b.maze.walls)
                if (w.kind == WallShape::Kind::Arc && std::fabs(w.radius - first->radius) <= kNearOffset) {
                    // v.turn is still 0 here, so this is b's arc after the mirror alone. With a's
                    // arc starting at 100 and this one at 40 the turn is 60; std::remainder keeps
                    // the result within -180 to 180, so 350 becomes -10.
                    const float from = v.Arc(w.from, w.to).first;
                    turns.push_back(std::remainder(first->from - from, 360.0f));
                }
        for (float turn : turns) {
            v.turn = turn;
            if (!SameLayout(a, b, v)) continue;
            std::string how = mirror ? "mirror" : "offsets";
            // A turn within the angle tolerance is treated as a small offset and not mentioned.
            if (std::fabs(turn) > kNearDegrees)
                how += ", maze turned " + std::to_string(static_cast<int>(std::lround(turn))) + " degrees";
            return how;
        }
    }
    return "";
}

/*
 * After each physics step, compares a level's own numbers with the balls and walls it can see, and
 * counts every disagreement. PhysicsSolve finds the level in play, has StartLevel reset the
 * per-level state when that level is new, and hands the level's balls to the count, wall and end
 * checks in turn. The count and wall checks share one Track per ball, which carries what the step
 * before saw. Report's per-level counts also tell CheckCounts which rules to stay quiet about.
 */
#include "app/play_checks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/pool/pool.h"
#include "game/balls/ball.h"
#include "game/balls/bucket.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/level/level_template.h"

namespace app {
namespace {
using engine::Vec2;
using engine::Vec3;

// Segments cross when each has its ends on opposite sides of the other's line, told by the signs
// of four cross products. Path (0,-1) to (0,1) against edge (-1,0) to (1,0) gives -2, 2, 2 and -2:
// a crossing. A path end exactly on the edge's line gives none.
bool Cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto side = [](Vec2 o, Vec2 p, Vec2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0;
}

// Rounds down, not towards zero, so with cells of 0.5 a value of -0.2 falls in cell -1 and does
// not share cell 0 with 0.2.
int CellOf(float v, float cell) { return static_cast<int>(std::floor(v / cell)); }

// Maze-local units a centre may move in one step; more is a jump (pool reuse, a teleport).
constexpr float kJump = 1.0f;
// A centre this far inside the fill volume's edges (beyond its radius) is inside it for Box2D.
constexpr float kDeepMargin = 0.02f;
} // namespace

void WallGrid::Build(const std::vector<std::vector<Vec2>>& outlines) {
    edges_.clear();
    cells_.clear();
    for (const auto& o : outlines)
        for (size_t i = 0; i < o.size(); ++i) {
            Vec2 a = o[i], b = o[(i + 1) % o.size()];
            int id = static_cast<int>(edges_.size());
            edges_.push_back({a, b});
            // An edge is listed in every cell of its bounding box: one from (0.2,0.1) to (1.1,0.1)
            // goes into cells 0, 1 and 2 of row 0.
            for (int cx = CellOf(std::min(a.x, b.x), kCell); cx <= CellOf(std::max(a.x, b.x), kCell); ++cx)
                for (int cy = CellOf(std::min(a.y, b.y), kCell); cy <= CellOf(std::max(a.y, b.y), kCell); ++cy)
                    cells_[Key(cx, cy)].push_back(id);
        }
}

// Looks through the cells of the path's own bounding box. A crossing point lies in both boxes, so
// its cell lists the edge; testing an edge again from another cell cannot change the answer.
bool WallGrid::Crosses(Vec2 from, Vec2 to) const {
    for (int cx = CellOf(std::min(from.x, to.x), kCell); cx <= CellOf(std::max(from.x, to.x), kCell); ++cx)
        for (int cy = CellOf(std::min(from.y, to.y), kCell); cy <= CellOf(std::max(from.y, to.y), kCell); ++cy) {
            auto it = cells_.find(Key(cx, cy));
            if (it == cells_.end()) continue;
            for (int id : it->second) {
                const auto& edge = edges_[static_cast<size_t>(id)];
                if (Cross(from, to, edge.first, edge.second)) return true;
            }
        }
    return false;
}

bool PathCrossesWall(const std::vector<std::vector<Vec2>>& outlines, Vec2 from, Vec2 to) {
    WallGrid grid;
    grid.Build(outlines);
    return grid.Crosses(from, to);
}

PlayChecks* PlayChecks::Install(engine::World& world, std::FILE* out) {
    if (PlayChecks* c = world.GetSystem<PlayChecks>()) return c;
    return world.AddSystem<PlayChecks>(out);
}

PlayChecks* PlayChecks::Of(engine::World& world) { return world.GetSystem<PlayChecks>(); }

int PlayChecks::LevelCount(const std::string& rule) const {
    auto it = levelCounts_.find(rule);
    return it == levelCounts_.end() ? 0 : it->second;
}

int PlayChecks::LevelTotal() const {
    int n = 0;
    for (const auto& [rule, count] : levelCounts_) n += count;
    return n;
}

void PlayChecks::Report(const char* rule, const std::string& detail) {
    ++total_;
    ++levelCounts_[rule];
    if (!out_) return;
    std::fprintf(out_, "violation: level=%d template=%s rule=%s detail=%s\n", levelNumber_,
                 templateName_.empty() ? "-" : templateName_.c_str(), rule, detail.c_str());
    std::fflush(out_);
}

void PlayChecks::StartLevel(Level* level) {
    level_ = level;
    // A later level could be allocated at the same address; the expired weak pointer tells it from
    // this one.
    levelLife_ = level->GetNode()->Life();
    layout_ = level->GetNode()->GetComponent<LevelLayout>();
    GameManager* gm = GameManager::instance(level->GetWorld());
    levelNumber_ = gm ? gm->CurrentLevel : 0;
    const LevelTemplate* t = layout_ ? layout_->source : nullptr;
    templateName_ = t ? t->name : level->GetNode()->Name();
    levelCounts_.clear();
    tracks_.clear();
    playStart_ = -1;
    ended_ = false;
    endBound_ = t ? t->endWithin : LevelTemplate{}.endWithin;
    std::vector<std::vector<Vec2>> outlines;
    mazeReach_ = 0;
    if (t)
        for (const WallShape& w : t->maze.walls) {
            outlines.push_back(WallOutline(w));
            for (Vec2 p : outlines.back()) mazeReach_ = std::max(mazeReach_, glm::length(p));
        }
    walls_.Build(outlines);
}

void PlayChecks::PhysicsSolve(engine::World& world, float) {
    LevelManager* lm = LevelManager::instance(world);
    GameManager* gm = GameManager::instance(world);
    Level* level = lm ? lm->CurrentLevel : nullptr;
    // The checks below use the level and the manager without testing them again, and a level about
    // to be destroyed is left alone.
    if (!level || !gm || !gm->BallsPool || level->GetNode()->DestroyPending()) return;
    if (level != level_ || levelLife_.expired()) StartLevel(level);

    std::vector<Ball*> balls;
    // The pool may also have balls out for another level; only this level's go into its sums.
    for (engine::Node* n : gm->BallsPool->Taken())
        if (Ball* b = n->GetComponent<Ball>(); b && b->level == level) balls.push_back(b);
    CheckCounts(*level, balls);
    CheckWalls(balls);
    CheckEnd(world, *level);
}

void PlayChecks::CheckCounts(Level& level, const std::vector<Ball*>& balls) {
    // Every ball taken raised the total; a ball leaves it only when lost before it was counted
    // as filled. So what is neither in the filled total nor lost is exactly the uncounted balls
    // still in play (a ball shrinking at a divide gate is already off the total).
    int uncounted = 0, inside = 0;
    for (const Ball* b : balls) {
        if (!b->isDivide && !b->CountedAsFilled()) ++uncounted;
        if (b->inBucket) ++inside;
    }
    // With 20 in total and 12 filled, 8 uncounted balls must be in play. One report silences this
    // rule until the next level.
    if (!LevelCount(play_rules::kCounts)) {
        char buf[160];
        if (level.TotalCount < 0 || level.TotalFillCount < 0 || level.TotalFillCount > level.TotalCount ||
            level.TotalCount - level.TotalFillCount != uncounted) {
            std::snprintf(buf, sizeof buf, "total=%d filled=%d uncounted_in_play=%d", level.TotalCount,
                          level.TotalFillCount, uncounted);
            Report(play_rules::kCounts, buf);
        }
    }

    Bucket* bucket = level.Bucket ? level.Bucket->GetComponent<Bucket>() : nullptr;
    if (!bucket || LevelCount(play_rules::kFillCount)) return;
    char buf[160];
    if (bucket->CurrentFillCount != inside) {
        std::snprintf(buf, sizeof buf, "CurrentFillCount=%d balls_inside=%d", bucket->CurrentFillCount, inside);
        Report(play_rules::kFillCount, buf);
        return;
    }
    // The ball's own flag comes from the same events as the count; the geometry does not. A
    // centre deep inside the fill box for two steps in a row must have been seen entering it.
    engine::Node* fill = layout_ ? layout_->fillTrigger : nullptr;
    auto* box = fill ? fill->GetComponent<engine::BoxCollider>() : nullptr;
    if (!box) return;
    Vec2 half = box->Size() * 0.5f;
    for (const Ball* b : balls) {
        Track& t = tracks_[b];
        Vec3 local = fill->InverseTransformPoint(b->GetNode()->Position());
        // The whole ball and the margin must fit: with a half size of 1 and a scale of 0.3, r is
        // 0.17 and the centre must be within 0.83 of the middle.
        float r = b->GetNode()->LocalScale().x * 0.5f + kDeepMargin;
        bool deep = std::fabs(local.x) < half.x - r && std::fabs(local.y) < half.y - r;
        t.deepOutside = deep && !b->inBucket && !b->isDivide ? t.deepOutside + 1 : 0;
        if (t.deepOutside >= 2) {
            Vec3 p = b->GetNode()->Position();
            std::snprintf(buf, sizeof buf, "ball_at=(%.2f,%.2f)_inside_the_fill_volume_but_not_counted", p.x, p.y);
            Report(play_rules::kFillCount, buf);
            return;
        }
    }
}

void PlayChecks::CheckWalls(const std::vector<Ball*>& balls) {
    engine::Node* maze = layout_ ? layout_->maze : nullptr;
    if (!maze || walls_.Empty()) return;
    for (const Ball* b : balls) {
        Track& t = tracks_[b];
        // In the maze's own frame a turning maze does not look like a moving ball, and the edges
        // stay where StartLevel put them.
        Vec3 l = maze->InverseTransformPoint(b->GetNode()->Position());
        Vec2 p{l.x, l.y};
        // A changed serial means the pool handed the ball out anew, so the stored position belongs
        // to its earlier use.
        bool fresh = !t.seen || t.takeSerial != b->takeSerial;
        Vec2 from = t.mazePos;
        // Stored before the early exits below, so the next step measures from here even when this
        // one is skipped.
        t.mazePos = p;
        t.takeSerial = b->takeSerial;
        t.seen = true;
        if (fresh || glm::length(p - from) > kJump) continue;
        float reach = mazeReach_ + 0.5f;
        // The path is at most 1 long, so each of its points is within 0.5 of one end. With both
        // ends more than 0.5 beyond the farthest wall point, it cannot meet a wall.
        if (glm::length(p) > reach && glm::length(from) > reach) continue;
        if (walls_.Crosses(from, p)) {
            Vec3 w = b->GetNode()->Position();
            char buf[160];
            std::snprintf(buf, sizeof buf, "ball_through_a_wall_at=(%.2f,%.2f)", w.x, w.y);
            Report(play_rules::kWall, buf);
            t.seen = false;  // once per crossing, then follow it afresh
        }
    }
}

void PlayChecks::CheckEnd(engine::World& world, Level&) {
    GameManager* gm = GameManager::instance(world);
    if (ended_) return;
    if (gm->LevelCompleted || gm->FailedThisLevel()) {
        ended_ = true;
        return;
    }
    const double now = world.GetTime().time;
    if (!gm->GameStarted) return;
    // The clock starts at the first step that sees the game started, not when the level loads:
    // from 12 s with a bound of 60, the report comes after 72 s.
    if (playStart_ < 0) playStart_ = now;
    if (now - playStart_ > endBound_) {
        ended_ = true;
        char buf[96];
        std::snprintf(buf, sizeof buf, "not_ended_after_%.0fs", endBound_);
        Report(play_rules::kLevelEnd, buf);
    }
}

} // namespace app

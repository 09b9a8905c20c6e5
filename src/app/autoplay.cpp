// The autoplay bot. It touches the game only as a player would: pointer events into the finger
// system. It reads the level's state (balls left in the maze, the end of the level) to decide.
#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/ui/rect_transform.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/screens/screens.h"

namespace app {
namespace {
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

void Step(engine::World& w, const BotSettings& s) {
    if (s.frame) s.frame(w);
    else w.RunFrames(1);
}

void CollectBalls(Node* n, std::vector<Node*>& out) {
    if (!n->ActiveInTree()) return;
    if (n->Tag() == "Ball") {
        out.push_back(n);
        return;
    }
    for (Node* c : n->Children()) CollectBalls(c, out);
}

// What the bot knows of the level in play.
struct View {
    Level* level = nullptr;
    LevelLayout* layout = nullptr;
    Node* pivot = nullptr;
    float spaceRadius = 2;
};

View Look() {
    View v;
    LevelManager* lm = LevelManager::instance();
    v.level = lm ? lm->CurrentLevel : nullptr;
    if (!v.level) return v;
    v.layout = v.level->GetNode()->GetComponent<LevelLayout>();
    if (v.layout) {
        v.pivot = v.layout->maze;
        if (const LevelTemplate* t = v.layout->source) {
            v.spaceRadius = t->maze.spaceRadius;
        }
    }
    if (!v.pivot && v.level->Controller) v.pivot = v.level->Controller->Target;
    return v;
}

Vec2 ScreenOf(engine::World& w, const Vec3& p) {
    engine::Camera* cam = engine::Camera::Main(w);
    if (!cam) return engine::Camera::ScreenSize() * 0.5f;
    Vec3 s = cam->View().WorldToScreen(p);
    return {s.x, s.y};
}

bool Cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto side = [](Vec2 o, Vec2 p, Vec2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0;
}

} // namespace

bool PathCrossesWall(const std::vector<std::vector<Vec2>>& outlines, Vec2 from, Vec2 to) {
    for (const auto& o : outlines)
        for (size_t i = 0; i < o.size(); ++i)
            if (Cross(from, to, o[i], o[(i + 1) % o.size()])) return true;
    return false;
}

namespace {

// A ball's centre never enters a wall while the wall holds it: it stays a radius away. So a
// centre whose path from one frame to the next, both seen in the maze's own frame (the turn
// taken out), crosses a wall's outline went through that wall. Jumps (pool reuse, teleports)
// are not paths and are skipped.
class EscapeWatch {
public:
    explicit EscapeWatch(const View& v) : maze_(v.pivot) {
        if (v.layout && v.layout->source)
            for (const WallShape& w : v.layout->source->maze.walls) outlines_.push_back(WallOutline(w));
    }
    void See(const std::vector<Node*>& balls) {
        if (!maze_ || outlines_.empty()) return;
        std::map<const Node*, Vec2> now;
        for (Node* b : balls) {
            Vec3 l = maze_->InverseTransformPoint(b->Position());
            Vec2 p{l.x, l.y};
            now[b] = p;
            auto it = last_.find(b);
            if (it == last_.end() || glm::length(p - it->second) > kJump) continue;
            if (PathCrossesWall(outlines_, it->second, p) && escaped_.insert(b).second) {
                Vec3 w = b->Position();
                engine::Log::Warning("autoplay: a ball went through a maze wall at (", w.x, ", ", w.y, ")");
            }
        }
        last_.swap(now);
    }
    int Count() const { return static_cast<int>(escaped_.size()); }

private:
    static constexpr float kJump = 1.0f;  // maze-local units per frame; more is a teleport
    Node* maze_;
    std::vector<std::vector<Vec2>> outlines_;
    std::map<const Node*, Vec2> last_;
    std::set<const Node*> escaped_;
};

} // namespace

int StarsFor(int c, int p, int f) {
    int half = c + (p - c) / 2;
    return (f >= c ? 1 : 0) + (f >= half && f > c ? 1 : 0) + (f >= p ? 1 : 0);
}

bool WaitForLevelReady(engine::World& world, const BotSettings& s, int maxFrames) {
    for (int i = 0; i <= maxFrames; ++i) {
        GameManager* gm = GameManager::instance();
        LevelManager* lm = LevelManager::instance();
        if (gm && lm && lm->CurrentLevel && !gm->GameStarted && gm->mainScreen &&
            gm->mainScreen->GetNode()->ActiveInTree())
            return true;
        if (i < maxFrames) Step(world, s);
    }
    return false;
}

LevelRun PlayCurrentLevel(engine::World& world, const BotSettings& s) {
    LevelRun r;
    auto t0 = Clock::now();
    GameManager* gm = GameManager::instance();
    engine::Finger* finger = world.GetSystem<engine::Finger>();
    View v = Look();
    if (!gm || !finger || !v.level) {
        engine::Log::Error("autoplay: no game manager, finger or level to play");
        return r;
    }
    Level* level = v.level;
    r.level = gm->CurrentLevel;
    r.templateName = v.layout && v.layout->source ? v.layout->source->name : level->GetNode()->Name();
    r.boss = LevelManager::instance()->isBossLevel;
    r.complete = level->CompleteAmount;
    r.perfect = level->PerfectAmount;

    // The play tap, in the middle of the play area.
    Vec2 screen = engine::Camera::ScreenSize();
    Vec2 tap{screen.x * 0.5f, screen.y * 0.4f};
    finger->PointerDown(tap);
    Step(world, s);
    finger->PointerUp(tap);
    for (int i = 0; i < 6 && !gm->GameStarted; ++i) Step(world, s);
    if (!gm->GameStarted) {
        // Nothing on the main screen took the tap: start as its play area would.
        engine::Log::Warning("autoplay: the play tap did not start the level; starting it directly");
        if (gm->mainScreen) gm->mainScreen->StartPlayClick();
        else gm->StartPlay();
    }

    const double start = world.GetTime().time;
    const float dt = 1.0f / 60.0f;
    float phase = 0;  // finger angle about the pivot, degrees, clockwise from screen up
    float dir = 1;
    float pressAt = 180;  // where on the circle a press starts
    double legLeft = s.forwardSeconds;
    // A player who sees nothing leave the maze for a while tries the other way round: some
    // mazes (spirals) only let balls out when turned one way.
    float sense = 1;
    int lastInMaze = -1;
    double lastChange = start;
    bool down = false;
    EscapeWatch escapes(v);
    std::vector<Node*> balls;
    while (true) {
        if (gm->LevelCompleted) {
            r.result = "completed";
            break;
        }
        if (gm->FailedThisLevel()) {
            r.result = "failed";
            break;
        }
        if (world.GetTime().time - start > s.timeLimit) {
            r.result = "stuck";
            // Where the level hangs is what a designer needs to fix it.
            balls.clear();
            CollectBalls(level->GetNode(), balls);
            std::string where;
            for (size_t i = 0; i < balls.size() && i < 12; ++i) {
                Vec3 p = balls[i]->Position();
                char buf[48];
                std::snprintf(buf, sizeof buf, " (%.2f, %.2f)", p.x, p.y);
                where += buf;
            }
            engine::Log::Warning("autoplay: ", r.templateName, " stuck with ", balls.size(), " balls left at", where);
            break;
        }
        if (LevelManager::instance()->CurrentLevel != level) {
            engine::Log::Error("autoplay: the level was replaced while in play");
            break;
        }
        balls.clear();
        CollectBalls(level->GetNode(), balls);
        if (s.watchEscapes) escapes.See(balls);
        int inMaze = 0;
        if (v.pivot) {
            Vec3 pv = v.pivot->Position();
            for (Node* b : balls) {
                Vec3 p = b->Position();
                if (glm::length(Vec2(p.x - pv.x, p.y - pv.y)) < v.spaceRadius + 0.25f) ++inMaze;
            }
        }
        bool wantDrag = v.pivot && inMaze > 0;
        const double now = world.GetTime().time;
        if (inMaze != lastInMaze) {
            lastInMaze = inMaze;
            lastChange = now;
        } else if (wantDrag && now - lastChange > s.stallSeconds) {
            sense = -sense;
            lastChange = now;
        }
        if (wantDrag) {
            Vec2 c = ScreenOf(world, v.pivot->Position());
            // Far enough out to turn the maze fully, but on the screen.
            float px4 = glm::length(ScreenOf(world, v.pivot->Position() + Vec3(4, 0, 0)) - c);
            float radius = std::max(40.0f, std::min({px4, screen.x * 0.45f, screen.y * 0.45f}));
            legLeft -= dt;
            if (legLeft <= 0) {
                dir = -dir;
                legLeft = dir > 0 ? s.forwardSeconds : s.backSeconds;
            }
            if (down && finger->CapturedByUi()) {
                // The press landed on a control: lift and press again elsewhere on the circle.
                finger->PointerUp(finger->ScreenPosition());
                down = false;
                pressAt += 75;
            } else {
                if (!down) phase = pressAt;  // presses start below the pivot, clear of the top bar
                else phase += sense * dir * s.sweepSpeed * dt;
                float a = phase * engine::kDeg2Rad;
                Vec2 at = c + radius * Vec2(std::sin(a), std::cos(a));
                if (!down) finger->PointerDown(at);
                else finger->PointerMove(at);
                down = true;
            }
        } else if (down) {
            finger->PointerUp(finger->ScreenPosition());
            down = false;
        }
        Step(world, s);
    }
    if (down) {
        finger->PointerUp(finger->ScreenPosition());
        Step(world, s);
    }
    r.balls = level->TotalCount;
    r.filled = level->TotalFillCount;
    r.stars = r.result == "completed" ? std::max(StarsFor(r.complete, r.perfect, r.filled), level->FilledStarCount) : 0;
    r.simSeconds = world.GetTime().time - start;
    r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.wallEscapes = escapes.Count();
    return r;
}

bool TapWhenShown(engine::World& world, const BotSettings& s, engine::Node* button, int maxFrames) {
    engine::Finger* finger = world.GetSystem<engine::Finger>();
    // Screens lock their buttons during their entrances: tap only after the button has stood
    // still at full size for a third of a second, as a person would.
    int steady = 0;
    for (int i = 0; i < maxFrames && button && finger; ++i) {
        float scale = button->LocalScale().x;
        steady = button->ActiveInTree() && scale > 0.99f && scale < 1.01f ? steady + 1 : 0;
        if (steady >= 20) {
            Vec2 at = button->GetComponent<engine::RectTransform>()->ScreenRect().Center();
            finger->PointerDown(at);
            Step(world, s);
            finger->PointerUp(at);
            Step(world, s);
            return true;
        }
        Step(world, s);
    }
    return false;
}

void GoOnAfter(engine::World& world, const BotSettings& s, const LevelRun& r) {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    const int level = gm->CurrentLevel;
    if (r.result == "completed" && gm->completeLevelScreen) {
        if (TapWhenShown(world, s, gm->completeLevelScreen->NextLevelBtn)) {
            // The gem flight and count-up, then the next level is built.
            for (int i = 0; i < 240 && gm->CurrentLevel == level; ++i) Step(world, s);
            if (gm->CurrentLevel != level) return;
            engine::Log::Warning("autoplay: the next-level button did not move on; going on directly");
        } else {
            engine::Log::Warning("autoplay: the complete screen showed no next-level button; going on directly");
        }
    }
    gm->NextLevel();
}

std::string FormatLevelLine(const LevelRun& r) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "level=%d template=%s boss=%d balls=%d filled=%d complete=%d perfect=%d stars=%d result=%s "
                  "sim_s=%.2f wall_ms=%.1f",
                  r.level, r.templateName.empty() ? "-" : r.templateName.c_str(), r.boss ? 1 : 0, r.balls, r.filled,
                  r.complete, r.perfect, r.stars, r.result.c_str(), r.simSeconds, r.wallMs);
    return buf;
}

int RunAutoplay(engine::World& world, const Options& o, std::FILE* out, BotSettings s) {
    auto t0 = Clock::now();
    int completed = 0, failed = 0, stuck = 0, played = 0;
    double sim = 0;
    for (int i = 0; i < o.levels; ++i) {
        if (!WaitForLevelReady(world, s)) {
            engine::Log::Error("autoplay: no playable level on the main screen");
            std::fprintf(out, "autoplay: no playable level (stage %s)\n", world.CurrentStage().c_str());
            break;
        }
        LevelRun r = PlayCurrentLevel(world, s);
        std::fprintf(out, "%s\n", FormatLevelLine(r).c_str());
        std::fflush(out);
        ++played;
        sim += r.simSeconds;
        if (r.result == "completed") ++completed;
        else if (r.result == "failed") ++failed;
        else ++stuck;
        // On to the next level whatever the result, so N levels are N level numbers.
        GoOnAfter(world, s, r);
    }
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fprintf(out, "autoplay: levels=%d completed=%d failed=%d stuck=%d sim_s=%.2f wall_s=%.2f\n", played, completed,
                 failed, stuck, sim, wall);
    std::fflush(out);
    return played == 0 && o.levels > 0 ? 1 : 0;
}

} // namespace app

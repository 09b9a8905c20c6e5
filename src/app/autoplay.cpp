// The autoplay bot. It touches the game only as a player would: pointer events into the finger
// system. It reads the level's state (balls left in the maze, the end of the level) to decide.
#include "app/autoplay.h"

#include "app/interrupt.h"
#include "app/level_watch.h"
#include "app/play_checks.h"
#include "app/replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/pool/pool.h"
#include "engine/render/render_components.h"
#include "engine/ui/rect_transform.h"
#include "game/balls/ball.h"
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
    // Middle of the gap in the outermost ring, maze-local degrees; unset for other mazes.
    std::optional<float> exitAngle;
};

std::optional<float> ExitAngle(const MazeTemplate& maze) {
    const WallShape* outer = nullptr;
    for (const WallShape& w : maze.walls)
        if (w.kind == WallShape::Kind::Arc && w.to - w.from < 359.0f && (!outer || w.radius > outer->radius)) outer = &w;
    if (!outer) return std::nullopt;
    return std::fmod((outer->to + outer->from + 360.0f) * 0.5f, 360.0f);
}

float WrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    return (a < 0 ? a + 360.0f : a) - 180.0f;
}

View Look(engine::World& world) {
    View v;
    LevelManager* lm = LevelManager::instance(world);
    v.level = lm ? lm->CurrentLevel : nullptr;
    if (!v.level) return v;
    v.layout = v.level->GetNode()->GetComponent<LevelLayout>();
    if (v.layout) {
        v.pivot = v.layout->maze;
        if (const LevelTemplate* t = v.layout->source) {
            v.spaceRadius = t->maze.spaceRadius;
            v.exitAngle = ExitAngle(t->maze);
        }
    }
    if (!v.pivot && v.level->Controller) v.pivot = v.level->Controller->Target;
    return v;
}

Vec2 ScreenOf(engine::World& w, const Vec3& p) {
    engine::Camera* cam = engine::Camera::Main(w);
    if (!cam) return engine::Camera::ScreenSize(w) * 0.5f;
    Vec3 s = cam->View().WorldToScreen(p);
    return {s.x, s.y};
}

} // namespace

const char* BotStyleName(BotStyle s) {
    switch (s) {
        case BotStyle::Calm: return "calm";
        case BotStyle::Fast: return "fast";
        case BotStyle::Jitter: return "jitter";
        case BotStyle::Mixed: return "mixed";
    }
    return "calm";
}

std::optional<BotStyle> ParseBotStyle(const std::string& name) {
    for (BotStyle s : {BotStyle::Calm, BotStyle::Fast, BotStyle::Jitter, BotStyle::Mixed})
        if (name == BotStyleName(s)) return s;
    return std::nullopt;
}

namespace {
// The finger's sweep of one leg of rocking: how fast, how long each way, and how long it then
// holds still before turning back.
struct Legs {
    float speed;              // degrees per second, negative: anticlockwise first
    double forward, back;     // seconds
    double hold = 0;          // seconds
};

Legs CalmLegs(const BotSettings& s) { return {s.sweepSpeed, s.forwardSeconds, s.backSeconds}; }

Legs LegsOf(const BotSettings& s, engine::Random& rnd) {
    const float sign = s.sweepSpeed < 0 ? -1.0f : 1.0f;
    switch (s.style) {
        case BotStyle::Fast:
            // Flicks at full finger speed, each followed by a pause that lets the balls drop.
            return {sign * 720.0f, rnd.Range(0.2f, 0.6f), rnd.Range(0.1f, 0.35f), rnd.Range(0.3f, 0.9f)};
        case BotStyle::Jitter:
            return {sign * rnd.Range(150.0f, 400.0f), rnd.Range(0.15f, 0.7f), rnd.Range(0.1f, 0.5f)};
        default: return CalmLegs(s);
    }
}

} // namespace

int StarsFor(int c, int p, int f) {
    int half = c + (p - c) / 2;
    return (f >= c ? 1 : 0) + (f >= half && f > c ? 1 : 0) + (f >= p ? 1 : 0);
}

namespace scripts {

Script<bool> WaitForLevelReady(engine::World& world, int maxFrames) {
    for (int i = 0; i <= maxFrames; ++i) {
        GameManager* gm = GameManager::instance(world);
        LevelManager* lm = LevelManager::instance(world);
        if (gm && lm && lm->CurrentLevel && !gm->GameStarted && gm->mainScreen &&
            gm->mainScreen->GetNode()->ActiveInTree())
            co_return true;
        if (i < maxFrames) co_await NextFrame();
    }
    co_return false;
}

// How much longer than the first the next stall waits: each further one turns longer one way
// (1, 1, 2, 4, then 6 times), since a labyrinth may need several full turns.
int StallFactor(int stalls) { return stalls < 2 ? 1 : std::min(6, 1 << (stalls - 1)); }

// Seconds spent turning the opening down and holding it; the finger's sense against the maze's.
constexpr double kAimSeconds = 12;
constexpr double kTiltSeconds = 1.5;
constexpr float kAimSign = -1;
constexpr float kSteadySpeed = 40;  // finger degrees per second of the slow steady turn

Script<LevelRun> PlayCurrentLevel(engine::World& world, const BotSettings& s) {
    LevelRun r;
    auto t0 = Clock::now();
    GameManager* gm = GameManager::instance(world);
    engine::Finger* finger = world.GetSystem<engine::Finger>();
    View v = Look(world);
    if (!gm || !finger || !v.level) {
        engine::Log::Error("autoplay: no game manager, finger or level to play");
        co_return r;
    }
    Level* level = v.level;
    r.level = gm->CurrentLevel;
    r.templateName = v.layout && v.layout->source ? v.layout->source->name : level->GetNode()->Name();
    r.boss = LevelManager::instance(world)->isBossLevel;
    r.complete = level->CompleteAmount;
    r.perfect = level->PerfectAmount;
    r.bot = BotStyleName(s.style);
    // The watch writes the level's result, as it does for a replay of this run.
    LevelWatch* watch = LevelWatch::Install(world);
    const int closedBefore = watch->Closed();
    GameCall(world, "player", r.bot);

    // The play tap, in the middle of the play area.
    Vec2 screen = engine::Camera::ScreenSize(world);
    Vec2 tap{screen.x * 0.5f, screen.y * 0.4f};
    finger->PointerDown(tap);
    co_await NextFrame();
    finger->PointerUp(tap);
    for (int i = 0; i < 6 && !gm->GameStarted; ++i) co_await NextFrame();
    if (!gm->GameStarted) {
        // Nothing on the main screen took the tap: start as its play area would.
        engine::Log::Warning("autoplay: the play tap did not start the level; starting it directly");
        GameCall(world, "start_play");
    }

    const double start = world.GetTime().time;
    const float dt = 1.0f / 60.0f;
    float phase = 0;  // finger angle about the pivot, degrees, clockwise from screen up
    float dir = 1;
    float pressAt = 180;  // where on the circle a press starts
    engine::Random rnd(s.seed ^ (0x9e3779b9u * static_cast<uint32_t>(gm->CurrentLevel)));
    Legs legs = LegsOf(s, rnd);
    double legLeft = legs.forward, holdLeft = 0;
    // What the bot tries when nothing has left the maze for a while, in turn: the ring's opening
    // turned to the bottom and held there (tipping the last balls out), then one slow steady turn
    // (a labyrinth's balls find each next opening at the low point); between them, its own legs.
    enum class Tactic { Legs, AimExit, SteadyTurn } tactic = Tactic::Legs;
    double tacticLeft = 0;
    // A player who sees nothing leave the maze for a while tries the other way round: some
    // mazes (spirals) only let balls out when turned one way. One whose own way of playing has
    // stalled twice settles down to slow rocking until a ball comes out.
    float sense = 1;
    int lastInMaze = -1, stalls = 0;
    double lastChange = start;
    bool down = false;
    bool circleSet = false;
    Vec2 circleCentre{0, 0};
    float circleRadius = 0;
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
            // The balls still out of the bucket first: one of them is what holds the level.
            std::stable_partition(balls.begin(), balls.end(), [](Node* n) {
                const Ball* b = n->GetComponent<Ball>();
                return !b || !b->inBucket;
            });
            std::string where;
            for (size_t i = 0; i < balls.size() && i < 12; ++i) {
                Vec3 p = balls[i]->Position();
                char buf[48];
                std::snprintf(buf, sizeof buf, " (%.2f, %.2f)", p.x, p.y);
                where += buf;
            }
            engine::Log::Warning("autoplay: ", r.templateName, " stuck with ", balls.size(), " balls left at", where);
            GameCall(world, "give_up");
            break;
        }
        if (LevelManager::instance(world)->CurrentLevel != level) {
            engine::Log::Error("autoplay: the level was replaced while in play");
            break;
        }
        balls.clear();
        CollectBalls(level->GetNode(), balls);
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
            if (stalls >= 2 && s.style != BotStyle::Calm) legs = LegsOf(s, rnd);
            stalls = 0;
        } else if (wantDrag && now - lastChange > s.stallSeconds * StallFactor(stalls)) {
            sense = -sense;
            lastChange = now;
            if (++stalls == 2 && s.style != BotStyle::Calm) legs = CalmLegs(s);
            if (stalls % 2 == 1 && v.exitAngle) {
                tactic = Tactic::AimExit;
                tacticLeft = kAimSeconds;
            } else if (stalls % 2 == 0) {
                tactic = Tactic::SteadyTurn;
                tacticLeft = s.stallSeconds;
            }
        }
        const bool ownStyle = stalls < 2;
        if (wantDrag) {
            // Round where the maze stood when play began: the boss camera follows the falling
            // balls down, and the maze turns about that same screen point (the controller's).
            // A watched bot's window may be resized or its phone turned: the circle goes where
            // the controller now takes the pivot, at the new screen's scale.
            const Vec2 screenNow = engine::Camera::ScreenSize(world);
            if (circleSet && screenNow != screen) {
                screen = screenNow;
                circleSet = false;
            }
            if (!circleSet) {
                RotateController* rc = v.level->Controller;
                const bool resized = circleRadius > 0;
                circleCentre = ScreenOf(world, v.pivot->Position());
                // Far enough out to turn the maze fully, but on the screen.
                float px4 = glm::length(ScreenOf(world, v.pivot->Position() + Vec3(4, 0, 0)) - circleCentre);
                circleRadius = std::max(40.0f, std::min({px4, screen.x * 0.45f, screen.y * 0.45f}));
                if (resized && rc) circleCentre = rc->PivotOnScreen();
                circleSet = true;
            }
            const Vec2 c = circleCentre;
            const float radius = circleRadius;
            bool holding = holdLeft > 0;
            float tacticTurn = 0;  // finger degrees this frame under a stall tactic
            if (tactic != Tactic::Legs && (tacticLeft -= dt) <= 0) tactic = Tactic::Legs;
            if (tactic == Tactic::SteadyTurn) {
                tacticTurn = sense * kSteadySpeed * dt;
            } else if (tactic == Tactic::AimExit) {
                Vec3 pv = v.pivot->Position();
                float a = *v.exitAngle * engine::kDeg2Rad;
                Vec3 out = v.pivot->TransformPoint({std::cos(a), std::sin(a), 0}) - pv;
                // Opening down, then tilted by turns either side of it: in a zigzag labyrinth each
                // baffle's free end is reached by rolling along it one way, the next one the other.
                static constexpr float kTilts[] = {0, 40, 0, -40};
                const int step = static_cast<int>((kAimSeconds - tacticLeft) / kTiltSeconds);
                const float want = -90.0f + kTilts[step % 4];
                float error = WrapDegrees(want - std::atan2(out.y, out.x) / engine::kDeg2Rad);
                tacticTurn = kAimSign * std::clamp(error * 3.0f, -240.0f, 240.0f) * dt;
            } else if (holding) {
                holdLeft -= dt;
            } else if ((legLeft -= dt) <= 0) {
                dir = -dir;
                if (ownStyle && s.style != BotStyle::Calm) legs = LegsOf(s, rnd);
                legLeft = dir > 0 ? legs.forward : legs.back;
                holdLeft = legs.hold;
            }
            if (down && finger->CapturedByUi()) {
                // The press landed on a control: lift and press again elsewhere on the circle.
                finger->PointerUp(finger->ScreenPosition());
                down = false;
                pressAt += 75;
            } else {
                if (!down) phase = pressAt;  // presses start below the pivot, clear of the top bar
                else if (tactic != Tactic::Legs) phase += tacticTurn;
                else if (!holding) phase += sense * dir * legs.speed * dt;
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
        co_await NextFrame();
    }
    if (down) {
        finger->PointerUp(finger->ScreenPosition());
        co_await NextFrame();
    }
    if (watch->InPlay()) GameCall(world, "give_up");  // replaced while in play
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (watch->Closed() > closedBefore) r = watch->Last();
    r.wallMs = wallMs;
    co_return r;
}

Script<bool> TapWhenShown(engine::World& world, engine::Node* button, int maxFrames) {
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
            co_await NextFrame();
            finger->PointerUp(at);
            co_await NextFrame();
            co_return true;
        }
        co_await NextFrame();
    }
    co_return false;
}

namespace {
// A hasty player: taps the button every few frames from the moment it shows, while it still
// zooms in and its screen holds it locked. True once the level number moved on.
Script<bool> TapWhileComingIn(engine::World& world, engine::Node* button, int level) {
    engine::Finger* finger = world.GetSystem<engine::Finger>();
    GameManager* gm = GameManager::instance(world);
    for (int i = 0; i < 900 && button && finger && gm->CurrentLevel == level; ++i) {
        if (i % 7 == 0 && button->ActiveInTree()) {
            Vec2 at = button->GetComponent<engine::RectTransform>()->ScreenRect().Center();
            finger->PointerDown(at);
            co_await NextFrame();
            finger->PointerUp(at);
        }
        co_await NextFrame();
    }
    co_return gm->CurrentLevel != level;
}
} // namespace

Script<void> GoOnAfter(engine::World& world, const BotSettings& s, const LevelRun& r) {
    GameManager* gm = GameManager::instance(world);
    if (!gm) co_return;
    const int level = gm->CurrentLevel;
    if (r.result == "completed" && gm->completeLevelScreen) {
        engine::Node* next = gm->completeLevelScreen->NextLevelBtn;
        if (s.style == BotStyle::Jitter) {
            if (co_await TapWhileComingIn(world, next, level)) co_return;
            engine::Log::Warning("autoplay: tapping the next-level button did not move on; going on directly");
        } else if (co_await scripts::TapWhenShown(world, next, 600)) {
            // The gem flight and count-up, then the next level is built.
            for (int i = 0; i < 240 && gm->CurrentLevel == level; ++i) co_await NextFrame();
            if (gm->CurrentLevel != level) co_return;
            engine::Log::Warning("autoplay: the next-level button did not move on; going on directly");
        } else {
            engine::Log::Warning("autoplay: the complete screen showed no next-level button; going on directly");
        }
    }
    GameCall(world, "next_level");
}

} // namespace scripts

std::string FormatLevelLine(const LevelRun& r) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "level=%d template=%s boss=%d balls=%d filled=%d complete=%d perfect=%d stars=%d result=%s "
                  "bot=%s sim_s=%.2f wall_ms=%.1f",
                  r.level, r.templateName.empty() ? "-" : r.templateName.c_str(), r.boss ? 1 : 0, r.balls, r.filled,
                  r.complete, r.perfect, r.stars, r.result.c_str(), r.bot.c_str(), r.simSeconds, r.wallMs);
    return buf;
}

// Folds the exact positions of the balls in play into `h`: two runs that agree here agree to the
// last bit of the physics.
void HashBallPositions(engine::World& world, uint64_t& h) {
    GameManager* gm = GameManager::instance(world);
    if (!gm || !gm->BallsPool) return;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3ull;
    };
    for (engine::Node* n : gm->BallsPool->Taken()) {
        Vec3 p = n->Position();
        mix(&p.x, sizeof p.x);
        mix(&p.y, sizeof p.y);
    }
}

BotStyle StyleForLevel(BotStyle chosen, uint32_t seed, int level) {
    if (chosen != BotStyle::Mixed) return chosen;
    engine::Random rnd(seed * 2654435761u + static_cast<uint32_t>(level) * 40503u + 17u);
    static constexpr BotStyle kStyles[] = {BotStyle::Calm, BotStyle::Fast, BotStyle::Jitter};
    return kStyles[rnd.Range(0, 3)];
}

namespace scripts {

Script<int> RunAutoplay(engine::World& world, Options o, std::FILE* out, BotSettings s) {
    auto t0 = Clock::now();
    PlayChecks* checks = PlayChecks::Install(world, out);
    const int violationsBefore = checks->Total();
    const BotStyle chosen = s.style;
    s.seed = o.seed;
    int completed = 0, failed = 0, stuck = 0, played = 0;
    std::map<std::string, std::pair<int, int>> byStyle;  // completed, played
    double sim = 0;
    uint64_t positions = 0xcbf29ce484222325ull;  // FNV-1a over the balls' positions at each level's end
    auto summary = [&] {
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const int violations = checks->Total() - violationsBefore;
        std::string styles;
        for (const auto& [name, st] : byStyle) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " %s=%d/%d", name.c_str(), st.first, st.second);
            styles += buf;
        }
        std::fprintf(out,
                     "autoplay: levels=%d completed=%d failed=%d stuck=%d violations=%d positions=%016llx sim_s=%.2f "
                     "wall_s=%.2f completed_by_bot:%s\n",
                     played, completed, failed, stuck, violations, static_cast<unsigned long long>(positions), sim, wall,
                     styles.c_str());
        std::fflush(out);
        return violations;
    };
    // Stopped by a signal: the levels played so far, and the one in progress named as cut short.
    world.Context().Get<InterruptSummary>().print = [&] {
        std::fprintf(out, "autoplay: interrupted=1 (signal %d) during level %d of %d\n", InterruptSignal(), played + 1,
                     o.levels);
        summary();
    };
    for (int i = 0; i < o.levels; ++i) {
        if (!co_await scripts::WaitForLevelReady(world, 1200)) {
            engine::Log::Error("autoplay: no playable level on the main screen");
            std::fprintf(out, "autoplay: no playable level (stage %s)\n", world.CurrentStage().c_str());
            break;
        }
        GameManager* gm = GameManager::instance(world);
        s.style = StyleForLevel(chosen, o.seed, gm ? gm->CurrentLevel : i + 1);
        LevelRun r = co_await scripts::PlayCurrentLevel(world, s);
        std::fprintf(out, "%s\n", FormatLevelLine(r).c_str());
        std::fflush(out);
        ++played;
        sim += r.simSeconds;
        auto& st = byStyle[r.bot];
        st.second++;
        if (r.result == "completed") ++completed, st.first++;
        else if (r.result == "failed") ++failed;
        else ++stuck;
        HashBallPositions(world, positions);
        // On to the next level whatever the result, so N levels are N level numbers.
        co_await scripts::GoOnAfter(world, s, r);
    }
    world.Context().Get<InterruptSummary>().print = nullptr;
    const int violations = summary();
    co_return (played == 0 && o.levels > 0) || violations > 0 ? 1 : 0;
}

} // namespace scripts

bool WaitForLevelReady(engine::World& world, const BotSettings& s, int maxFrames) {
    return RunScript(world, scripts::WaitForLevelReady(world, maxFrames), s.frame);
}

LevelRun PlayCurrentLevel(engine::World& world, const BotSettings& s) {
    return RunScript(world, scripts::PlayCurrentLevel(world, s), s.frame);
}

bool TapWhenShown(engine::World& world, const BotSettings& s, engine::Node* button, int maxFrames) {
    return RunScript(world, scripts::TapWhenShown(world, button, maxFrames), s.frame);
}

void GoOnAfter(engine::World& world, const BotSettings& s, const LevelRun& r) {
    RunScript(world, scripts::GoOnAfter(world, s, r), s.frame);
}

int RunAutoplay(engine::World& world, const Options& o, std::FILE* out, BotSettings s) {
    std::function<void(engine::World&)> frame = s.frame;
    return RunScript(world, scripts::RunAutoplay(world, o, out, std::move(s)), frame);
}

void RunFrameOf(engine::World& world, const std::function<void(engine::World&)>& frame) {
    if (frame) frame(world);
    else world.RunFrames(1);
}

} // namespace app

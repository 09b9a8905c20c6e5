// The game's counting and ending rules, checked after every physics step of a headless run:
// the bucket's fill count against the balls inside it, the level's counts against the balls in
// play, no ball centre through a maze wall, and every level ending within its template's bound.
// A broken rule prints one line "violation: level=N template=T rule=R detail=..." and is counted;
// a rule is reported once per level (walls: once per ball), so a stuck state does not flood.
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

class Level;
class LevelLayout;
class Ball;

namespace app {

// Rule names, as printed.
namespace play_rules {
inline constexpr const char* kFillCount = "fill-count";  // CurrentFillCount = balls inside the fill volume
inline constexpr const char* kCounts = "counts";         // total and filled agree with the balls in play
inline constexpr const char* kWall = "wall";             // a ball centre crossed a maze wall
inline constexpr const char* kLevelEnd = "level-end";    // the level did not end within its bound
} // namespace play_rules

// Maze walls as edges in a grid of the maze's own frame, so a short path meets only the few
// edges near it.
class WallGrid {
public:
    void Build(const std::vector<std::vector<engine::Vec2>>& outlines);
    bool Empty() const { return edges_.empty(); }
    // True when the straight path crosses an edge.
    bool Crosses(engine::Vec2 from, engine::Vec2 to) const;

private:
    static constexpr float kCell = 0.5f;
    long Key(int cx, int cy) const { return (static_cast<long>(cx) << 20) ^ static_cast<long>(cy & 0xfffff); }
    std::vector<std::pair<engine::Vec2, engine::Vec2>> edges_;
    std::unordered_map<long, std::vector<int>> cells_;
};

// True when the straight maze-local path crosses one of the wall outlines.
bool PathCrossesWall(const std::vector<std::vector<engine::Vec2>>& outlines, engine::Vec2 from, engine::Vec2 to);

class PlayChecks : public engine::System {
public:
    // Adds the checks to `world` after its physics (they must run after the solve). Lines go to `out`.
    static PlayChecks* Install(engine::World& world, std::FILE* out = stdout);
    // The checks of `world`, or null.
    static PlayChecks* Of(engine::World& world);

    explicit PlayChecks(std::FILE* out) : out_(out) {}
    void PhysicsSolve(engine::World& world, float dt) override;

    int Total() const { return total_; }
    // Violations of the level in play (or the last one played), by rule.
    int LevelCount(const std::string& rule) const;
    int LevelTotal() const;

private:
    struct Track {
        engine::Vec2 mazePos{0, 0};
        unsigned takeSerial = 0;
        bool seen = false;
        int deepOutside = 0;  // steps in a row with the centre deep in the fill volume, not counted in it
    };
    void StartLevel(Level* level);
    void Report(const char* rule, const std::string& detail);
    void CheckCounts(Level& level, const std::vector<Ball*>& balls);
    void CheckWalls(const std::vector<Ball*>& balls);
    void CheckEnd(engine::World& world, Level& level);

    std::FILE* out_;
    int total_ = 0;
    std::map<std::string, int> levelCounts_;
    std::weak_ptr<void> levelLife_;
    Level* level_ = nullptr;
    LevelLayout* layout_ = nullptr;
    int levelNumber_ = 0;
    std::string templateName_;
    double playStart_ = -1;
    double endBound_ = 0;
    bool ended_ = false;
    WallGrid walls_;
    float mazeReach_ = 0;  // farthest wall point from the pivot
    std::unordered_map<const Ball*, Track> tracks_;
};

} // namespace app

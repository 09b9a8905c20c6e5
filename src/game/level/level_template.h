// A level template as read from assets/levels/*.json: plain data, no scene objects. The builder
// (level_builder.h) turns one into a node tree; the loader (level_loader.h) fills and checks it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/balls/level_base.h"

// One wall of the maze, in maze-local coordinates (the pivot is the origin).
struct WallShape {
    enum class Kind { Polygon, Arc, Segment };
    Kind kind = Kind::Polygon;
    std::vector<engine::Vec2> points;  // Polygon: a simple polygon, either winding
    engine::Vec2 center{0, 0};         // Arc: centre of the ring piece
    float radius = 1;                  // Arc: middle radius of the band
    float from = 0, to = 90;           // Arc: degrees counter-clockwise from +x, from < to
    engine::Vec2 a{0, 0}, b{1, 0};     // Segment: end points of its middle line
    float thickness = 0.2f;            // Arc and Segment
};

// Outline of a wall as one simple polygon (arcs and segments expanded).
std::vector<engine::Vec2> WallOutline(const WallShape& w);
// The same area as convex pieces of 3 to 8 points each, for polygon colliders. Empty for a
// concave polygon wall: that one collides through its outline as a closed edge chain.
std::vector<std::vector<engine::Vec2>> WallConvexPieces(const WallShape& w);
bool IsConvex(const std::vector<engine::Vec2>& polygon);

// A rectangle placed in the level (level-local), turned by `angle` degrees about its centre.
struct PlacedBox {
    engine::Vec2 position{0, 0};
    engine::Vec2 size{1, 0.2f};
    float angle = 0;
};

struct ControllerSettings {
    int Space = 0;                   // 0 world, 1 the maze node's own
    engine::Vec3 Axis{0, 0, -1};  // with the camera on -z: the maze follows a clockwise drag clockwise
    bool ScaleByTime = false;
};

struct MazeTemplate {
    engine::Vec2 pivot{0, 0};   // level-local; the maze node turns about it
    float depth = 0.6f;         // extrusion along z
    float spaceRadius = 2;      // maze-space volume: a circle about the pivot
    std::vector<WallShape> walls;
    ControllerSettings controller;
};

struct MultiplicatorTemplate {
    PlacedBox box;
    int Value = 1;              // one ball becomes Value + 1
    std::string label;          // shown text, "x2" by default for Value 1
    bool isMoveX = false;
    float MoveTime = 1;
    float moveRange = 1;        // slide distance to each side of its start
};

struct DivideGateTemplate {
    PlacedBox box;
    std::string label = "/2";
};

struct SubGateTemplate {
    PlacedBox box;
    int Value = 5;              // balls to swallow; label "-5"
};

struct ChainTemplate {
    PlacedBox box;              // the links that hold the stream
    int UnlockNumber = 10;
    float triggerHeight = 0.6f; // counting volume above the links
};

struct BucketTemplate {
    engine::Vec2 position{0, -5};  // centre of the bucket's floor
    engine::Vec2 size{2.4f, 1.2f}; // outer width and wall height
    float wall = 0.15f;
    float standHeight = 1.0f;      // stand below the floor
    float standWidth = 0.8f;
};

struct CounterTemplate {
    engine::Vec2 position{0, -6};
    float size = 0.5f;
};

inline constexpr int kWorstCaseFactor = 10;

struct LevelTemplate {
    std::string name;   // file stem, e.g. "start_01"
    std::string file;   // file name inside the levels folder
    int StartBallsAmount = 3;
    int CompleteAmount = 10;
    int PerfectAmount = 20;
    engine::Vec3 CamPosition{0, 0, -14};
    engine::Vec3 CamRotation{0, 0, 0};  // Euler degrees
    engine::Vec3 position{0, 0, 0};     // the copy's own placement under DynamicObjects
    engine::Vec3 rotation{0, 0, 0};
    MazeTemplate maze;
    std::vector<MultiplicatorTemplate> multiplicators;
    std::vector<DivideGateTemplate> divideGates;
    std::vector<SubGateTemplate> subGates;
    std::vector<ChainTemplate> chains;
    std::optional<PlacedBox> finishSpace;
    BucketTemplate bucket;
    CounterTemplate counter;
    std::optional<PlacedBox> outOfPlay;  // regular levels: balls leaving it are dropped
    // Seconds of play within which the level must have ended under the bot's play; headless runs
    // report a level still going after this as a broken rule.
    float endWithin = 180;
    // Difficulty 1 (gentle) to 5 (hard), 0 when not graded. Play ignores it: it is the designer's
    // measure for ordering the lists, so early periods hold the gentle templates.
    int grade = 0;
    // The maze family the template belongs to (rings, spirals, peg boards ...), empty when not
    // given: the checker reports the set per family and compares templates within one.
    std::string family;

    // Holds a piece that a list named ...WithoutObstacles may not have (gates, chains).
    bool HasObstacles() const;
};

// The level rule book: the layout and play rules a template must keep so every level can be
// played and always ends, and the rules of a whole set (families, shapes, bars). The loader checks
// single fields; these rules look at how the pieces stand to each other. `--check-levels` applies
// them to whatever folder it reads, and the shipped-set tests call the same code.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/level/level_template.h"

class LevelLibrary;

namespace level_rules {
// Rule names, as printed.
inline constexpr const char* kChainFeed = "chain-feed";      // a chain lies under a still bar whose copies open it
inline constexpr const char* kBucketWall = "bucket-wall";    // no copy falls onto a bucket wall's flat top
inline constexpr const char* kSpacing = "spacing";           // bars and gates stand two balls apart
inline constexpr const char* kMazeSpace = "maze-space";      // no piece reaches into the maze-space circle
inline constexpr const char* kTargets = "targets";           // with a bar, completing needs copies
inline constexpr const char* kDropPoint = "drop-point";      // the start positions are clear of every wall
inline constexpr const char* kBucketInMaze = "bucket-in-maze-space";  // the maze space holds no part of the bucket
inline constexpr const char* kCamera = "camera";             // the level's camera sees its maze
inline constexpr const char* kVolumes = "volumes";           // out-of-play holds the bucket and the finish space
inline constexpr const char* kGrade = "grade";               // a template of a shipped list has a grade
// Set rules (a list as a whole).
inline constexpr const char* kFamilyShare = "family-share";  // no family above 25 % of a list
inline constexpr const char* kOuterRings = "outer-rings";    // at least 40 % of a list's mazes not inside a big ring
inline constexpr const char* kDoubleBars = "x2-share";       // at most 40 % of a list's bars are x2

inline constexpr float kPieceGap = 0.48f;       // twice the biggest ball
inline constexpr float kBigBallRadius = 0.12f;
inline constexpr double kMaxFamilyShare = 0.25;
inline constexpr double kMinRinglessShare = 0.40;
inline constexpr double kMaxDoubleShare = 0.40;
} // namespace level_rules

struct RuleBreak {
    std::string templateName;  // empty for a set rule
    std::string rule;
    std::string detail;
};

// Every layout and play rule for one template.
std::vector<RuleBreak> CheckLevelRules(const LevelTemplate& t);
// Every template of a library once, and the grade of every template the shipped flags play.
std::vector<RuleBreak> CheckLevelRules(const LevelLibrary& library);

// The lists the shipped flags play from.
std::vector<std::string> ShippedListNames();
// The lists the set rules hold for: the shipped regular and boss lists.
std::vector<std::string> SetRuleListNames();

// A maze built inside a big outer ring: arcs about the pivot whose outer edge comes within 15 %
// of the maze-space radius and which together cover at least 270 degrees of the circle.
bool InsideBigOuterRing(const LevelTemplate& t);

// What a set rule measures of one list.
struct ListShape {
    std::string list;
    int templates = 0;
    std::map<std::string, int> families;  // "" for templates without one
    std::string largestFamily;
    int largestCount = 0;
    int inRing = 0;  // mazes inside a big outer ring
    int bars = 0, doubleBars = 0;
    double LargestShare() const { return templates ? double(largestCount) / templates : 0; }
    double RinglessShare() const { return templates ? double(templates - inRing) / templates : 0; }
    double DoubleShare() const { return bars ? double(doubleBars) / bars : 0; }
};
ListShape ShapeOf(const LevelLibrary& library, const std::string& list);
// The set rules over the lists of SetRuleListNames().
std::vector<RuleBreak> CheckSetRules(const LevelLibrary& library);

// How `b` is a near copy of `a`: the same pieces with the same values and the same maze, up to
// small offsets, a mirror about the pivot and (the maze alone, since the player turns it) a turn.
// Empty when they differ; otherwise e.g. "offsets", "mirror", "mirror, maze turned 45 degrees".
std::string NearCopy(const LevelTemplate& a, const LevelTemplate& b);

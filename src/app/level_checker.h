// The level checker: plays every template of every list several times with the autoplay bot on
// the real Main stage and prints a table; fails when a shipped template is never completed, a
// run gets stuck, a ball leaves a maze through a wall, a shipped template misses its targets'
// meaning (the calm bot completes too few runs, or no style ever reaches the perfect target), its
// declared grade is more than a step from the one measured, it breaks the rule book
// (game/level/level_rules.h) or it is a near copy of another of its family that plays alike.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/options.h"

namespace engine {
class World;
}
class LevelLibrary;

namespace app {

// One template of one list. Its name picks the seeds of its runs, so a template plays the same
// runs whether it is checked alone, with --only or among all, wherever it stands in its list.
struct CheckPick {
    std::string list, name;
    int index = 0;
    BotStyle style = BotStyle::Calm;  // how the bot plays these runs
    int grade = 0;       // the template's declared grade and family, for the table
    std::string family;
};

// The calm bot must complete a shipped template in at least this share of its runs, and the best
// style must reach the perfect target at least once: a target nobody reaches means nothing.
inline constexpr double kMinCalmCompletion = 0.7;
// Fewer runs a style than this do not measure a grade well enough to judge the declared one.
inline constexpr int kMinGradeRuns = 10;

// What the runs of one template gave.
struct TemplateCheck {
    std::string list, name;
    std::string style = "calm";
    bool shipped = false;
    int runs = 0, completed = 0, perfect = 0, stuck = 0, escapes = 0, violations = 0;
    int minFilled = 0, maxFilled = 0;  // the spread tells a designer where to set the targets
    double filled = 0, sim = 0;        // sums over the runs
    int stars[4] = {0, 0, 0, 0};       // runs that ended with 0..3 stars
    int grade = 0;                     // declared, from the template (not sent through the pipe)
    std::string family;
    double wallSeconds = 0;            // what the runs cost (not in the table: it is the machine's)
};

// A template's difficulty from what the bots did: points for the calm bot's missed completions
// (the most), every style's, the stars left on the table and a long time to the end, mapped onto
// the templates' 1..5 grade scale. `calm` is the calm bot's completion share (negative: no calm
// runs, every style's share stands in), `all` every style's, `stars` the mean stars, `sim` the
// mean simulated seconds to the end.
double DifficultyScore(double calm, double all, double stars, double sim);
int MeasuredGrade(double score);

// One template's rows of every style summed, with what the table and the rules read of them.
struct TemplateSummary {
    TemplateCheck all;  // style "all"
    int calmRuns = 0, calmCompleted = 0;
    std::map<std::string, std::pair<int, int>> styles;  // style -> runs, completed
    int bestPerfect = -1, bestPerfectRuns = 0;
    std::string bestStyle;
    double score = 0;
    int measured = 0;
    double CompleteShare() const { return all.runs ? double(all.completed) / all.runs : 0; }
    double CalmShare() const { return calmRuns ? double(calmCompleted) / calmRuns : -1; }
    double MeanStars() const;
};
std::vector<TemplateSummary> Summarize(const std::vector<TemplateCheck>& styleRows);

// What the table checks beyond the runs: the rule book over the checked templates, near copies
// within a family, and the set rules (reported always, failing only when `setRules`).
struct CheckContext {
    const LevelLibrary* library = nullptr;
    bool setRules = false;
};

// A template file's text with its top-level "grade" set to `grade` (added after the opening
// brace when it has none); everything else stays as written.
std::string WithGrade(const std::string& templateText, int grade);

// The curve of a new game over its first kCurveLevels levels (the shipped flags): the first
// kCurveOpening levels are breathers (measured grade <= kBreatherGrade), and after level
// kCurveCalmEnd no more than kMaxWithoutBreather levels in a row are not.
constexpr int kCurveLevels = 200;
constexpr int kCurveOpening = 10;
constexpr int kCurveCalmEnd = 20;
constexpr int kBreatherGrade = 2;
constexpr int kMaxWithoutBreather = 5;

// Which list and entry each of the levels 1..count plays with the shipped flags, for lists of
// these lengths (the generator's own steps: start list, then the period order, a boss every D).
struct PlayedLevel {
    int level = 0;
    enum Kind { Start, Regular, Boss } kind = Start;
    int entry = 0;
};
std::vector<PlayedLevel> ShippedLevels(int startCount, int regularCount, int bossCount, int count);

// The curve rule over the shipped lists of `library` with measured grades: one message a break
// (templates without a measured grade are not judged).
std::vector<std::string> CurveBreaks(const LevelLibrary& library, const std::map<std::string, int>& measured);

// index.json's text with its lists ordered by measured grade (the start lists teach in their
// own order and stay). The shipped regular and boss lists are laid out along the curve: the
// first levels gentlest, then a climb to a steady mix of grades that the rest of period 0 and the
// start of period 1 (the generator's fixed permutation) keep, with a breather at least every
// kMaxWithoutBreather + 1 levels. The other lists are sorted by grade, stable. Consecutive picks
// prefer another family, so neighbours differ in idea. `measured` maps template names to
// measured grades; a listed template without one keeps the grade of the template before it.
// `scores` (difficulty points, optional) rank the templates within a grade, gentlest first;
// without them, file names do.
std::string OrderedIndex(const std::string& indexText, const LevelLibrary& library,
                         const std::map<std::string, int>& measured, std::string& error,
                         const std::map<std::string, double>* scores = nullptr);

// Every template of every list in the index's order; `only` (names) keeps those templates, in
// every list that holds them. An unknown name in `only` is an error.
std::vector<CheckPick> PicksOf(const LevelLibrary& library, const std::vector<std::string>& only,
                               std::string& error);
// Each pick once per style: `bot` "mixed" plays calm, fast and jitter in turn, any other one style.
std::vector<CheckPick> WithStyles(const std::vector<CheckPick>& picks, const std::string& bot);

// The table, one row a template (the rows of its styles, which follow each other, are summed: the
// calm bot's completion and the best style's perfect rate get columns of their own), then the
// summary line; returns the exit code (0: every check holds).
int PrintCheckTable(const std::vector<TemplateCheck>& rows, int runs, std::FILE* out, const CheckContext& context = {});

// One line of text for the pipe between a checking process and the one printing the table.
std::string EncodeCheck(const TemplateCheck& c);
bool DecodeCheck(const std::string& line, TemplateCheck& c);

// --check-levels [--runs K] [--only NAMES] in `world` (set up as for RunAutoplay), one template
// after the other. Returns 0 when every check holds, 1 otherwise. Restores the stored progress
// keys the runs touch.
int RunLevelChecker(engine::World& world, const Options& o, std::FILE* out = stdout, BotSettings s = {});
namespace scripts {
Script<int> RunLevelChecker(engine::World& world, Options o, std::FILE* out, BotSettings s);
// The runs of one template; the world's level must be ready to play.
Script<TemplateCheck> CheckTemplate(engine::World& world, CheckPick pick, int runs, uint32_t seed, BotSettings s);
// One pick in a world just made, as --check-levels plays it; the result goes to `into`.
Script<int> CheckOne(engine::World& world, Options o, CheckPick pick, TemplateCheck* into);
}

// --check-levels --jobs N: every pick in a process of its own (N at a time), each with a fresh
// world made by `check`, so a template's result depends on neither N nor the other templates.
// Prints the table in the picks' order and returns its exit code.
// Picks of one template that play alike (the same style, regular or boss) run once, and their
// rows are copied to every list that holds it. `rowsOut` gets the rows in the picks' order.
int RunLevelCheckerJobs(const std::vector<CheckPick>& picks, int jobs, int runs,
                        const std::function<TemplateCheck(const CheckPick&)>& check, std::FILE* out = stdout,
                        const CheckContext& context = {}, std::vector<TemplateCheck>* rowsOut = nullptr);
// The machine's cores (at least 1).
int DefaultJobs();

} // namespace app

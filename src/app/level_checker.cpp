// The level checker. Each run puts one template into every list of the level generator and
// rebuilds the level at a number that makes it a boss level when the template is one, so the
// template plays exactly as the game would place it.
#include "app/level_checker.h"

#include "app/interrupt.h"
#include "app/play_checks.h"

#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/base/ab_test_variables.h"
#include "game/flow/game_manager.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "game/level/level_rules.h"
#include "game/level/level_template.h"

namespace app {
namespace {

bool IsShippedList(const std::string& list) {
    const auto names = ShippedListNames();
    return std::find(names.begin(), names.end(), list) != names.end();
}

// A template's runs are seeded by its name, so moving it in a list (or into another) does not
// change what its runs measure.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    // The cast to unsigned char gives the same hash whether plain char is signed or not, and the
    // 32-bit product wraps by definition, so a name yields the same seed on every platform.
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

} // namespace

// Makes one pick per place a template holds, so a template in two lists gives two picks, each with
// its own index. An empty only selects everything. The style Calm is a filler that WithStyles
// replaces. CheckTemplate compares name and index again before it plays the pick.
std::vector<CheckPick> PicksOf(const LevelLibrary& lib, const std::vector<std::string>& only, std::string& error) {
    std::vector<CheckPick> picks;
    std::set<std::string> seen;
    for (const std::string& listName : LevelLibrary::ListNames()) {
        const auto& list = lib.List(listName);
        for (size_t ti = 0; ti < list.size(); ++ti) {
            const std::string& name = list[ti]->name;
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            picks.push_back({listName, name, static_cast<int>(ti), BotStyle::Calm, list[ti]->grade, list[ti]->family});
            seen.insert(name);
        }
    }
    // A single unknown name discards the picks already found, so a typing slip cannot pass as a
    // shorter check. error is written only here; callers test it and not the empty result.
    for (const std::string& n : only)
        if (!seen.count(n)) {
            error = "--only: no list holds a template named '" + n + "'";
            return {};
        }
    return picks;
}

// Multiplies each pick by the styles to play. A parsed style other than Mixed gives one row per
// pick; Mixed, or a name that does not parse, gives three, so 4 picks become 12. The rows of one
// pick stay next to each other, which Summarize depends on.
std::vector<CheckPick> WithStyles(const std::vector<CheckPick>& picks, const std::string& bot) {
    const auto one = ParseBotStyle(bot);
    std::vector<BotStyle> styles;
    if (one && *one != BotStyle::Mixed) styles = {*one};
    else styles = {BotStyle::Calm, BotStyle::Fast, BotStyle::Jitter};
    std::vector<CheckPick> out;
    for (const CheckPick& p : picks)
        for (BotStyle st : styles) {
            out.push_back(p);
            out.back().style = st;
        }
    return out;
}

// Adds four penalties, each clamped to its full weight. calm below zero means no calm runs, and
// the overall share stands in. For calm 0.85, all 0.9, 2 stars and 20 s: 45 * 0.5 + 20 * 0.2 + 25
// * 0.25 + 10 * 0.2 = 22.5 + 4 + 6.25 + 2 = 34.75.
double DifficultyScore(double calm, double all, double stars, double sim) {
    auto part = [](double x) { return std::clamp(x, 0.0, 1.0); };
    if (calm < 0) calm = all;
    // 45 points when the calm bot completes only 70 % (the shipped floor), 20 when every style
    // completes only half, 25 when the runs average half a star, 10 for a minute to the end.
    return 45 * part((1 - calm) / 0.3) + 20 * part((1 - all) / 0.5) + 25 * part((2.5 - stars) / 2.0) +
           10 * part((sim - 10) / 50);
}

int MeasuredGrade(double score) {
    static const double kUpTo[] = {12, 25, 40, 55};  // grade 1 below 12 points, 5 from 55
    int g = 1;
    // Each bound reached adds one grade, and a score equal to a bound counts as reached: 11.9
    // gives 1, 12 gives 2, and 34.75 passes 12 and 25 and gives 3.
    for (double bound : kUpTo) g += score >= bound;
    return g;
}

// Weights each run by its stars and divides by all runs, including those with none. Counts of 1,
// 1, 2 and 6 for zero to three stars give (1 + 4 + 18) / 10 = 2.3. With no runs the mean is 0
// instead of a division by zero.
double TemplateSummary::MeanStars() const {
    return all.runs ? (all.stars[1] + 2.0 * all.stars[2] + 3.0 * all.stars[3]) / all.runs : 0;
}

// Folds the per-style rows into one summary per list and template. A new summary opens whenever
// list or name differs from the row before, so rows of one template must be adjacent; split rows
// would give two summaries, each judged on part of the runs. Scores are worked out after the loop,
// once the sums are whole.
std::vector<TemplateSummary> Summarize(const std::vector<TemplateCheck>& rows) {
    std::vector<TemplateSummary> out;
    for (const TemplateCheck& r : rows) {
        if (out.empty() || out.back().all.list != r.list || out.back().all.name != r.name) {
            out.push_back({});
            out.back().all.list = r.list;
            out.back().all.name = r.name;
            out.back().all.style = "all";
            out.back().all.grade = r.grade;
            out.back().all.family = r.family;
        }
        TemplateSummary& t = out.back();
        TemplateCheck& a = t.all;
        a.minFilled = a.runs == 0 ? r.minFilled : std::min(a.minFilled, r.minFilled);
        a.maxFilled = a.runs == 0 ? r.maxFilled : std::max(a.maxFilled, r.maxFilled);
        a.runs += r.runs;
        a.completed += r.completed;
        a.perfect += r.perfect;
        a.stuck += r.stuck;
        a.escapes += r.escapes;
        a.violations += r.violations;
        a.filled += r.filled;
        a.sim += r.sim;
        a.wallSeconds += r.wallSeconds;
        a.shipped = a.shipped || r.shipped;
        for (int k = 0; k < 4; ++k) a.stars[k] += r.stars[k];
        t.styles[r.style].first += r.runs;
        t.styles[r.style].second += r.completed;
        if (r.style == "calm") {
            t.calmRuns += r.runs;
            t.calmCompleted += r.completed;
        }
        // Best by share of runs, so styles with different run counts compare fairly.
        const double share = r.runs > 0 ? static_cast<double>(r.perfect) / r.runs : 0;
        // Starting from -1 lets a first row with a 0 % share still become the best. After that
        // only a strictly higher share replaces it, so on a tie the earlier style stays. 3 perfect
        // of 5 (0.6) beats 5 of 10 (0.5).
        const double best = t.bestPerfectRuns > 0 ? static_cast<double>(t.bestPerfect) / t.bestPerfectRuns : -1;
        if (share > best) {
            t.bestPerfect = r.perfect;
            t.bestPerfectRuns = r.runs;
            t.bestStyle = r.style;
        }
    }
    for (TemplateSummary& t : out) {
        t.score = DifficultyScore(t.CalmShare(), t.CompleteShare(), t.MeanStars(), t.all.runs ? t.all.sim / t.all.runs : 0);
        t.measured = MeasuredGrade(t.score);
    }
    return out;
}

namespace {

std::string Percent(int part, int whole) {
    return whole > 0 ? std::to_string(static_cast<int>(100.0 * part / whole + 0.5)) + "%" : "-";
}

// Two near copies play differently when the bots tell them apart.
bool PlayDifferently(const TemplateSummary& a, const TemplateSummary& b) {
    const double calmA = a.CalmShare() < 0 ? a.CompleteShare() : a.CalmShare();
    const double calmB = b.CalmShare() < 0 ? b.CompleteShare() : b.CalmShare();
    return a.measured != b.measured || std::fabs(calmA - calmB) >= 0.2 || std::fabs(a.MeanStars() - b.MeanStars()) >= 0.5;
}

} // namespace

// Prints a line per list and template, then the rule breaks, the set's shape and the totals, and
// returns 0 when nothing failed, else 1. Without a library in the context, rules, near copies and
// set rules are skipped. runs is only printed; the shares come from each row's own count.
int PrintCheckTable(const std::vector<TemplateCheck>& styleRows, int runs, std::FILE* out, const CheckContext& context) {
    const std::vector<TemplateSummary> rows = Summarize(styleRows);
    // The rule book and the near copies, per checked template.
    std::map<std::string, std::vector<RuleBreak>> broken;
    std::map<std::string, std::string> copies;  // template -> "NEAR COPY OF x (how)"
    std::vector<RuleBreak> setBreaks;
    if (context.library) {
        std::set<std::string> checked;
        for (const TemplateSummary& t : rows) checked.insert(t.all.name);
        for (RuleBreak& b : CheckLevelRules(*context.library))
            if (checked.count(b.templateName)) broken[b.templateName].push_back(std::move(b));
        std::map<std::string, const TemplateSummary*> byName;
        for (const TemplateSummary& t : rows) byName.emplace(t.all.name, &t);
        const auto& all = context.library->All();
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t k = i + 1; k < all.size(); ++k) {
                const LevelTemplate& a = *all[i];
                const LevelTemplate& b = *all[k];
                // Each pair is looked at once, only within one family and with both templates
                // measured. When NearCopy matches and the bots do not tell the two apart, the
                // later one in All gets the note, and emplace keeps just the first match found for
                // it.
                if (a.family != b.family || !byName.count(a.name) || !byName.count(b.name)) continue;
                const std::string how = NearCopy(a, b);
                if (how.empty() || PlayDifferently(*byName[a.name], *byName[b.name])) continue;
                copies.emplace(b.name, "NEAR COPY OF " + a.name + " (" + how + ")");
            }
        setBreaks = CheckSetRules(*context.library);
        // The first levels of a new game follow the curve (set rule: the coordinator lays the lists
        // out with --write-order).
        std::map<std::string, int> measured;
        for (const TemplateSummary& t : rows) measured.emplace(t.all.name, t.measured);
        for (std::string& why : CurveBreaks(*context.library, measured))
            setBreaks.push_back({"", "curve", std::move(why)});
    }

    std::fprintf(out,
                 "%-38s %-14s %-12s %5s %8s %5s %9s %8s %5s %5s %6s %-14s %11s %7s %7s %10s %-15s %10s %6s %8s\n",
                 "list", "template", "family", "grade", "measured", "runs", "complete", "perfect", "calm", "fast",
                 "jitter", "best_perfect", "mean_filled", "min", "max", "mean_stars", "stars_0/1/2/3", "mean_sim_s",
                 "stuck", "escapes");
    int neverCompleted = 0, stuckRuns = 0, escapes = 0, violations = 0, calmShort = 0, perfectNever = 0;
    int gradeOff = 0, ruleBreaks = 0, nearCopies = 0;
    std::set<std::string> counted;  // a template in several lists breaks a rule once
    for (const TemplateSummary& t : rows) {
        const TemplateCheck& r = t.all;
        const double n = r.runs > 0 ? r.runs : 1;
        const std::string dist = std::to_string(r.stars[0]) + "/" + std::to_string(r.stars[1]) + "/" +
                                 std::to_string(r.stars[2]) + "/" + std::to_string(r.stars[3]);
        auto style = [&](const char* s) {
            auto it = t.styles.find(s);
            return it == t.styles.end() ? std::string("-") : Percent(it->second.second, it->second.first);
        };
        const std::string best =
            t.bestPerfectRuns > 0 ? Percent(t.bestPerfect, t.bestPerfectRuns) + " " + t.bestStyle : "-";
        const bool never = r.shipped && r.completed == 0;
        const bool lowCalm = r.shipped && t.calmRuns > 0 && t.calmCompleted < kMinCalmCompletion * t.calmRuns - 1e-9;
        const bool noPerfect = r.shipped && r.runs > 0 && r.perfect == 0;
        // Graded on a full table only: one style alone, or a few runs, do not measure the grade.
        bool measuredWell = t.styles.size() == 3;
        for (const auto& [name, counts] : t.styles) measuredWell = measuredWell && counts.first >= kMinGradeRuns;
        // One grade of difference is accepted: a template marked 3 passes when measured 2 to 4 and
        // fails at 1 or 5. A template with grade 0 is not judged here.
        const bool off = r.shipped && r.grade > 0 && measuredWell && std::abs(r.grade - t.measured) > 1;
        std::string notes;
        if (never) notes += "  NEVER COMPLETED";
        if (lowCalm) notes += "  CALM BELOW 70%";
        if (noPerfect) notes += "  PERFECT NEVER REACHED";
        if (off) notes += "  GRADE " + std::to_string(r.grade) + " MEASURED " + std::to_string(t.measured);
        std::set<std::string> rules;
        for (const RuleBreak& b : broken[r.name]) rules.insert(b.rule);
        for (const std::string& rule : rules) notes += "  RULE " + rule;
        if (copies.count(r.name)) notes += "  " + copies[r.name];
        std::fprintf(out,
                     "%-38s %-14s %-12s %5s %8d %5d %8.0f%% %7.0f%% %5s %5s %6s %-14s %11.1f %7d %7d %10.2f %-15s %10.1f "
                     "%6d %8d%s\n",
                     r.list.c_str(), r.name.c_str(), r.family.empty() ? "-" : r.family.c_str(),
                     r.grade > 0 ? std::to_string(r.grade).c_str() : "-", t.measured, r.runs, 100.0 * r.completed / n,
                     100.0 * r.perfect / n, style("calm").c_str(), style("fast").c_str(), style("jitter").c_str(),
                     best.c_str(), r.filled / n, r.minFilled, r.maxFilled, t.MeanStars(), dist.c_str(), r.sim / n,
                     r.stuck, r.escapes, notes.c_str());
        neverCompleted += never;
        calmShort += lowCalm;
        perfectNever += noPerfect;
        stuckRuns += r.stuck;
        escapes += r.escapes;
        violations += r.violations;
        if (counted.insert(r.name).second) {
            gradeOff += off;
            ruleBreaks += static_cast<int>(broken[r.name].size());
            nearCopies += copies.count(r.name) > 0;
        }
    }
    for (const auto& [name, list] : broken)
        for (const RuleBreak& b : list)
            std::fprintf(out, "rule: template=%s rule=%s detail=%s\n", name.c_str(), b.rule.c_str(), b.detail.c_str());
    if (context.library) {
        // The set's shape: families, outer rings and x2 bars of the lists the set rules hold for.
        for (const std::string& list : SetRuleListNames()) {
            const ListShape s = ShapeOf(*context.library, list);
            std::string fams;
            for (const auto& [family, count] : s.families)
                fams += " " + (family.empty() ? std::string("(none)") : family) + "=" + std::to_string(count);
            std::fprintf(out,
                         "set: list=%s templates=%d families=%zu largest=%s (%.0f%%, at most 25%%) not_in_outer_ring=%d "
                         "(%.0f%%, at least 40%%) x2_bars=%d/%d (%.0f%%, at most 40%%) per_family:%s\n",
                         list.c_str(), s.templates, s.families.size(),
                         s.largestFamily.empty() ? "(none)" : s.largestFamily.c_str(), 100 * s.LargestShare(),
                         s.templates - s.inRing, 100 * s.RinglessShare(), s.doubleBars, s.bars, 100 * s.DoubleShare(),
                         fams.c_str());
        }
        for (const RuleBreak& b : setBreaks)
            std::fprintf(out, "set-rule: rule=%s%s detail=%s\n", b.rule.c_str(), context.setRules ? "" : " (not enforced)",
                         b.detail.c_str());
    }
    const int setFailed = context.setRules ? static_cast<int>(setBreaks.size()) : 0;
    const bool ok = neverCompleted == 0 && calmShort == 0 && perfectNever == 0 && stuckRuns == 0 && escapes == 0 &&
                    violations == 0 && gradeOff == 0 && ruleBreaks == 0 && nearCopies == 0 && setFailed == 0;
    std::fprintf(out,
                 "check-levels: templates=%zu runs=%d never_completed=%d calm_below_70=%d perfect_never=%d stuck=%d "
                 "wall_escapes=%d violations=%d grade_off=%d rule_breaks=%d near_copies=%d set_rule_breaks=%zu%s "
                 "result=%s\n",
                 rows.size(), runs, neverCompleted, calmShort, perfectNever, stuckRuns, escapes, violations, gradeOff,
                 ruleBreaks, nearCopies, setBreaks.size(), context.setRules ? "" : "(not enforced)", ok ? "ok" : "FAILED");
    std::fflush(out);
    return ok ? 0 : 1;
}

// Writes one result as a line of space-separated fields for a worker's pipe. DecodeCheck reads
// them by position, so both must change together, and list, name and style must be non-empty words
// without spaces. grade and family are not sent; the parent fills them from the pick. 17 digits
// are enough for a double to come back exactly.
std::string EncodeCheck(const TemplateCheck& c) {
    std::ostringstream s;
    s.precision(17);
    s << c.list << ' ' << c.name << ' ' << c.style << ' ' << c.shipped << ' ' << c.runs << ' ' << c.completed << ' ' << c.perfect << ' '
      << c.stuck << ' ' << c.escapes << ' ' << c.violations << ' ' << c.minFilled << ' ' << c.maxFilled << ' '
      << c.filled << ' ' << c.sim;
    for (int k : c.stars) s << ' ' << k;
    s << ' ' << c.wallSeconds;
    return s.str();
}

bool DecodeCheck(const std::string& line, TemplateCheck& c) {
    std::istringstream s(line);
    s >> c.list >> c.name >> c.style >> c.shipped >> c.runs >> c.completed >> c.perfect >> c.stuck >> c.escapes >>
        c.violations >> c.minFilled >> c.maxFilled >> c.filled >> c.sim;
    for (int& k : c.stars) s >> k;
    s >> c.wallSeconds;
    std::string rest;
    // A missing or malformed field fails the stream, and a word left after the last number rejects
    // the line too, so too few or too many fields do not pass as a result. The fail test comes
    // first because the extra read is expected to fail.
    return !s.fail() && !(s >> rest);
}

namespace scripts {

// Plays one pick for the given number of runs and returns the summed row. It changes the game's
// progress, level lists and random state and leaves them changed, so the caller has to restore
// them or end the process. pick and s are values because the coroutine keeps using them after it
// is suspended.
Script<TemplateCheck> CheckTemplate(engine::World& world, CheckPick pick, int runs, uint32_t seed, BotSettings s) {
    PlayChecks* checks = PlayChecks::Install(world);
    const int violationsBefore = checks->Total();
    GameManager* gm = GameManager::instance(world);
    LevelManager* lm = LevelManager::instance(world);
    ABTestVariables* ab = ABTestVariables::instance(world);
    const bool withBoss = ab && ab->WithBossLevels();
    // The first boss level is 6 or 11, depending on the test variable. With boss levels off, a
    // boss template is played at level 1, which still gets it because every list holds it.
    const int bossLevel = withBoss ? (ab->BossLevelEveryFive() ? 6 : 11) : 1;
    const bool boss = pick.list == "BossLevelTemplates";

    TemplateCheck row;
    row.list = pick.list;
    row.name = pick.name;
    row.style = BotStyleName(pick.style);
    s.style = pick.style;
    row.shipped = IsShippedList(pick.list);
    const auto& list = LevelLibrary::Get(world).List(pick.list);
    // Both the position and the name must agree before the template is played. A mismatch is
    // reported as all runs stuck, which makes the table fail instead of leaving the pick out.
    if (pick.index < 0 || pick.index >= static_cast<int>(list.size()) ||
        list[static_cast<size_t>(pick.index)]->name != pick.name) {
        engine::Log::Error("check-levels: ", pick.list, " has no ", pick.name, " at ", pick.index);
        row.runs = row.stuck = runs;
        co_return row;
    }
    const LevelTemplate* t = list[static_cast<size_t>(pick.index)];
    row.grade = t->grade;
    row.family = t->family;
    const auto wall0 = std::chrono::steady_clock::now();
    // Each run starts from the progress the check started from: what one run earned (gems,
    // scores) is not the next one's.
    const GameManager::Progress start = gm->CurrentProgress();
    for (int run = 0; run < runs; ++run) {
        gm->RestoreProgress(start);
        LevelManager::TemplateList one{t};
        lm->StartLevelTemplates = lm->StartLevelTemplatesWithoutObstacles = lm->LevelTemplates = one;
        lm->LevelMixedTemplates = lm->LevelTemplatesWithoutObstacles = lm->BossLevelTemplates = one;
        // Seeding comes before GoToLevel and Reset, so what they draw from this generator depends
        // on the base seed, the run number and the name. List and index do not enter, which lets
        // RunLevelCheckerJobs share one result between lists. The unsigned arithmetic may wrap.
        world.GetRandom().Seed(seed + 7919u * static_cast<uint32_t>(run) +
                               104729u * NameSeed(t->name));
        gm->GoToLevel(boss ? bossLevel : 1);
        gm->Reset();
        if (!co_await scripts::WaitForLevelReady(world, 120)) {
            engine::Log::Error("check-levels: ", t->name, " did not build");
            row.runs++;
            row.stuck++;
            continue;
        }
        // The bot's own draws (jitter legs, fast spins) differ per run too, or its styles would
        // replay one sequence of moves in every run.
        BotSettings runBot = s;
        runBot.seed = s.seed + 7919u * static_cast<uint32_t>(run);
        LevelRun r = co_await scripts::PlayCurrentLevel(world, runBot);
        row.runs++;
        row.completed += r.result == "completed";
        row.stuck += r.result == "stuck";
        row.escapes += r.wallEscapes;
        row.perfect += r.result == "completed" && r.filled >= r.perfect;
        row.minFilled = row.runs == 1 ? r.filled : std::min(row.minFilled, r.filled);
        row.maxFilled = std::max(row.maxFilled, r.filled);
        row.filled += r.filled;
        row.stars[std::clamp(r.stars, 0, 3)]++;
        row.sim += r.simSeconds;
    }
    row.violations = checks->Total() - violationsBefore;
    row.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    co_return row;
}

// Runs a single pick as a whole script. into must stay valid until the script ends and is written
// only on success; when 1 is returned it is unchanged. A run count of zero or less becomes 5.
Script<int> CheckOne(engine::World& world, Options o, CheckPick pick, TemplateCheck* into) {
    BotSettings s;
    s.seed = o.seed;
    const int runs = o.runs > 0 ? o.runs : 5;
    if (!co_await scripts::WaitForLevelReady(world, 1200)) {
        engine::Log::Error("check-levels: no playable level (stage ", world.CurrentStage(), ")");
        co_return 1;
    }
    *into = co_await CheckTemplate(world, std::move(pick), runs, o.seed, s);
    co_return 0;
}

// Checks the picks one after another in a single world. Returns 1 when no level becomes playable,
// 2 when --only names an unknown template, and otherwise the table's result. Both early exits come
// before CheckTemplate has touched progress or lists, so they have nothing to put back.
Script<int> RunLevelChecker(engine::World& world, Options o, std::FILE* out, BotSettings s) {
    PlayChecks::Install(world, out);
    if (auto style = ParseBotStyle(o.bot); style && *style != BotStyle::Mixed) s.style = *style;
    s.seed = o.seed;
    if (!co_await scripts::WaitForLevelReady(world, 1200)) {
        std::fprintf(out, "check-levels: no playable level (stage %s)\n", world.CurrentStage().c_str());
        co_return 1;
    }
    GameManager* gm = GameManager::instance(world);
    LevelManager* lm = LevelManager::instance(world);
    // The runs complete and fail levels, which saves progress: keep the player's to put back.
    const GameManager::Progress before = gm->CurrentProgress();

    const int runs = o.runs > 0 ? o.runs : 5;
    const LevelLibrary& lib = LevelLibrary::Get(world);
    std::string error;
    const std::vector<CheckPick> picks = WithStyles(PicksOf(lib, o.only, error), o.bot);
    if (!error.empty()) {
        std::fprintf(out, "check-levels: %s\n", error.c_str());
        co_return 2;
    }
    std::vector<TemplateCheck> rows;
    for (const CheckPick& pick : picks) rows.push_back(co_await CheckTemplate(world, pick, runs, o.seed, s));
    CheckContext context;
    context.library = &lib;
    context.setRules = o.setRules;
    const int rc = PrintCheckTable(rows, runs, out, context);

    // Leave the player's progress and the level lists as they were.
    gm->RestoreProgress(before);
    // Saving comes after the restore, so storage gets the player's progress and not that of the
    // last run. UseLibrary replaces the one-template lists before Reset, which then works from the
    // full ones.
    gm->SaveData(gm->CurrentLevel);
    lm->UseLibrary(lib);
    gm->Reset();
    co_return rc;
}

} // namespace scripts

int RunLevelChecker(engine::World& world, const Options& o, std::FILE* out, BotSettings s) {
    // Copied first because s is moved into the script in the next statement.
    std::function<void(engine::World&)> frame = s.frame;
    return RunScript(world, scripts::RunLevelChecker(world, o, out, std::move(s)), frame);
}

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Runs the checks in forked workers, up to jobs at a time, each sending one encoded line through
// its own pipe. Picks that would play the same runs are merged into units, and the results are
// copied back to every pick at the end, so the table follows allPicks however the workers finish.
// An interrupt returns 128 plus the signal.
int RunLevelCheckerJobs(const std::vector<CheckPick>& allPicks, int jobs, int runs,
                        const std::function<TemplateCheck(const CheckPick&)>& check, std::FILE* out,
                        const CheckContext& context, std::vector<TemplateCheck>* rowsOut) {
    jobs = std::max(1, jobs);
    const auto wall0 = std::chrono::steady_clock::now();
    // A template plays the same runs in every list but the boss list (its runs are seeded by its
    // name), so each is played once per style and boss-ness.
    std::vector<CheckPick> picks;
    std::vector<size_t> unitOf(allPicks.size());
    {
        std::map<std::tuple<std::string, bool, int>, size_t> units;
        for (size_t i = 0; i < allPicks.size(); ++i) {
            const CheckPick& p = allPicks[i];
            const auto key = std::make_tuple(p.name, p.list == "BossLevelTemplates", static_cast<int>(p.style));
            // emplace proposes the next free unit number and keeps the old one if the key exists.
            // A template held by two ordinary lists and the boss list, in three styles, is nine
            // picks but six units.
            auto [it, fresh] = units.emplace(key, picks.size());
            if (fresh) picks.push_back(p);
            unitOf[i] = it->second;
        }
    }
    struct Child {
        size_t pick;
        int fd;
        std::string text;
    };
    std::map<pid_t, Child> running;
    std::vector<TemplateCheck> rows(picks.size());
    std::vector<bool> got(picks.size(), false);
    size_t next = 0;
    auto failed = [&](size_t i, const char* why) {
        engine::Log::Error("check-levels: ", picks[i].name, ": ", why);
        rows[i] = TemplateCheck{};
        rows[i].list = picks[i].list;
        rows[i].name = picks[i].name;
        rows[i].style = BotStyleName(picks[i].style);
        rows[i].runs = rows[i].stuck = runs;  // counts as failed, so the exit code says so
        got[i] = true;
    };
    std::fflush(nullptr);  // a child must not write the parent's buffered output again
    while (next < picks.size() || !running.empty()) {
        while (next < picks.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                failed(next++, "no pipe");
                continue;
            }
            // Taken before the fork so the child can compare it with getppid. The death signal
            // below covers only a parent that ends after prctl; if it ended earlier, the child has
            // another parent by then and exits.
            const pid_t parent = getpid();
            const pid_t pid = fork();
            if (pid == 0) {
                // A worker ends with its parent, whatever ends the parent.
                LeaveInterruptsToParent();
#ifdef __linux__
                prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
                if (getppid() != parent) _exit(1);
                close(fds[0]);
                const std::string line = EncodeCheck(check(picks[next])) + "\n";
                size_t at = 0;
                while (at < line.size()) {
                    ssize_t w = write(fds[1], line.data() + at, line.size() - at);
                    if (w <= 0 && errno != EINTR) break;
                    if (w > 0) at += static_cast<size_t>(w);
                }
                std::fflush(nullptr);
                _exit(0);  // no destructors: the parent's world, storage and lock are not the child's
            }
            // The parent drops its write end at once. Its later read reaches the end only when no
            // process holds that end open, and workers started afterwards would otherwise inherit
            // it.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                failed(next++, "no process");
                continue;
            }
            running[pid] = Child{next++, fds[0], {}};
        }
        // The lines are short, so reading a child's pipe to its end before waiting never blocks it.
        // Waiting looks at the interrupt flag between short sleeps: a signal stops the workers.
        pid_t pid = 0;
        while ((pid = waitpid(-1, nullptr, WNOHANG)) == 0 && InterruptSignal() == 0) usleep(5000);
        if (InterruptSignal() != 0) {
            for (const auto& [worker, child] : running) {
                kill(worker, SIGKILL);
                waitpid(worker, nullptr, 0);
                close(child.fd);
            }
            std::vector<TemplateCheck> done;
            for (size_t i = 0; i < picks.size(); ++i)
                if (got[i]) done.push_back(rows[i]);
            PrintCheckTable(done, runs, out);
            std::fprintf(out, "check-levels: interrupted=1 (signal %d) after %zu of %zu checks\n", InterruptSignal(),
                         done.size(), picks.size());
            std::fflush(out);
            return 128 + InterruptSignal();
        }
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        Child c = std::move(it->second);
        running.erase(it);
        char buf[512];
        for (ssize_t n; (n = read(c.fd, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            c.text.append(buf, static_cast<size_t>(n));
        }
        close(c.fd);
        TemplateCheck row;
        if (!c.text.empty() && c.text.back() == '\n') c.text.pop_back();
        if (DecodeCheck(c.text, row)) {
            rows[c.pick] = row;
            got[c.pick] = true;
        } else {
            failed(c.pick, "its process ended without a result");
        }
    }
    for (size_t i = 0; i < picks.size(); ++i)
        if (!got[i]) failed(i, "not checked");
    std::vector<TemplateCheck> table;
    for (size_t i = 0; i < allPicks.size(); ++i) {
        // Copied and not moved, since several picks may share one unit. List, shipped, grade and
        // family belong to the pick: the worker's row carries the list of whichever pick came
        // first in the unit, and the line it sent has no grade or family.
        TemplateCheck r = rows[unitOf[i]];
        r.list = allPicks[i].list;
        r.shipped = IsShippedList(r.list);
        r.grade = allPicks[i].grade;
        r.family = allPicks[i].family;
        table.push_back(std::move(r));
    }
    // What the check cost, for the designer's loop (stderr: the table stays the same on any machine).
    double cpu = 0;
    std::vector<std::pair<double, std::string>> costs;
    for (size_t i = 0; i < picks.size(); ++i) {
        cpu += rows[i].wallSeconds;
        costs.emplace_back(rows[i].wallSeconds, picks[i].name + "/" + BotStyleName(picks[i].style));
    }
    std::sort(costs.rbegin(), costs.rend());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double median = costs.empty() ? 0.0 : costs[costs.size() / 2].first;
    std::fprintf(stderr,
                 "check-levels: %zu processes (%zu rows), %d at once: %.1f s wall, %.1f s of runs, %.2f s per process "
                 "(median %.2f s)",
                 picks.size(), allPicks.size(), jobs, wall, cpu,
                 picks.empty() ? 0.0 : cpu / static_cast<double>(picks.size()), median);
    for (size_t i = 0; i < costs.size() && i < 3; ++i)
        std::fprintf(stderr, "%s %s %.1f s", i == 0 ? "; slowest" : ",", costs[i].second.c_str(), costs[i].first);
    std::fprintf(stderr, "\n");
    const int rc = PrintCheckTable(table, runs, out, context);
    if (rowsOut) *rowsOut = std::move(table);
    return rc;
}

// Edits the text instead of parsing and writing it again, so everything but the grade keeps its
// spacing and key order. {"name":"a","grade":2} with grade 4 becomes {"name":"a","grade":4}.
// Without a top-level grade, the field goes right after the first brace. Text with no brace comes
// back unchanged.
std::string WithGrade(const std::string& text, int grade) {
    // The top-level field: the first "grade" key at brace depth 1 outside strings.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        else if (c == '"') {
            // Depth 1 excludes a grade inside a nested object or array, and the compared text
            // includes both quotes, so a longer key such as grades does not match.
            if (depth == 1 && text.compare(i, 7, "\"grade\"") == 0) {
                size_t at = text.find(':', i + 7);
                if (at == std::string::npos) break;
                at = text.find_first_not_of(" \t\r\n", at + 1);
                if (at == std::string::npos) break;
                const size_t end = std::min(text.find_first_not_of("0123456789", at), text.size());
                return text.substr(0, at) + std::to_string(grade) + text.substr(end);
            }
            inString = true;
        }
    }
    const size_t open = text.find('{');
    if (open == std::string::npos) return text;
    return text.substr(0, open + 1) + "\n  \"grade\": " + std::to_string(grade) + "," + text.substr(open + 1);
}

// Lists which entry plays at each of the first count levels under the default test flags. After
// the start list every d-th level is a boss and the rest are regular, each list repeating in
// periods of its own length. A level with no entry is left out, so callers must read p.level and
// not the position.
std::vector<PlayedLevel> ShippedLevels(int startCount, int regularCount, int bossCount, int count) {
    const ABTestFlags f;
    const int d = f.bossLevelEveryFive ? 6 : 11;
    std::map<std::pair<int, int>, std::vector<int>> periods;  // (list length, period) -> order
    auto period = [&](int n, int offset) -> const std::vector<int>& {
        // Each period is worked out once and kept. std::map does not move its elements on
        // insertion, so the returned reference stays good while other periods are added.
        auto it = periods.find({n, offset});
        if (it != periods.end()) return it->second;
        // The generator's own steps, with its generator seeded by the period number.
        auto draw = [n](int off) {
            engine::Random rnd(static_cast<uint32_t>(off));
            std::vector<int> order(static_cast<size_t>(n));
            std::vector<int> drawn;
            for (int i = 0; i < n; ++i) {
                int v = rnd.Range(0, n);
                // Period 0 uses the list order. In later periods a number already drawn is drawn
                // again until a new one comes, so the order holds each entry exactly once.
                if (off != 0)
                    while (std::find(drawn.begin(), drawn.end(), v) != drawn.end()) v = rnd.Range(0, n);
                drawn.push_back(v);
                order[static_cast<size_t>(i)] = off != 0 ? v : i;
            }
            return order;
        };
        std::vector<int> a = draw(offset);
        if (offset != 0) {
            // Compared with the previous period's plain draw, before any shift of its own. The
            // order is shifted until CrossCheck no longer returns true; lists of one or two
            // entries are left as drawn.
            const std::vector<int> prev = draw(offset - 1);
            while (a.size() > 2 && LevelManager::CrossCheck(a, prev, 1)) a = LevelManager::PeriodShift(a);
        }
        return periods[{n, offset}] = std::move(a);
    };
    std::vector<PlayedLevel> out;
    for (int level = 1; level <= count; ++level) {
        PlayedLevel p;
        p.level = level;
        const bool boss = f.withBossLevels && level % d == 0;
        int index = level - startCount;
        if (index <= 0) {
            p.kind = PlayedLevel::Start;
            p.entry = level - 1;
        } else {
            // Gives the number of the level within its own list, from 1. With 3 start levels and d
            // = 6, level 6 is boss 1, and level 7 is 7 - 3 - 1 = regular 3, after levels 4 and 5.
            if (f.withBossLevels) index = boss ? level / d : index - level / d;
            const int n = boss ? bossCount : regularCount;
            if (n <= 0 || index < 1) continue;
            p.kind = boss ? PlayedLevel::Boss : PlayedLevel::Regular;
            // Regular 4 of a 3-entry list has offset (4 - 1) / 3 = 1 and position 3 - 3 = 0, the
            // first entry of period 1.
            const int offset = (index - 1) / n;
            p.entry = period(n, offset)[static_cast<size_t>((index - 1) - offset * n)];
        }
        out.push_back(p);
    }
    return out;
}

// Follows the first kCurveLevels levels and writes a sentence for each break: an opening level
// that is too hard, or a stretch too long without a breather. The code relies on ShippedListNames
// giving the start, regular and boss lists in that order. A template missing from measured ends
// the current stretch.
std::vector<std::string> CurveBreaks(const LevelLibrary& library, const std::map<std::string, int>& measured) {
    const std::vector<std::string> names = ShippedListNames();
    const auto& start = library.List(names[0]);
    const auto& regular = library.List(names[1]);
    const auto& boss = library.List(names[2]);
    std::vector<std::string> out;
    int run = 0, runFrom = 0;
    for (const PlayedLevel& p : ShippedLevels(static_cast<int>(start.size()), static_cast<int>(regular.size()),
                                              static_cast<int>(boss.size()), kCurveLevels)) {
        const auto& list = p.kind == PlayedLevel::Start ? start : p.kind == PlayedLevel::Regular ? regular : boss;
        if (p.entry < 0 || p.entry >= static_cast<int>(list.size())) continue;
        const LevelTemplate* t = list[static_cast<size_t>(p.entry)];
        auto it = measured.find(t->name);
        if (it == measured.end()) {
            run = 0;  // not judged
            continue;
        }
        const std::string what = t->name + " (measured " + std::to_string(it->second) + ")";
        if (p.level <= kCurveOpening && it->second > kBreatherGrade)
            out.push_back("level " + std::to_string(p.level) + " is " + what + ": the first " +
                          std::to_string(kCurveOpening) + " levels are of grade <= " + std::to_string(kBreatherGrade));
        if (p.level <= kCurveCalmEnd || it->second <= kBreatherGrade) {
            run = 0;
            continue;
        }
        if (run++ == 0) runFrom = p.level;
        // Testing for equality reports one break per stretch: with a limit of 3, the fourth hard
        // level in a row writes the line and the fifth adds nothing. runFrom holds the level that
        // opened the stretch.
        if (run == kMaxWithoutBreather + 1)
            out.push_back("levels " + std::to_string(runFrom) + "-" + std::to_string(p.level) +
                          " have no breather (grade <= " + std::to_string(kBreatherGrade) + "), the last " + what);
    }
    return out;
}

namespace {

constexpr int kCurveSettled = 81;  // from here the list holds its steady mix

// One list's templates in grade order, taken gentlest first or spread so the rest keeps its mix.
struct CurvePool {
    // The vectors run in parallel, and the index into them is what TakeGrade returns and placed
    // stores. OrderedIndex fills them sorted by grade and then score, so a lower index is the
    // gentler one.
    std::vector<std::string> files, families;
    std::vector<int> grades;
    std::vector<bool> used;
    std::string lastFamily;

    int Left(bool breathers) const {
        int n = 0;
        for (size_t i = 0; i < files.size(); ++i) n += !used[i] && (grades[i] <= kBreatherGrade) == breathers;
        return n;
    }
    // The template of grade `g` (or the nearest grade left), of another family than the last pick
    // where one is left.
    int TakeGrade(int g, bool breather) {
        int best = -1;
        // The first pass keeps to the kind asked for; the second, reached only when that kind has
        // run out, accepts anything left. With breathers up to grade 2 and grades 1, 2, 4 and 5
        // left, asking for 3 without breather gives 4. On equal distance the lower index wins.
        for (int pass = 0; pass < 2 && best < 0; ++pass)
            for (size_t i = 0; i < files.size(); ++i) {
                if (used[i] || (pass == 0 && (grades[i] <= kBreatherGrade) != breather)) continue;
                if (best < 0 || std::abs(grades[i] - g) < std::abs(grades[static_cast<size_t>(best)] - g))
                    best = static_cast<int>(i);
            }
        if (best < 0) return -1;
        const int grade = grades[static_cast<size_t>(best)];
        // Trades the choice for another of the same grade whose family differs from the last pick.
        // An empty family counts as different, and when all share the last family the first choice
        // stands.
        for (size_t i = 0; i < files.size(); ++i)
            if (!used[i] && grades[i] == grade) {
                if (families[i] != lastFamily || families[i].empty()) {
                    best = static_cast<int>(i);
                    break;
                }
            }
        used[static_cast<size_t>(best)] = true;
        lastFamily = families[static_cast<size_t>(best)];
        return best;
    }
    // MeasuredGrade starts at 1, so the grade nearest to 0 is the lowest; breather decides which
    // side of kBreatherGrade is tried first.
    int Lowest(bool breather) { return TakeGrade(0, breather); }
};

}  // namespace

// Returns the index text with its lists in a new order, or sets error and returns an empty string.
// Every list but the Start ones is first ordered by grade with families alternating; the shipped
// regular and boss lists are then laid out again along the levels as played, which replaces that
// first order. Files move only within their own list. scores may be null.
std::string OrderedIndex(const std::string& indexText, const LevelLibrary& library,
                         const std::map<std::string, int>& measured, std::string& error,
                         const std::map<std::string, double>* scores) {
    const nlohmann::json index = nlohmann::json::parse(indexText, nullptr, false);
    if (!index.is_object()) {
        error = "index.json is not a JSON object";
        return "";
    }
    auto gradeOf = [&](const std::string& file, int fallback) {
        const LevelTemplate* t = library.Find(file);
        auto it = t ? measured.find(t->name) : measured.end();
        return it == measured.end() ? fallback : it->second;
    };
    auto familyOf = [&](const std::string& file) {
        const LevelTemplate* t = library.Find(file);
        return t ? t->family : std::string();
    };
    std::map<std::string, std::vector<std::string>> lists;
    for (const std::string& name : LevelLibrary::ListNames()) {
        if (!index.contains(name) || !index[name].is_array()) {
            error = "index.json has no list " + name;
            return "";
        }
        for (const auto& f : index[name]) lists[name].push_back(f.is_string() ? f.get<std::string>() : f.dump());
    }
    std::map<std::string, std::vector<std::string>> ordered = lists;
    for (const std::string& name : LevelLibrary::ListNames()) {
        if (name.rfind("Start", 0) == 0) continue;
        // Grade by grade; within one, the families take turns in the order they first came.
        std::vector<std::string>& files = ordered[name];
        std::map<int, std::vector<std::string>> byGrade;
        // A file without a measurement takes the grade of the file before it, or 1 at the head:
        // measured 2, none, 4 sorts as 2, 2, 4.
        int last = 1;
        for (const std::string& f : files) byGrade[last = gradeOf(f, last)].push_back(f);
        files.clear();
        for (auto& [grade, members] : byGrade) {
            std::vector<std::string> order;
            std::map<std::string, std::vector<std::string>> queue;
            for (const std::string& f : members) {
                const std::string fam = familyOf(f);
                if (!queue.count(fam)) order.push_back(fam);
                queue[fam].push_back(f);
            }
            // Each round takes one file from every family that still has one. Families A, A, B, C,
            // A of one grade come out as A, B, C, A, A.
            for (size_t round = 0;; ++round) {
                bool any = false;
                for (const std::string& fam : order)
                    if (round < queue[fam].size()) {
                        files.push_back(queue[fam][round]);
                        any = true;
                    }
                if (!any) break;
            }
        }
    }

    // The shipped regular and boss lists along the curve. Walking the first levels as the generator
    // plays them, each entry is filled when it first comes up: the opening takes the gentlest;
    // after it a breather comes whenever the rule would otherwise break; the other entries before
    // kCurveSettled climb through the gentler half of the rest, and from there (and wherever the
    // curve plays an entry twice) the harder rest comes in a steady mix.
    const std::vector<std::string> shipped = ShippedListNames();
    const std::vector<std::string>& startFiles = lists[shipped[0]];
    const std::vector<PlayedLevel> levels =
        ShippedLevels(static_cast<int>(startFiles.size()), static_cast<int>(ordered[shipped[1]].size()),
                      static_cast<int>(ordered[shipped[2]].size()), kCurveLevels);
    // Index 0 is the regular list and 1 the boss list, as in pools, slots and placed; the shipped
    // name is at k + 1. A start level would also give 0, so it has to be filtered out first.
    auto poolOf = [](const PlayedLevel& p) { return p.kind == PlayedLevel::Boss ? 1 : 0; };
    // Opening and Breather take the gentlest template left. In the regular list, Early takes the
    // lowest of those above kBreatherGrade, and Late spreads what remains.
    enum Role { Opening, Breather, Early, Late };
    struct Slot {
        size_t level;  // index into levels of the first time the entry plays
        Role role;
    };
    std::vector<std::map<int, Slot>> slots(2);  // entry -> its role
    CurvePool pools[2];
    std::vector<std::vector<int>> placed(2);  // entry -> pool index
    // twice holds the slots that play more than once within the curve. breathe collects those
    // forced to be breathers and lives outside the attempts, since it is what one attempt passes
    // on to the next.
    std::set<std::pair<int, int>> twice, breathe;
    {
        std::set<std::pair<int, int>> seen;
        for (const PlayedLevel& l : levels) {
            if (l.kind == PlayedLevel::Start) continue;
            const std::pair<int, int> slot{poolOf(l), l.entry};
            if (seen.insert(slot).second) continue;
            twice.insert(slot);
        }
    }
    // Period 1 plays some entries again in an order of its own: where that leaves a stretch
    // without a breather, one of those entries becomes one, and the lists are laid out again.
    for (int attempt = 0; attempt < 40; ++attempt) {
        for (int k = 0; k < 2; ++k) pools[k] = CurvePool{};
        slots.assign(2, {});
        for (int k = 0; k < 2; ++k) {
            CurvePool& p = pools[k];
            // By grade, then gentlest first (by score, else by file name): the layout depends on
            // the set and its measures, not on the order it was read in, so writing it again
            // changes nothing.
            std::vector<std::tuple<int, double, std::string>> byGrade;
            int last = 1;
            for (const std::string& f : lists[shipped[static_cast<size_t>(k + 1)]]) {
                const LevelTemplate* t = library.Find(f);
                auto it = t && scores ? scores->find(t->name) : std::map<std::string, double>::const_iterator();
                const double score = t && scores && it != scores->end() ? it->second : 0;
                byGrade.emplace_back(last = gradeOf(f, last), score, f);
            }
            std::sort(byGrade.begin(), byGrade.end());
            for (const auto& [grade, score, f] : byGrade) {
                p.files.push_back(f);
                p.grades.push_back(grade);
                p.families.push_back(familyOf(f));
            }
            p.used.assign(p.files.size(), false);
        }
        for (size_t i = 0; i < levels.size(); ++i) {
            const PlayedLevel& l = levels[i];
            if (l.kind == PlayedLevel::Start || slots[static_cast<size_t>(poolOf(l))].count(l.entry)) continue;
            const bool again = twice.count({poolOf(l), l.entry}) > 0;
            // Tested in order of weight: an opening level stays Opening even if its entry is in
            // breathe, and an entry played again is Late even before kCurveSettled, so the climb
            // holds only entries that play once.
            const Role role = l.level <= kCurveOpening              ? Opening
                              : breathe.count({poolOf(l), l.entry}) ? Breather
                              : l.level >= kCurveSettled || again   ? Late
                                                                    : Early;
            slots[static_cast<size_t>(poolOf(l))][l.entry] = {i, role};
        }
        // The bosses first: the walk below needs their grades.
        for (int k = 0; k < 2; ++k) placed[static_cast<size_t>(k)].assign(pools[k].files.size(), -1);
        auto roleOf = [&](const PlayedLevel& l) { return slots[static_cast<size_t>(poolOf(l))].at(l.entry).role; };
        // Returns -1 for an entry not filled yet, which the callers test for. A start level takes
        // its grade from the start list itself, with 1 when nothing was measured.
        auto gradeAt = [&](const PlayedLevel& l) -> int {
            if (l.kind == PlayedLevel::Start)
                return l.entry < static_cast<int>(startFiles.size())
                           ? gradeOf(startFiles[static_cast<size_t>(l.entry)], 1)
                           : 1;
            const int at = placed[static_cast<size_t>(poolOf(l))][static_cast<size_t>(l.entry)];
            return at < 0 ? -1 : pools[poolOf(l)].grades[static_cast<size_t>(at)];
        };
        // Early entries climb through the gentlest of what is left; late ones spread the rest so each
        // stretch holds its mix (the grade that keeps the running total nearest the mean).
        auto fill = [&](int k, const std::function<bool(const PlayedLevel&)>& which) {
            // Fills the Early and Late entries of one list that are still open; Opening and
            // Breather ones belong to placeFixed. Slots come in entry order, so the levels are
            // sorted to hand templates out in order of play.
            CurvePool& p = pools[k];
            std::vector<size_t> early, late;
            for (const auto& [entry, slot] : slots[static_cast<size_t>(k)]) {
                const PlayedLevel& l = levels[slot.level];
                if (!which(l) || placed[static_cast<size_t>(k)][static_cast<size_t>(entry)] >= 0) continue;
                if (slot.role == Opening || slot.role == Breather) continue;
                (slot.role == Early ? early : late).push_back(slot.level);
            }
            std::sort(early.begin(), early.end());
            std::sort(late.begin(), late.end());
            // Bosses have no breathers of their own to keep: their climb takes any grade.
            const bool boss = k == 1;
            for (size_t i : early)
                placed[static_cast<size_t>(k)][static_cast<size_t>(levels[i].entry)] = p.Lowest(boss);
            // Each grade left comes back at its own even pace over the late entries.
            std::map<int, int> left, taken;
            for (size_t i = 0; i < p.files.size(); ++i)
                if (!p.used[i] && (boss || p.grades[i] > kBreatherGrade)) ++left[p.grades[i]];
            for (size_t j = 0; j < late.size(); ++j) {
                int best = -1;
                double behind = -1e9;
                for (const auto& [g, n] : left) {
                    if (taken[g] >= n) continue;
                    // How far grade g lags behind an even pace. With two of grade 3 and four of
                    // grade 5 over six entries, the first step compares 2/6 with 4/6 and takes 5,
                    // the second compares 4/6 with 8/6 - 1 and takes 3, and the whole order
                    // becomes 5, 3, 5, 5, 3, 5.
                    const double b = double(n) * double(j + 1) / double(late.size()) - taken[g];
                    if (b > behind + 1e-9) best = g, behind = b;
                }
                // When the counted grades are used up it asks for 5 and takes the nearest left.
                // The flag must be true for a gentle boss, or the first pass of TakeGrade would
                // leave out its grade.
                const int at = p.TakeGrade(best < 0 ? 5 : best, boss && best >= 0 && best <= kBreatherGrade);
                placed[static_cast<size_t>(k)][static_cast<size_t>(levels[late[j]].entry)] = at;
                if (at >= 0) ++taken[p.grades[static_cast<size_t>(at)]];
            }
        };
        // Fills an entry whose role fixes what it gets, at most once; Early and Late entries are
        // left for fill. If no breather remains, Lowest gives the gentlest of the harder
        // templates.
        auto placeFixed = [&](int k, const PlayedLevel& l) {
            int& at = placed[static_cast<size_t>(k)][static_cast<size_t>(l.entry)];
            if (at >= 0) return;
            const Role role = roleOf(l);
            if (role == Opening) at = pools[k].Lowest(true);
            else if (role == Breather) at = pools[k].Lowest(true);
        };
        for (const PlayedLevel& l : levels)
            if (l.kind == PlayedLevel::Boss) placeFixed(1, l);
        fill(1, [](const PlayedLevel&) { return true; });
        // The regular list: walk the levels, turning an entry into a breather where the rule needs one.
        int run = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            const PlayedLevel& l = levels[i];
            if (l.kind == PlayedLevel::Regular && placed[0][static_cast<size_t>(l.entry)] < 0 &&
                slots[0].at(l.entry).level == i) {
                Slot& slot = slots[0].at(l.entry);
                const PlayedLevel* next = i + 1 < levels.size() ? &levels[i + 1] : nullptr;
                const int nextGrade = next ? gradeAt(*next) : -1;
                // Start levels are ruled out before roleOf is called: they have no slot, so at
                // would throw or answer for a regular entry of the same number.
                const bool nextHard = next && next->kind != PlayedLevel::Start &&
                                      (nextGrade > kBreatherGrade ||
                                       (nextGrade < 0 && (roleOf(*next) == Early || roleOf(*next) == Late)));
                // An entry played again is better kept off the breathers: the next period would hold
                // it again as one, on top of its own rhythm.
                const bool nextAgain = next && next->kind == PlayedLevel::Regular && twice.count({0, next->entry}) &&
                                       placed[0][static_cast<size_t>(next->entry)] < 0 && !twice.count({0, l.entry});
                // A breather is due when the stretch is at its limit, or one short of it when the
                // next level is hard or better kept off. With a limit of 3 and run at 2, staying
                // hard makes 3 and a hard boss next would make 4, so this entry gives way now.
                if (slot.role != Opening && l.level > kCurveOpening &&
                    (run >= kMaxWithoutBreather || (run == kMaxWithoutBreather - 1 && (nextHard || nextAgain))))
                    slot.role = Breather;
                placeFixed(0, l);
                if (slot.role == Early || slot.role == Late) {
                    run = run + 1;  // filled below; not a breather
                    continue;
                }
            }
            // Bosses, start levels and repeats land here too. An unknown grade lengthens the
            // stretch like a hard one, since an entry still open at this point is Early or Late.
            const int g = gradeAt(l);
            run = g >= 0 && g <= kBreatherGrade ? 0 : run + 1;
        }
        // Breathers to spare go to the climb, evenly.
        {
            std::vector<int> early;
            for (const auto& [entry, slot] : slots[0])
                if (slot.role == Early) early.push_back(entry);
            std::sort(early.begin(), early.end(),
                      [&](int a, int b) { return slots[0].at(a).level < slots[0].at(b).level; });
            // Spare breathers go to Early entries at even distances: with 10 entries and 2 to
            // spare, 10 * 1 / 4 = 2 and 10 * 3 / 4 = 7. With more breathers than entries the index
            // repeats, and an entry already filled is skipped.
            const int spare = pools[0].Left(true);
            for (int j = 0; j < spare && !early.empty(); ++j) {
                const size_t pick = early.size() * (2 * static_cast<size_t>(j) + 1) / (2 * static_cast<size_t>(spare));
                if (pick >= early.size()) break;
                const int entry = early[pick];
                if (placed[0][static_cast<size_t>(entry)] >= 0) continue;
                placed[0][static_cast<size_t>(entry)] = pools[0].Lowest(true);
            }
        }
        fill(0, [](const PlayedLevel&) { return true; });
        // Checks the finished layout against the same limit as CurveBreaks, now with the repeated
        // plays and all grades in place. It stops at the first stretch that is too long.
        int stretch = 0;
        size_t from = 0;
        bool again = false;
        for (size_t i = 0; i < levels.size() && !again; ++i) {
            const int g = gradeAt(levels[i]);
            if (levels[i].level <= kCurveCalmEnd || (g >= 0 && g <= kBreatherGrade)) {
                stretch = 0;
                continue;
            }
            if (stretch++ == 0) from = i;
            if (stretch <= kMaxWithoutBreather) continue;
            // The latest entry of the stretch that is played again and not a breather yet.
            for (size_t j = i + 1; j-- > from && !again;) {
                const PlayedLevel& l = levels[j];
                if (l.kind == PlayedLevel::Start || !twice.count({poolOf(l), l.entry}) || roleOf(l) == Opening)
                    continue;
                // insert reports false for an entry forced in an earlier attempt, and the search
                // then moves back to an older one. A new entry ends both loops and leads to
                // another attempt, so breathe grows with each retry.
                again = breathe.insert({poolOf(l), l.entry}).second;
            }
            if (!again) break;
        }
        if (!again) break;
    }
    for (int k = 0; k < 2; ++k) {
        CurvePool& p = pools[k];
        std::vector<std::string> files(p.files.size());
        std::vector<bool> filled(p.files.size(), false);
        for (size_t e = 0; e < files.size(); ++e) {
            const int at = placed[static_cast<size_t>(k)][e];
            if (at >= 0) {
                files[e] = p.files[static_cast<size_t>(at)];
                filled[e] = true;
            }
        }
        // Entries the curve does not reach keep the grade order of what is left.
        size_t next = 0;
        // next moves only forward and the pool is sorted, so the leftover files fill the open
        // places from gentle to hard. Together with the entries above, each pool file lands in one
        // place.
        for (size_t e = 0; e < files.size(); ++e) {
            if (filled[e]) continue;
            while (next < p.used.size() && p.used[next]) ++next;
            if (next >= p.used.size()) break;
            p.used[next] = true;
            files[e] = p.files[next];
        }
        ordered[shipped[static_cast<size_t>(k + 1)]] = files;
    }

    std::string text = "{\n";
    bool first = true;
    auto key = [&](const std::string& k) {
        text += first ? "" : ",\n";
        first = false;
        text += "  " + nlohmann::json(k).dump() + ": ";
    };
    if (index.contains("comment")) {
        key("comment");
        text += index["comment"].dump();
    }
    for (const std::string& name : LevelLibrary::ListNames()) {
        const std::vector<std::string>& files = ordered[name];
        key(name);
        // Wrapped as the designers write it: a few names a line.
        std::string line = "[";
        // Two spaces, two quotes, a colon, a space and the bracket make the 7.
        const size_t indent = name.size() + 7;  // under the first name
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string item = nlohmann::json(files[i]).dump() + (i + 1 < files.size() ? "," : "]");
            // Breaks before an item that would make the line too long, counted with the indent.
            // The test for the bare bracket keeps the first name on the key's line, whatever its
            // length.
            if (indent + line.size() + item.size() + 1 > 124 && line != "[") {
                text += line + "\n" + std::string(indent, ' ');
                line.clear();
            } else if (line != "[") {
                line += " ";
            }
            line += item;
        }
        if (files.empty()) line += "]";
        text += line;
    }
    text += "\n}\n";
    return text;
}

} // namespace app

// The level checker. Each run puts one template into every list of the level generator and
// rebuilds the level at a number that makes it a boss level when the template is one, so the
// template plays exactly as the game would place it.
#include "app/level_checker.h"

#include "app/play_checks.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/flow/ab_test_variables.h"
#include "game/flow/game_manager.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "game/level/level_template.h"

namespace app {
namespace {

struct Row {
    std::string list, name;
    bool shipped = false;
    int runs = 0, completed = 0, perfect = 0, stuck = 0, escapes = 0;
    int minFilled = 0, maxFilled = 0;  // the spread tells a designer where to set the targets
    double filled = 0, stars = 0, sim = 0;
};

// The lists the shipped flags play from.
std::set<std::string> ShippedLists(const ABTestFlags& f) {
    std::set<std::string> s;
    s.insert(f.hasNoObstacles ? "StartLevelTemplatesWithoutObstacles" : "StartLevelTemplates");
    s.insert(f.hasNoObstacles ? "LevelTemplatesWithoutObstacles"
             : f.isMixedLevels ? "LevelMixedTemplates"
                               : "LevelTemplates");
    if (f.withBossLevels) s.insert("BossLevelTemplates");
    return s;
}

} // namespace

namespace scripts {

Script<int> RunLevelChecker(engine::World& world, Options o, std::FILE* out, BotSettings s) {
    PlayChecks* checks = PlayChecks::Install(world, out);
    const int violationsBefore = checks->Total();
    if (auto style = ParseBotStyle(o.bot); style && *style != BotStyle::Mixed) s.style = *style;
    s.seed = o.seed;
    if (!co_await scripts::WaitForLevelReady(1200)) {
        std::fprintf(out, "check-levels: no playable level (stage %s)\n", world.CurrentStage().c_str());
        co_return 1;
    }
    GameManager* gm = GameManager::instance();
    LevelManager* lm = LevelManager::instance();
    // The runs complete and fail levels, which saves progress: keep the player's to put back.
    struct Progress {
        int CurrentLevel, GemCounter, BestScore, LeaderBoardScore, LastLeaderBoardScore;
    } const before{gm->CurrentLevel, gm->GemCounter, gm->BestScore, gm->LeaderBoardScore, gm->LastLeaderBoardScore};

    ABTestVariables* ab = ABTestVariables::instance();
    const bool withBoss = ab && ab->WithBossLevels();
    const int bossLevel = withBoss ? (ab->BossLevelEveryFive() ? 6 : 11) : 1;
    const std::set<std::string> shipped = ShippedLists(ABTestFlags{});
    const int runs = o.runs > 0 ? o.runs : 5;

    std::vector<Row> rows;
    const LevelLibrary& lib = LevelLibrary::Get();
    for (const std::string& listName : LevelLibrary::ListNames()) {
        const auto& list = lib.List(listName);
        for (size_t ti = 0; ti < list.size(); ++ti) {
            const LevelTemplate* t = list[ti];
            Row row;
            row.list = listName;
            row.name = t->name;
            row.shipped = shipped.count(listName) > 0;
            const bool boss = listName == "BossLevelTemplates";
            for (int run = 0; run < runs; ++run) {
                LevelManager::TemplateList one{t};
                lm->StartLevelTemplates = lm->StartLevelTemplatesWithoutObstacles = lm->LevelTemplates = one;
                lm->LevelMixedTemplates = lm->LevelTemplatesWithoutObstacles = lm->BossLevelTemplates = one;
                world.GetRandom().Seed(o.seed + 7919u * static_cast<uint32_t>(run) +
                                       104729u * static_cast<uint32_t>(ti + 1));
                gm->CurrentLevel = boss ? bossLevel : 1;
                gm->Reset();
                if (!co_await scripts::WaitForLevelReady(120)) {
                    engine::Log::Error("check-levels: ", t->name, " did not build");
                    row.runs++;
                    row.stuck++;
                    continue;
                }
                LevelRun r = co_await scripts::PlayCurrentLevel(world, s);
                row.runs++;
                row.completed += r.result == "completed";
                row.stuck += r.result == "stuck";
                row.escapes += r.wallEscapes;
                row.perfect += r.result == "completed" && r.filled >= r.perfect;
                row.minFilled = row.runs == 1 ? r.filled : std::min(row.minFilled, r.filled);
                row.maxFilled = std::max(row.maxFilled, r.filled);
                row.filled += r.filled;
                row.stars += r.stars;
                row.sim += r.simSeconds;
            }
            rows.push_back(row);
        }
    }

    std::fprintf(out, "%-38s %-14s %5s %9s %8s %11s %7s %7s %10s %10s %6s %8s\n", "list", "template", "runs",
                 "complete", "perfect", "mean_filled", "min", "max", "mean_stars", "mean_sim_s", "stuck", "escapes");
    bool ok = true;
    int neverCompleted = 0, stuckRuns = 0, escapes = 0;
    for (const Row& r : rows) {
        double n = r.runs > 0 ? r.runs : 1;
        std::fprintf(out, "%-38s %-14s %5d %8.0f%% %7.0f%% %11.1f %7d %7d %10.2f %10.1f %6d %8d%s\n", r.list.c_str(),
                     r.name.c_str(), r.runs, 100.0 * r.completed / n, 100.0 * r.perfect / n, r.filled / n, r.minFilled,
                     r.maxFilled, r.stars / n, r.sim / n, r.stuck, r.escapes,
                     r.shipped && r.completed == 0 ? "  NEVER COMPLETED" : "");
        if (r.shipped && r.completed == 0) ++neverCompleted;
        stuckRuns += r.stuck;
        escapes += r.escapes;
    }
    const int violations = checks->Total() - violationsBefore;
    ok = neverCompleted == 0 && stuckRuns == 0 && escapes == 0 && violations == 0;
    std::fprintf(out,
                 "check-levels: templates=%zu runs=%d never_completed=%d stuck=%d wall_escapes=%d violations=%d "
                 "result=%s\n",
                 rows.size(), runs, neverCompleted, stuckRuns, escapes, violations, ok ? "ok" : "FAILED");
    std::fflush(out);

    // Leave the player's progress and the level lists as they were.
    gm->CurrentLevel = before.CurrentLevel;
    gm->GemCounter = before.GemCounter;
    gm->BestScore = before.BestScore;
    gm->LeaderBoardScore = before.LeaderBoardScore;
    gm->LastLeaderBoardScore = before.LastLeaderBoardScore;
    gm->SaveData(gm->CurrentLevel);
    lm->UseLibrary(lib);
    gm->Reset();
    co_return ok ? 0 : 1;
}

} // namespace scripts

int RunLevelChecker(engine::World& world, const Options& o, std::FILE* out, BotSettings s) {
    std::function<void(engine::World&)> frame = s.frame;
    return RunScript(world, scripts::RunLevelChecker(world, o, out, std::move(s)), frame);
}

} // namespace app

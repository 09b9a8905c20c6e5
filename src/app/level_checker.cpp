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
#include <cerrno>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// A template's runs are seeded by its name, so moving it in a list (or into another) does not
// change what its runs measure.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

std::vector<CheckPick> PicksOf(const LevelLibrary& lib, const std::vector<std::string>& only, std::string& error) {
    std::vector<CheckPick> picks;
    std::set<std::string> seen;
    for (const std::string& listName : LevelLibrary::ListNames()) {
        const auto& list = lib.List(listName);
        for (size_t ti = 0; ti < list.size(); ++ti) {
            const std::string& name = list[ti]->name;
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            picks.push_back({listName, name, static_cast<int>(ti)});
            seen.insert(name);
        }
    }
    for (const std::string& n : only)
        if (!seen.count(n)) {
            error = "--only: no list holds a template named '" + n + "'";
            return {};
        }
    return picks;
}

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

namespace {

// The rows of one template's styles summed; calm and the best perfect kept apart.
struct TemplateRow {
    TemplateCheck all;
    int calmRuns = 0, calmCompleted = 0;
    int bestPerfect = -1, bestPerfectRuns = 0;
    std::string bestStyle;
};

std::vector<TemplateRow> SumStyles(const std::vector<TemplateCheck>& rows) {
    std::vector<TemplateRow> out;
    for (const TemplateCheck& r : rows) {
        if (out.empty() || out.back().all.list != r.list || out.back().all.name != r.name) {
            out.push_back({});
            out.back().all.list = r.list;
            out.back().all.name = r.name;
        }
        TemplateRow& t = out.back();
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
        a.shipped = a.shipped || r.shipped;
        for (int k = 0; k < 4; ++k) a.stars[k] += r.stars[k];
        if (r.style == "calm") {
            t.calmRuns += r.runs;
            t.calmCompleted += r.completed;
        }
        // Best by share of runs, so styles with different run counts compare fairly.
        const double share = r.runs > 0 ? static_cast<double>(r.perfect) / r.runs : 0;
        const double best = t.bestPerfectRuns > 0 ? static_cast<double>(t.bestPerfect) / t.bestPerfectRuns : -1;
        if (share > best) {
            t.bestPerfect = r.perfect;
            t.bestPerfectRuns = r.runs;
            t.bestStyle = r.style;
        }
    }
    return out;
}

} // namespace

int PrintCheckTable(const std::vector<TemplateCheck>& styleRows, int runs, std::FILE* out) {
    const std::vector<TemplateRow> rows = SumStyles(styleRows);
    std::fprintf(out, "%-38s %-14s %5s %9s %8s %5s %-14s %11s %7s %7s %10s %-15s %10s %6s %8s\n", "list", "template",
                 "runs", "complete", "perfect", "calm", "best_perfect", "mean_filled", "min", "max", "mean_stars",
                 "stars_0/1/2/3", "mean_sim_s", "stuck", "escapes");
    int neverCompleted = 0, stuckRuns = 0, escapes = 0, violations = 0, calmShort = 0, perfectNever = 0;
    for (const TemplateRow& t : rows) {
        const TemplateCheck& r = t.all;
        const double n = r.runs > 0 ? r.runs : 1;
        const double stars = r.stars[1] + 2.0 * r.stars[2] + 3.0 * r.stars[3];
        const std::string dist = std::to_string(r.stars[0]) + "/" + std::to_string(r.stars[1]) + "/" +
                                 std::to_string(r.stars[2]) + "/" + std::to_string(r.stars[3]);
        const std::string calm =
            t.calmRuns > 0 ? std::to_string(static_cast<int>(100.0 * t.calmCompleted / t.calmRuns + 0.5)) + "%" : "-";
        const std::string best =
            t.bestPerfectRuns > 0
                ? std::to_string(static_cast<int>(100.0 * t.bestPerfect / t.bestPerfectRuns + 0.5)) + "% " + t.bestStyle
                : "-";
        const bool never = r.shipped && r.completed == 0;
        const bool lowCalm = r.shipped && t.calmRuns > 0 && t.calmCompleted < kMinCalmCompletion * t.calmRuns - 1e-9;
        const bool noPerfect = r.shipped && r.runs > 0 && r.perfect == 0;
        std::string notes;
        if (never) notes += "  NEVER COMPLETED";
        if (lowCalm) notes += "  CALM BELOW 70%";
        if (noPerfect) notes += "  PERFECT NEVER REACHED";
        std::fprintf(out, "%-38s %-14s %5d %8.0f%% %7.0f%% %5s %-14s %11.1f %7d %7d %10.2f %-15s %10.1f %6d %8d%s\n",
                     r.list.c_str(), r.name.c_str(), r.runs, 100.0 * r.completed / n, 100.0 * r.perfect / n,
                     calm.c_str(), best.c_str(), r.filled / n, r.minFilled, r.maxFilled, stars / n, dist.c_str(),
                     r.sim / n, r.stuck, r.escapes, notes.c_str());
        neverCompleted += never;
        calmShort += lowCalm;
        perfectNever += noPerfect;
        stuckRuns += r.stuck;
        escapes += r.escapes;
        violations += r.violations;
    }
    const bool ok =
        neverCompleted == 0 && calmShort == 0 && perfectNever == 0 && stuckRuns == 0 && escapes == 0 && violations == 0;
    std::fprintf(out,
                 "check-levels: templates=%zu runs=%d never_completed=%d calm_below_70=%d perfect_never=%d stuck=%d "
                 "wall_escapes=%d violations=%d result=%s\n",
                 rows.size(), runs, neverCompleted, calmShort, perfectNever, stuckRuns, escapes, violations,
                 ok ? "ok" : "FAILED");
    std::fflush(out);
    return ok ? 0 : 1;
}

std::string EncodeCheck(const TemplateCheck& c) {
    std::ostringstream s;
    s.precision(17);
    s << c.list << ' ' << c.name << ' ' << c.style << ' ' << c.shipped << ' ' << c.runs << ' ' << c.completed << ' ' << c.perfect << ' '
      << c.stuck << ' ' << c.escapes << ' ' << c.violations << ' ' << c.minFilled << ' ' << c.maxFilled << ' '
      << c.filled << ' ' << c.sim;
    for (int k : c.stars) s << ' ' << k;
    return s.str();
}

bool DecodeCheck(const std::string& line, TemplateCheck& c) {
    std::istringstream s(line);
    s >> c.list >> c.name >> c.style >> c.shipped >> c.runs >> c.completed >> c.perfect >> c.stuck >> c.escapes >>
        c.violations >> c.minFilled >> c.maxFilled >> c.filled >> c.sim;
    for (int& k : c.stars) s >> k;
    std::string rest;
    return !s.fail() && !(s >> rest);
}

namespace scripts {

Script<TemplateCheck> CheckTemplate(engine::World& world, CheckPick pick, int runs, uint32_t seed, BotSettings s) {
    PlayChecks* checks = PlayChecks::Install(world);
    const int violationsBefore = checks->Total();
    GameManager* gm = GameManager::instance();
    LevelManager* lm = LevelManager::instance();
    ABTestVariables* ab = ABTestVariables::instance();
    const bool withBoss = ab && ab->WithBossLevels();
    const int bossLevel = withBoss ? (ab->BossLevelEveryFive() ? 6 : 11) : 1;
    const bool boss = pick.list == "BossLevelTemplates";

    TemplateCheck row;
    row.list = pick.list;
    row.name = pick.name;
    row.style = BotStyleName(pick.style);
    s.style = pick.style;
    row.shipped = ShippedLists(ABTestFlags{}).count(pick.list) > 0;
    const auto& list = LevelLibrary::Get().List(pick.list);
    if (pick.index < 0 || pick.index >= static_cast<int>(list.size()) || list[pick.index]->name != pick.name) {
        engine::Log::Error("check-levels: ", pick.list, " has no ", pick.name, " at ", pick.index);
        row.runs = row.stuck = runs;
        co_return row;
    }
    const LevelTemplate* t = list[pick.index];
    for (int run = 0; run < runs; ++run) {
        LevelManager::TemplateList one{t};
        lm->StartLevelTemplates = lm->StartLevelTemplatesWithoutObstacles = lm->LevelTemplates = one;
        lm->LevelMixedTemplates = lm->LevelTemplatesWithoutObstacles = lm->BossLevelTemplates = one;
        world.GetRandom().Seed(seed + 7919u * static_cast<uint32_t>(run) +
                               104729u * NameSeed(t->name));
        gm->CurrentLevel = boss ? bossLevel : 1;
        gm->Reset();
        if (!co_await scripts::WaitForLevelReady(120)) {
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
    co_return row;
}

Script<int> CheckOne(engine::World& world, Options o, CheckPick pick, TemplateCheck* into) {
    BotSettings s;
    s.seed = o.seed;
    const int runs = o.runs > 0 ? o.runs : 5;
    if (!co_await scripts::WaitForLevelReady(1200)) {
        engine::Log::Error("check-levels: no playable level (stage ", world.CurrentStage(), ")");
        co_return 1;
    }
    *into = co_await CheckTemplate(world, std::move(pick), runs, o.seed, s);
    co_return 0;
}

Script<int> RunLevelChecker(engine::World& world, Options o, std::FILE* out, BotSettings s) {
    PlayChecks::Install(world, out);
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

    const int runs = o.runs > 0 ? o.runs : 5;
    const LevelLibrary& lib = LevelLibrary::Get();
    std::string error;
    const std::vector<CheckPick> picks = WithStyles(PicksOf(lib, o.only, error), o.bot);
    if (!error.empty()) {
        std::fprintf(out, "check-levels: %s\n", error.c_str());
        co_return 2;
    }
    std::vector<TemplateCheck> rows;
    for (const CheckPick& pick : picks) rows.push_back(co_await CheckTemplate(world, pick, runs, o.seed, s));
    const int rc = PrintCheckTable(rows, runs, out);

    // Leave the player's progress and the level lists as they were.
    gm->CurrentLevel = before.CurrentLevel;
    gm->GemCounter = before.GemCounter;
    gm->BestScore = before.BestScore;
    gm->LeaderBoardScore = before.LeaderBoardScore;
    gm->LastLeaderBoardScore = before.LastLeaderBoardScore;
    gm->SaveData(gm->CurrentLevel);
    lm->UseLibrary(lib);
    gm->Reset();
    co_return rc;
}

} // namespace scripts

int RunLevelChecker(engine::World& world, const Options& o, std::FILE* out, BotSettings s) {
    std::function<void(engine::World&)> frame = s.frame;
    return RunScript(world, scripts::RunLevelChecker(world, o, out, std::move(s)), frame);
}

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int RunLevelCheckerJobs(const std::vector<CheckPick>& picks, int jobs, int runs,
                        const std::function<TemplateCheck(const CheckPick&)>& check, std::FILE* out) {
    jobs = std::max(1, jobs);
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
    return PrintCheckTable(rows, runs, out);
}

} // namespace app

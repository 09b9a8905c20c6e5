// A long career: what a level's statistics saves and a simulated second of play cost on a store
// that already holds 3,000 levels of statistics records (saved whole, as earlier builds kept them)
// against a fresh store. One line per store, then the ratios:
//   career: store=fresh|level3000 save_ms_per_level=X write_kb_per_level=W cpu_ms_per_sim_s=C levels=N
//   career: save_ratio=R cpu_ratio=Q
// save_ms_per_level: median wall time of the twelve statistics calls a played level makes (start,
// completion, their once-per-player and every-time records and the event log); write_kb_per_level:
// bytes the process wrote per level (/proc/self/io wchar); cpu_ms_per_sim_s: process CPU per
// simulated second while the bot plays levels 3001 on. Run it on one core:
// taskset -c 3 bench_career_bench [--quick]
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "boss_scene.h"
#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "game/host/um_check.h"
#include "game/host/umeng_dis_mgr.h"

namespace {
using namespace boss_scene;

constexpr int kCareer = 3000;

long long WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string k;
    long long v = 0;
    while (io >> k >> v)
        if (k == "wchar:") return v;
    return 0;
}

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The records 3,000 levels leave, saved whole as the build before entry saves wrote them.
void FillCareer(engine::Storage& s) {
    engine::Json people = engine::Json::object(), number = engine::Json::object();
    people["new01"] = true;
    people["new02"] = true;
    for (int l = 1; l <= kCareer; ++l)
        for (const char* k : {"all01", "all03"}) people[k + std::to_string(l)] = true;
    number["all02"] = kCareer;
    number["all04"] = kCareer;
    s.Saves().Save(UmengDisMgr::LocalKey, people);
    s.Saves().Save(UmengDisMgr::Localkey2, number);
}

struct Result {
    double saveMs = 0, writeKb = 0, cpuPerSim = 0;
    int levels = 0;
};

Result Measure(bool career, int saveLevels, int playLevels) {
    Result r;
    {
        // The statistics calls of levels 3001 on, as the game makes them.
        Game g(kCareer + 1);
        if (career) {
            FillCareer(g.storage);
            UmengDisMgr::Depose(g.world);
        }
        auto& stats = UmengDisMgr::Instance(g.world);
        std::vector<double> ms, kb;
        for (int i = 0; i < saveLevels; ++i) {
            const std::string l = std::to_string(kCareer + 1 + i);
            const long long w0 = WrittenBytes();
            auto t = Clock::now();
            stats.CountOnPeoples("all01", l);
            stats.CountOnNumber("all02", l);
            stats.CountOnPeoples("all03", l);
            stats.CountOnNumber("all04", l);
            ms.push_back(MsSince(t));
            kb.push_back(static_cast<double>(WrittenBytes() - w0) / 1024.0);
        }
        r.saveMs = Median(ms);
        r.writeKb = Median(kb);
    }
    {
        Game g(kCareer + 1);
        if (career) {
            FillCareer(g.storage);
            UmengDisMgr::Depose(g.world);
        }
        app::BotSettings bot;
        double sim = 0;
        const double cpu0 = CpuMs();
        for (int i = 0; i < playLevels; ++i) {
            const double sim0 = g.world.GetTime().time;
            if (i > 0) g.gm().NextLevel();
            if (!app::WaitForLevelReady(g.world, bot)) break;
            app::LevelRun run = app::PlayCurrentLevel(g.world, bot);
            app::GoOnAfter(g.world, bot, run);
            sim += g.world.GetTime().time - sim0;
            ++r.levels;
        }
        r.cpuPerSim = (CpuMs() - cpu0) / sim;
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int saveLevels = quick ? 20 : 200, playLevels = quick ? 10 : 60;
    Result fresh = Measure(false, saveLevels, playLevels);
    Result old = Measure(true, saveLevels, playLevels);
    for (auto [name, r] : {std::pair{"fresh", fresh}, std::pair{"level3000", old}})
        std::printf("career: store=%s save_ms_per_level=%.3f write_kb_per_level=%.1f cpu_ms_per_sim_s=%.2f levels=%d\n", name,
                    r.saveMs, r.writeKb, r.cpuPerSim, r.levels);
    std::printf("career: save_ratio=%.2f cpu_ratio=%.2f\n", old.saveMs / fresh.saveMs, old.cpuPerSim / fresh.cpuPerSim);
    return 0;
}

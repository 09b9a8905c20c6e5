// A headless run is a function of the build, the data, the seed and the input: pinned golden
// lines, one seed twice (in this process and in two others), five seeds five runs, and recorded
// runs that replay to the same lines or are refused whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"

namespace {
struct Outcome {
    int rc = -1;
    std::string out;
};

std::string Dir(const std::string& name) {
    std::string d = std::string(BALLMAZE_TEST_TMP) + "/replay-" + name;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

Outcome RunShell(const std::string& cmd);
Outcome RunProcess(const std::string& args, const std::string& env = "") {
    return RunShell(env + (env.empty() ? "" : " ") + std::string(BALLMAZE_BIN) + " " + args + " 2>&1");
}
Outcome RunShell(const std::string& cmd) {
    Outcome o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    int status = pclose(p);
    o.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

Outcome RunInProcess(std::vector<std::string> args) {
    args.insert(args.begin(), "ballmaze");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    Outcome o;
    o.rc = app::Run(static_cast<int>(argv.size()), argv.data());
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

// The level lines and the summary, without the wall-clock fields.
std::vector<std::string> Results(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    static const std::regex wall(" wall_(ms|s)=[0-9.]+");
    while (std::getline(in, line))
        if (line.rfind("level=", 0) == 0 || line.rfind("autoplay:", 0) == 0 || line.rfind("replay:", 0) == 0)
            lines.push_back(std::regex_replace(line, wall, ""));
    return lines;
}

std::vector<std::string> LevelLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& l : Results(out))
        if (l.rfind("level=", 0) == 0) lines.push_back(l);
    return lines;
}

std::string Autoplay(const std::string& dir, int levels, int seed, const std::string& extra = "") {
    return "--headless --autoplay --levels " + std::to_string(levels) + " --bot mixed --seed " + std::to_string(seed) +
           " --data-dir " + dir + (extra.empty() ? "" : " " + extra);
}

std::vector<std::string> Split(const std::string& args) {
    std::vector<std::string> v;
    std::istringstream in(args);
    for (std::string a; in >> a;) v.push_back(a);
    return v;
}
} // namespace

// Pinned: any change to physics, levels, generator or bot shows here. When a change is meant,
// take the new lines from `ballmaze --headless --autoplay --levels 12 --bot mixed --seed 7`.
TEST(Determinism, SeededAutoplayOfTheFirstTwelveLevelsIsPinned) {
    const std::vector<std::string> golden = {
#include "replay_golden.inc"
    };
    Outcome o = RunProcess(Autoplay(Dir("golden"), 12, 7));
    EXPECT_EQ(o.rc, 0) << o.out;
    EXPECT_EQ(Results(o.out), golden) << o.out;
}

TEST(Determinism, OneSeedGivesOneRunInThisProcessAndInOthers) {
    const std::string args = Autoplay(Dir("same-a"), 6, 11);
    Outcome first = RunInProcess(Split(args));
    Outcome second = RunInProcess(Split(Autoplay(Dir("same-b"), 6, 11)));
    Outcome p1 = RunProcess(Autoplay(Dir("same-c"), 6, 11));
    Outcome p2 = RunProcess(Autoplay(Dir("same-d"), 6, 11));
    ASSERT_EQ(first.rc, 0) << first.out;
    ASSERT_EQ(LevelLines(first.out).size(), 6u) << first.out;
    EXPECT_EQ(Results(second.out), Results(first.out));
    EXPECT_EQ(Results(p1.out), Results(first.out));
    EXPECT_EQ(Results(p2.out), Results(p1.out));
}

TEST(Determinism, FiveSeedsGiveFiveRuns) {
    std::set<std::vector<std::string>> runs;
    for (int seed = 1; seed <= 5; ++seed) {
        Outcome o = RunProcess(Autoplay(Dir("seed" + std::to_string(seed)), 4, seed));
        ASSERT_EQ(o.rc, 0) << o.out;
        runs.insert(Results(o.out));
    }
    EXPECT_EQ(runs.size(), 5u);
}

TEST(Replay, ARecordedRunReplaysToTheSameLevelLines) {
    const std::string dir = Dir("roundtrip");
    // Started from saved progress, so the recording must carry the store along.
    Outcome seedRun = RunProcess(Autoplay(dir, 2, 4));
    ASSERT_EQ(seedRun.rc, 0) << seedRun.out;
    Outcome recorded = RunProcess(Autoplay(dir, 5, 4, "--record " + dir + "/run.rec"));
    ASSERT_EQ(recorded.rc, 0) << recorded.out;
    ASSERT_EQ(LevelLines(recorded.out).size(), 5u);
    EXPECT_EQ(LevelLines(recorded.out).front().rfind("level=3 ", 0), 0u) << "went on from the saved level";
    Outcome replayed = RunProcess("--headless --replay " + dir + "/run.rec");
    EXPECT_EQ(replayed.rc, 0) << replayed.out;
    EXPECT_EQ(LevelLines(replayed.out), LevelLines(recorded.out)) << replayed.out;
    EXPECT_NE(replayed.out.find("replay: frames="), std::string::npos);
    // The replay kept to a store of its own: the player's progress went on from the recorded run only.
    Outcome after = RunProcess(Autoplay(dir, 1, 4));
    EXPECT_EQ(LevelLines(after.out).front().rfind("level=8 ", 0), 0u) << after.out;
}

TEST(Replay, ADamagedOrForeignRecordingIsRefusedWhole) {
    const std::string dir = Dir("refused");
    Outcome recorded = RunProcess(Autoplay(dir, 1, 2, "--record " + dir + "/run.rec"));
    ASSERT_EQ(recorded.rc, 0) << recorded.out;
    std::ifstream in(dir + "/run.rec");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 50u);
    auto edited = [&](const std::function<void(std::vector<std::string>&)>& edit) {
        std::vector<std::string> l = lines;
        edit(l);
        return l;
    };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* message;
    };
    const Case cases[] = {
        {"another version", edited([](auto& l) { l[1] = "version 0.0.0-other"; }), "this is ballmaze"},
        {"another format", edited([](auto& l) { l[0] = "ballmaze-replay 99"; }), "this game reads format 1"},
        {"a changed time step", edited([](auto& l) {
             for (auto& x : l)
                 if (x.rfind("f ", 0) == 0) {
                     x = "f 0.02 0.02";
                     break;
                 }
         }), "checksum"},
        {"cut off", edited([](auto& l) { l.resize(l.size() / 2); }), "cut off"},
        {"an unknown line", edited([](auto& l) { l.insert(l.begin() + 6, "x 1 2"); }), "unknown line"},
        {"not a recording", {"hello"}, "not a ballmaze recording"},
        {"a line past the bound", edited([](auto& l) { l.insert(l.begin() + 6, "c 0 player " + std::string(1 << 20, 'x')); }),
         "longer than a record may be (1 MiB)"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/bad.rec";
        std::ofstream out(path, std::ios::trunc);
        for (const std::string& l : c.lines) out << l << "\n";
        out.close();
        Outcome o = RunProcess("--headless --replay " + path);
        EXPECT_EQ(o.rc, 2) << c.what << "\n" << o.out;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << c.what << "\n" << o.out;
        EXPECT_TRUE(LevelLines(o.out).empty()) << c.what << ": nothing is played from a refused file";
    }
}

// Only a regular file of a bounded size is read: a device, a pipe or a folder is named for what
// it is, before a byte of it is read (a device that never ends must not fill the memory).
TEST(Replay, OnlyARegularFileWithinItsSizeBoundIsRead) {
    const std::string dir = Dir("not-a-file");
    const std::string fifo = dir + "/pipe.rec", big = dir + "/big.rec";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream out(big);
        out << "ballmaze-replay 1\n";
    }
    std::filesystem::resize_file(big, (std::uintmax_t{64} << 20) + 1);  // sparse: no disk used
    const std::pair<std::string, std::string> cases[] = {
        {dir, dir + ": a folder, not a recording file"},
        {"/dev/zero", "/dev/zero: a device, not a recording file"},
        {fifo, fifo + ": a pipe, not a recording file"},
        {big, big + ": 67108865 bytes, larger than a recording may be (64 MiB)"},
        {dir + "/missing.rec", dir + "/missing.rec: cannot open the recording: No such file or directory"},
    };
    for (const auto& [path, message] : cases) {
        Outcome o = RunProcess("--headless --replay " + path);
        EXPECT_EQ(o.rc, 2) << path << "\n" << o.out;
        EXPECT_NE(o.out.find("cannot replay: " + message), std::string::npos) << o.out;
    }
}

// A recording that cannot be written says so and fails the run; what reached the file has no end
// line, so a replay refuses it as cut off instead of playing a run with a hole in it.
TEST(Record, AWriteThatFailsIsReportedExitsOneAndLeavesNoValidFile) {
    const std::string dir = Dir("record-full");
    Outcome full = RunProcess("--headless --frames 700 --record /dev/full --data-dir " + dir);
    EXPECT_EQ(full.rc, 1) << full.out;
    EXPECT_NE(full.out.find("the recording /dev/full could not be written (No space left on device)"),
              std::string::npos) << full.out;
    // A small file system of its own fills up part way through (where mounting is allowed).
    const std::string mnt = dir + "/small";
    std::filesystem::create_directories(mnt);
    const std::string script = "mount -t tmpfs -o size=16k tmpfs " + mnt + " && " + std::string(BALLMAZE_BIN) +
                               " --headless --frames 2000 --record " + mnt + "/run.rec --data-dir " + dir +
                               "/data 2>&1; echo rc=$?; cp " + mnt + "/run.rec " + dir + "/cut.rec";
    Outcome cut = RunShell("unshare -m sh -c '" + script + "' 2>&1");
    if (cut.out.find("rc=") == std::string::npos) GTEST_SKIP() << "no private mount here: " << cut.out;
    EXPECT_NE(cut.out.find("rc=1"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("could not be written"), std::string::npos) << cut.out;
    Outcome replay = RunProcess("--headless --replay " + dir + "/cut.rec");
    EXPECT_EQ(replay.rc, 2) << replay.out;
    EXPECT_NE(replay.out.find("it was cut off"), std::string::npos) << replay.out;
}

// Stars are shown, not played: with every perfect target moved, a seed plays the same levels to
// the same fills and ball positions (the star and gem effects draw from their own generator).
TEST(Determinism, MovingThePerfectTargetsLeavesThePlayAsItWas) {
    const std::string shipped = std::string(BALLMAZE_ASSET_DIR) + "/levels";
    const std::string moved = Dir("moved-targets") + "/levels";
    std::filesystem::copy(shipped, moved);
    static const std::regex perfect("\"PerfectAmount\": *([0-9]+)");
    for (const auto& e : std::filesystem::directory_iterator(moved)) {
        if (e.path().filename() == "index.json") continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, perfect)) << e.path();
        text = std::regex_replace(text, perfect, "\"PerfectAmount\": " + std::to_string(std::stoi(m[1]) + 7),
                                  std::regex_constants::format_first_only);
        std::ofstream(e.path()) << text;
    }
    // Without the stars and the targets, the lines must match word for word.
    auto played = [](const std::string& out) {
        static const std::regex shown(" perfect=[0-9]+ stars=[0-9]");
        std::vector<std::string> lines;
        for (const std::string& l : Results(out)) lines.push_back(std::regex_replace(l, shown, ""));
        return lines;
    };
    const Outcome a = RunProcess(Autoplay(Dir("targets-a"), 14, 5));
    const Outcome b = RunProcess(Autoplay(Dir("targets-b"), 14, 5), "BALLMAZE_LEVELS_DIR=" + moved);
    ASSERT_EQ(a.rc, 0) << a.out;
    ASSERT_EQ(b.rc, 0) << b.out;
    EXPECT_NE(Results(a.out), Results(b.out)) << "the moved targets must show in the lines";
    EXPECT_EQ(played(a.out), played(b.out));
}

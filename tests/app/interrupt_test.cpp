// Ctrl+C and SIGTERM on the headless modes: the run ends as its end would, with its lines, a
// summary marked interrupted and exit 128 + the signal; a recording gets its end line; the level
// checker's workers go with it. A signal that arrives ignored stays ignored.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string text;
};

Child Start(const std::vector<std::string>& args, bool ignoreInterrupt = false) {
    int fds[2];
    Child c;
    if (pipe(fds) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // As a terminal starts it; or, ignoring Ctrl+C, as a script's background job.
        signal(SIGINT, ignoreInterrupt ? SIG_IGN : SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(BALLMAZE_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BALLMAZE_BIN, argv.data());
        _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads the child's output until `marker` shows (true) or it ends or 60 s pass.
bool ReadUntil(Child& c, const std::string& marker) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (marker.empty() || c.text.find(marker) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        pollfd p{c.out, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) return marker.empty();
        c.text.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// The exit code, or -signal when a signal killed it.
int Finish(Child& c) {
    ReadUntil(c, "");
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string Dir(const std::string& name) {
    std::string d = std::string(BALLMAZE_TEST_TMP) + "/interrupt-" + name;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// Processes whose command line holds `needle` (the level checker's workers carry their parent's).
int ProcessesWith(const std::string& needle) {
    int n = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
        std::stringstream s;
        s << in.rdbuf();
        n += s.str().find(needle) != std::string::npos;
    }
    closedir(proc);
    return n;
}
} // namespace

TEST(Interrupt, CtrlCEndsAnAutoplayWithItsLinesASummaryAndARecordingThatReplays) {
    const std::string dir = Dir("autoplay");
    Child c = Start({"--headless", "--autoplay", "--levels", "400", "--record", dir + "/run.rec", "--data-dir", dir});
    ASSERT_TRUE(ReadUntil(c, "result=")) << c.text;  // a level has ended: the run is well under way
    kill(c.pid, SIGINT);
    EXPECT_EQ(Finish(c), 130) << c.text;
    EXPECT_NE(c.text.find("autoplay: interrupted=1 (signal 2)"), std::string::npos) << c.text;
    EXPECT_NE(c.text.find("autoplay: levels="), std::string::npos) << "the summary of what ran: " << c.text;
    Child replay = Start({"--headless", "--replay", dir + "/run.rec"});
    EXPECT_EQ(Finish(replay), 0) << replay.text;
    EXPECT_NE(replay.text.find("replay: frames="), std::string::npos) << replay.text;
}

TEST(Interrupt, SigtermEndsAFramesRunWithItsSummaryAndAnIgnoredCtrlCStaysIgnored) {
    const std::string dir = Dir("frames");
    Child c = Start({"--headless", "--frames", "100000000", "--verbose", "--data-dir", dir}, true);
    ASSERT_TRUE(ReadUntil(c, "GameManager: ")) << c.text;  // booted, in its frames
    kill(c.pid, SIGINT);  // ignored, as it arrived
    usleep(300 * 1000);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Finish(c), 143) << c.text.substr(c.text.size() > 2000 ? c.text.size() - 2000 : 0);
    EXPECT_NE(c.text.find("ballmaze: stage=Main frames="), std::string::npos);
    EXPECT_NE(c.text.find("ballmaze: interrupted=1 (signal 15)"), std::string::npos);
}

TEST(Interrupt, TheLevelCheckersWorkersEndWithIt) {
    const std::string dir = Dir("check-levels");
    Child c = Start({"--check-levels", "--runs", "3", "--jobs", "3", "--data-dir", dir});
    // Started and checking: its workers are there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ProcessesWith(dir) < 2 && std::chrono::steady_clock::now() < until) usleep(20 * 1000);
    ASSERT_GE(ProcessesWith(dir), 2);
    kill(c.pid, SIGINT);
    EXPECT_EQ(Finish(c), 130) << c.text;
    EXPECT_NE(c.text.find("check-levels: interrupted=1 (signal 2) after "), std::string::npos) << c.text;
    EXPECT_EQ(ProcessesWith(dir), 0) << "no worker outlives its parent";
}

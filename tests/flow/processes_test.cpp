// Real processes on one data directory: the first-launch event reaches the host once per player,
// a second game is turned away, and a killed game keeps what it had saved.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>


#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/data_dir_lock.h"
#include "engine/storage/storage.h"

namespace {
// Runs the game in a shell and returns all it printed. The env prefix stands before the binary, so
// the variable is set for that one process. Reading to the end of the pipe means two calls run one
// after the other, not side by side. The status from pclose is dropped, so a test that wants the
// exit code has the shell print it with "; echo rc=$?". If popen fails the result is an empty
// string.
std::string RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + (env.empty() ? "" : " ") + std::string(BALLMAZE_BIN) + " " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
// Counts matches by searching again one character after the start of the last one, so overlapping
// matches count too: "aa" is found twice in "aaa".
int Occurrences(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}
} // namespace

TEST(Processes, FirstLaunchIsCountedOncePerPlayerAndTheBootReachesTheHost) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes";
    // The first run must find no earlier data, or it would not be a first launch. Both runs then
    // get the same args, so the second starts on what the first left behind.
    std::filesystem::remove_all(dir);
    // The host calls are info lines: on the console with --verbose.
    std::string args = "--headless --platform android --frames 30 --verbose --data-dir " + dir;
    std::string first = RunGame(args);
    std::string second = RunGame(args);
    EXPECT_EQ(Occurrences(first, "umengOnEvent(\"new01\")"), 1) << first;
    EXPECT_EQ(Occurrences(second, "umengOnEvent(\"new01\")"), 0) << second;
    for (const std::string* out : {&first, &second}) {
        EXPECT_EQ(Occurrences(*out, "simulated host: showSplash()"), 1);
        EXPECT_EQ(Occurrences(*out, "simulated host: showBanner()"), 1);
        EXPECT_NE(out->find("ballmaze: stage=Main"), std::string::npos);
    }
}

TEST(Processes, BadArgumentsExitWithTwoAndNameTheProblem) {
    // The args carry their own 2>&1 because the one RunGame appends lands after the semicolon and
    // applies to echo, not to the game.
    std::string out = RunGame("--frames zero 2>&1; echo rc=$?");
    EXPECT_NE(out.find("--frames needs a positive number"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
}

TEST(Processes, BrokenLevelDataStopsTheGameNamingFileFieldAndReason) {
    namespace fs = std::filesystem;
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes-levels";
    fs::remove_all(dir);
    // The test damages a copy, which leaves the real assets as they are. The old copy has to go
    // first, because fs::copy without an overwrite option fails on files that already exist.
    fs::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", dir, fs::copy_options::recursive);
    // A template whose perfect fill is not above its completion target.
    std::string path = dir + "/start_01.json";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    size_t at = text.find("\"PerfectAmount\"");
    ASSERT_NE(at, std::string::npos);
    // The value reaches from the colon to the next comma, brace or line end. With "PerfectAmount":
    // 95, only the 95 and the space before it are replaced, and the comma stays, so the file
    // remains valid JSON and fails on its value alone.
    size_t colon = text.find(':', at), end = text.find_first_of(",}\n", colon);
    text.replace(colon + 1, end - colon - 1, " 1");
    f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    std::string out = RunGame("--headless --frames 1 --data-dir " + dir + "-data 2>&1; echo rc=$?", "BALLMAZE_LEVELS_DIR=" + dir);
    EXPECT_NE(out.find("start_01.json: PerfectAmount: must be greater than CompleteAmount"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
}

TEST(Processes, ASecondGameOnTheSameDataDirectoryIsTurnedAway) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes-lock";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string args = "--headless --frames 5 --data-dir " + dir;
    {
        // The lock lives in this block so that its destructor releases it before the last run,
        // which needs the directory free.
        app::DataDirLock running;  // as the first game holds it
        std::string error;
        ASSERT_TRUE(running.Acquire(dir, error)) << error;
        std::string out = RunGame(args + " 2>&1; echo rc=$?");
        EXPECT_NE(out.find("is in use by another running ballmaze"), std::string::npos) << out;
        EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
        EXPECT_EQ(out.find("ballmaze: stage="), std::string::npos) << "it never started";
        EXPECT_FALSE(std::filesystem::exists(dir + "/progress.db")) << "nor touched the progress file";
    }
    std::string out = RunGame(args);
    EXPECT_NE(out.find("ballmaze: stage=Main"), std::string::npos) << "free again once the first has gone: " << out;
}

// A won level's gems are saved with the win: the game killed on the result screen, before any
// button, comes back at the next level with them.
TEST(Processes, AGameKilledOnTheResultScreenKeepsTheWonLevelsGems) {
    const std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes-kill";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string shot = dir + "/never.png", log = dir + "/ballmaze.log";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        // The bot wins level 1 unseen; then the result screen stays up far longer than the test.
        execl(BALLMAZE_BIN, BALLMAZE_BIN, "--screenshot", shot.c_str(), "--screen", "complete", "--frames", "1000000",
              "--seed", "1", "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The completion's save is done once its gem line is in the log.
    bool won = false, gone = false;
    int status = 0;
    for (int i = 0; i < 1200 && !won && !gone; ++i) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        won = text.find("GemCounter") != std::string::npos;
        gone = !won && waitpid(pid, &status, WNOHANG) == pid;
        if (!won && !gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(gone) << "the game ended on its own (exit " << WEXITSTATUS(status) << ") before the result screen";
    ASSERT_TRUE(won) << "the game never reached the result screen";
    ASSERT_TRUE(WIFSIGNALED(status)) << "it had left on its own";
    engine::Storage storage;
    storage.Open(dir + "/progress.db");
    EXPECT_EQ(storage.Keys().GetInt("current_level"), 2);
    EXPECT_EQ(storage.Keys().GetInt("gem_counter"), 50);
}

// A read-only data directory takes no lock file: the lock outside it (the user's runtime folder,
// by the directory's identity) still turns a second game away, and still does once the directory
// is writable again, so a game started later never writes beside the first.
TEST(Processes, AReadOnlyDataDirectoryStillHasOneGameAtATime) {
    namespace fs = std::filesystem;
    const std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes-ro-lock";
    const std::string runtime = std::string(BALLMAZE_TEST_TMP) + "/processes-ro-runtime";
    fs::remove_all(dir);
    fs::remove_all(runtime);
    fs::create_directories(dir);
    fs::create_directories(runtime);
    const std::string env = "XDG_RUNTIME_DIR=" + runtime;
    const std::string args = "--headless --frames 5 --data-dir " + dir + " 2>&1; echo rc=$?";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The first game's side, in a mount namespace of its own where the folder is read-only.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(77);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        app::DataDirLock running;
        std::string error;
        if (!running.Acquire(dir, error)) _exit(2);
        if (running.RuntimeLockPath().rfind(runtime + "/ballmaze/data-", 0) != 0) _exit(3);
        const std::string second = RunGame(args, env);  // the same read-only view
        if (second.find("is in use by another running ballmaze") == std::string::npos ||
            second.find("rc=2") == std::string::npos) {
            std::fprintf(stderr, "read-only: %s\n", second.c_str());
            _exit(4);
        }
        umount(dir.c_str());  // writable again, the first game still running
        const std::string later = RunGame(args, env);
        if (later.find("is in use by another running ballmaze") == std::string::npos) {
            std::fprintf(stderr, "writable again: %s\n", later.c_str());
            _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " failed";
    const std::string alone = RunGame(args, env);
    EXPECT_NE(alone.find("rc=0"), std::string::npos) << "free once the first has gone: " << alone;
}

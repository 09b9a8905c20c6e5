// The quiet console (the file and the sinks keep what stderr does not show) and where an
// installed program finds its assets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/asset_dir.h"
#include "engine/core/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Checks what reaches stderr and what reaches the log file, how the file is rotated, and which
// asset folder is chosen for a given program path. The tests work on real files in a temporary
// folder made by FreshDir, and Slurp reads results back for an exact comparison. Log settings are
// shared by the whole process, so LogState puts the levels back after each log test.
fs::path FreshDir(const std::string& name) {
    // The name keeps the tests of one process apart, and the process id keeps test programs
    // running at the same time apart.
    fs::path d = fs::temp_directory_path() / ("ballmaze-core-" + name + "-" + std::to_string(::getpid()));
    // An earlier run may have had the same process id; its files would disturb the rotation and
    // install checks.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Must be created before a test changes the levels. The destructor also runs when an ASSERT leaves
// the test early.
struct LogState {
    LogLevel level = Log::Level(), console = Log::ConsoleLevel();
    ~LogState() {
        Log::SetFile("");
        Log::SetLevel(level);
        Log::SetConsoleLevel(console);
    }
};
} // namespace

TEST(QuietConsole, TheConsoleShowsWarningsWhileTheFileKeepsInfoLines) {
    LogState restore;
    fs::path dir = FreshDir("log");
    Log::SetLevel(LogLevel::Info);
    // A message must first pass the general level, then the console level for stderr alone. The
    // debug line fails the first test and the info line only the second.
    Log::SetConsoleLevel(LogLevel::Warning);
    ASSERT_TRUE(Log::SetFile((dir / "game.log").string()));
    // Reading the captured text also ends the capture, so each check needs its own start.
    testing::internal::CaptureStderr();
    Log::Debug("below everything");
    Log::Info("an info line");
    Log::Warning("a warning");
    Log::Error("an error");
    std::string console = testing::internal::GetCapturedStderr();
    Log::SetFile("");
    EXPECT_EQ(console, "[warn] a warning\n[error] an error\n");
    EXPECT_EQ(Slurp(dir / "game.log"), "[info] an info line\n[warn] a warning\n[error] an error\n");

    // Verbose: everything on the console.
    Log::SetLevel(LogLevel::Debug);
    // Both levels have to come down: with the general one still at Info, the debug line would be
    // dropped before the console level mattered.
    Log::SetConsoleLevel(LogLevel::Debug);
    testing::internal::CaptureStderr();
    Log::Debug("detail");
    Log::Info("info");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[debug] detail\n[info] info\n");
}

TEST(QuietConsole, AFileGrownPastItsLimitIsRotatedOnOpen) {
    LogState restore;
    fs::path dir = FreshDir("rotate");
    fs::path log = dir / "game.log";
    { std::ofstream(log) << std::string(200, 'x') << "\n"; }
    ASSERT_TRUE(Log::SetFile(log.string(), 100));  // over the limit: moved aside
    Log::Warning("fresh");
    Log::SetFile("");
    EXPECT_EQ(Slurp(log), "[warn] fresh\n");
    // 200 characters and the newline: the old content is moved whole, not cut to the limit.
    EXPECT_EQ(Slurp(dir / "game.log.1").size(), 201u);
    // The file now holds 13 bytes, well below the limit of 100.
    ASSERT_TRUE(Log::SetFile(log.string(), 100));  // under it: appended
    Log::Warning("again");
    Log::SetFile("");
    EXPECT_EQ(Slurp(log), "[warn] fresh\n[warn] again\n");
    // Opening fails rather than creating the missing folder.
    EXPECT_FALSE(Log::SetFile((dir / "no-such-dir" / "x.log").string()));
}

TEST(AssetDir, AnInstalledProgramReadsTheAssetsOfItsPrefix) {
    fs::path prefix = FreshDir("prefix");
    fs::create_directories(prefix / "bin");
    // The program file is never created; only its path matters here, with the prefix two levels
    // up.
    fs::path exe = prefix / "bin" / "ballmaze";
    const std::string builtIn = "/src/assets";
    // Nothing installed (a build tree): the sources' assets.
    EXPECT_EQ(AssetDirFor(exe, builtIn), builtIn);
    // A folder without the level index is not an install.
    fs::create_directories(prefix / "share/ballmaze/assets/levels");
    EXPECT_EQ(AssetDirFor(exe, builtIn), builtIn);
    { std::ofstream(prefix / "share/ballmaze/assets/levels/index.json") << "{}"; }
    // An index holding just {} is enough, so the choice rests on the file being there and not on
    // its levels.
    EXPECT_EQ(AssetDirFor(exe, builtIn), (prefix / "share/ballmaze/assets").string());
    // With no known program path the built-in folder is used, even though an install now exists.
    EXPECT_EQ(AssetDirFor(fs::path(), builtIn), builtIn);
}

// The designer's level tools seen from the command line: the parallel checker, --only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string TempDir(const std::string& name) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/level-tools-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs the game; the output (stdout only unless told) and the exit code.
std::string RunGame(const std::string& args, int& rc, const std::string& env = "") {
    std::string cmd = env + (env.empty() ? "" : " ") + std::string(BALLMAZE_BIN) + " " + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The table's rows and summary, without log lines.
std::vector<std::string> TableLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);)
        if (!l.empty() && l[0] != '[') lines.push_back(l);
    return lines;
}

TEST(LevelTools, ParallelCheckGivesTheTableOfOneProcessAndOnlyPicksTemplates) {
    const std::string dir = TempDir("jobs");
    const std::string args = "--check-levels --runs 2 --only level_12,boss_02,start_03 --data-dir " + dir;
    int rc1 = -1, rc3 = -1;
    const std::vector<std::string> one = TableLines(RunGame(args + " --jobs 1 2>/dev/null", rc1));
    const std::vector<std::string> three = TableLines(RunGame(args + " --jobs 3 2>/dev/null", rc3));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, three) << "a template's runs do not depend on how many are checked at once";
    EXPECT_EQ(rc1, rc3);
    EXPECT_EQ(rc1 == 0, one.back().find("result=ok") != std::string::npos) << one.back();
    // Header, one row per list that holds a picked template, the summary.
    int rows = 0;
    for (const std::string& l : one) {
        if (l.rfind("list ", 0) == 0 || l.rfind("check-levels:", 0) == 0) continue;
        ++rows;
        EXPECT_TRUE(l.find(" level_12 ") != l.npos || l.find(" boss_02 ") != l.npos || l.find(" start_03 ") != l.npos)
            << l;
    }
    EXPECT_GE(rows, 3);
    EXPECT_NE(one.front().find("stars_0/1/2/3"), std::string::npos) << one.front();
    EXPECT_NE(one.back().find("templates=" + std::to_string(rows) + " runs=2 "), std::string::npos) << one.back();

    // Checked alone, a template plays the very runs it plays among others.
    int rcAlone = -1;
    const std::vector<std::string> alone =
        TableLines(RunGame("--check-levels --runs 2 --only boss_02 --data-dir " + dir + " 2>/dev/null", rcAlone));
    ASSERT_EQ(alone.size(), 3u);
    bool same = false;
    for (const std::string& l : one) same |= l == alone[1];
    EXPECT_TRUE(same) << alone[1];
}

TEST(LevelTools, OnlyWithAnUnknownNameStopsBeforeChecking) {
    int rc = -1;
    const std::string out =
        RunGame("--check-levels --only level_12,nope_99 --data-dir " + TempDir("unknown") + " 2>&1", rc);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("nope_99"), std::string::npos) << out;
    EXPECT_EQ(out.find("check-levels: templates="), std::string::npos) << out;
}

} // namespace

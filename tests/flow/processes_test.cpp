// Two real processes on one data directory: the first-launch event reaches the host once per player.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
std::string RunGame(const std::string& args) {
    std::string cmd = std::string(BALLMAZE_BIN) + " " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
int Occurrences(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}
} // namespace

TEST(Processes, FirstLaunchIsCountedOncePerPlayerAndTheBootReachesTheHost) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/processes";
    std::filesystem::remove_all(dir);
    std::string args = "--headless --platform android --frames 30 --data-dir " + dir;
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
    std::string out = RunGame("--frames zero 2>&1; echo rc=$?");
    EXPECT_NE(out.find("--frames needs a positive number"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
}

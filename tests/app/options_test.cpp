// Command line parsing: accepted forms and the errors that exit with code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/options.h"

using app::ParseOptions;

// Drives the command line parser directly, with no game started: each test hands ParseOptions the
// arguments without the program name and reads back an error text and the parsed options. An empty
// error means the line was accepted, so the tests for good input look at it before they trust the
// fields. Refusals sit in tables, where one loop parses each row and looks for an error or for a
// fragment of its wording. The last parts of the contract are the data folder, taken from the
// environment, and the usage and help texts, which are compared with each other.
TEST(Options, AcceptsTheDocumentedForms) {
    auto r = ParseOptions({"--headless", "--seed", "42", "--data-dir", "/tmp/x", "--platform", "android", "--window",
                           "720x1280", "--frames", "10", "--stage", "Loading", "--autoplay", "--levels", "3",
                           "--start-level", "11"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.platform, "android");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.stage, "Loading");
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.levels, 3);
    EXPECT_EQ(o.startLevel, 11);
    // Parsed on its own because --check-levels cannot share a line with --autoplay; the next test
    // has that pair among its refusals.
    auto c = ParseOptions({"--check-levels", "--runs", "2"});
    ASSERT_EQ(c.error, "");
    EXPECT_TRUE(c.options.checkLevels);
    EXPECT_EQ(c.options.runs, 2);
    auto s = ParseOptions({"--screenshot", "a.png", "--screen", "shop"});
    EXPECT_EQ(s.error, "");
}

TEST(Options, RejectsBadArguments) {
    // Each row is one whole command line and must hold at least one argument, since args[0] labels
    // a failure. "10x10" has the right form for a window and is still refused, unlike "540", which
    // lacks a height.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},           {"--seed"},          {"--seed", "-1"},        {"--seed", "12abc"},
        {"--platform", "win"}, {"--window", "540"}, {"--window", "10x10"},   {"--frames", "0"},
        {"--levels", "x"},     {"--screen", "nope"}, {"--autoplay", "--check-levels"},
        {"--headless", "--screenshot", "a.png"},
    };
    // Any non-empty error passes here; the wording is pinned by the tables that carry a message.
    for (auto& args : bad) EXPECT_NE(ParseOptions(args).error, "") << args[0];
}

TEST(Options, NumbersArePlainDigitsValuesAreNotOptionsAndEveryOptionActs) {
    struct Case {
        std::vector<std::string> args;
        const char* message;  // part of it
    };
    // The number rows hold spellings that the C library's conversions can take: a leading space, a
    // plus sign, a hex prefix, a minus before zero. Next come options that would swallow the
    // following option as their value, then options that do nothing without the mode the message
    // names.
    const Case cases[] = {
        {{"--autoplay", "--levels", " 5"}, "--levels needs a positive number"},
        {{"--autoplay", "--levels", "+5"}, "--levels needs a positive number"},
        {{"--autoplay", "--levels", "0x5"}, "--levels needs a positive number"},
        {{"--seed", "-0"}, "--seed needs a number"},
        {{"--data-dir", "--headless"}, "--data-dir needs a value, but the next argument is the option --headless"},
        {{"--record", "--autoplay"}, "--record needs a value"},
        {{"--headless", "--levels", "5"}, "add --autoplay"},
        {{"--headless", "--runs", "3"}, "add --check-levels"},
        {{"--headless", "--bot", "fast"}, "--bot sets how --autoplay or --check-levels plays"},
        {{"--screen", "shop"}, "add --screenshot"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseOptions(c.args).error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.args[0] << " " << c.args.back() << ": " << error;
    }
    // The counterparts of the refused rows: the same options pass once their mode is present. The
    // demo screen needs no --screenshot, while shop does.
    EXPECT_EQ(ParseOptions({"--headless", "--autoplay", "--levels", "5", "--bot", "fast"}).error, "");
    EXPECT_EQ(ParseOptions({"--check-levels", "--bot", "jitter"}).error, "");
    EXPECT_EQ(ParseOptions({"--screen", "demo"}).error, "");
}

TEST(Options, DataDirFollowsXdgThenHome) {
    // The last argument, 1, replaces a value already in the environment, so the result does not
    // depend on who runs the test.
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(app::DefaultDataDir(), "/xdg/ballmaze");
    // XDG_DATA_HOME wins while it is set, so it has to go before the HOME fallback can be seen.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(app::DefaultDataDir(), "/home/p/.local/share/ballmaze");
}

TEST(Options, HelpNamesEveryOptionOnceInItsGroupWithExamples) {
    EXPECT_TRUE(app::ParseOptions({"--verbose"}).options.verbose);
    EXPECT_FALSE(app::ParseOptions({}).options.verbose);
    const std::string help = app::HelpText();
    // Every option the usage line offers has its own line in the help.
    const std::string usage = app::UsageText();
    // Stepping on by 2 passes the dashes just found; otherwise the search would find the same
    // option forever.
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
        // "--lang zh|en" is cut at the space and gives "--lang". If the text ends with an option,
        // end is npos and substr takes the rest.
        size_t end = usage.find_first_of(" ]|\n", at);
        std::string opt = usage.substr(at, end - at);
        // The trailing space keeps a longer name from standing in for a shorter one:
        // "--screenshot" does not count as the line for "--screen".
        EXPECT_NE(help.find("\n  " + opt + " "), std::string::npos) << opt;
    }
    // Starting from 0 with a strict comparison also means that some text must come before the
    // first heading.
    size_t last = 0;
    for (const char* group : {"Play:", "Headless:", "Checks:", "Pictures:", "Data and output:", "Examples:"}) {
        size_t at = help.find(std::string("\n") + group + "\n");
        ASSERT_NE(at, std::string::npos) << group;
        EXPECT_GT(at, last) << group;
        last = at;
    }
    EXPECT_NE(help.find("\n  ballmaze --headless --autoplay"), std::string::npos);
    // Nothing wider than an 80-column terminal; plain ASCII, so bytes are columns.
    std::istringstream lines(help);
    // getline drops the newline, so the size is the visible width; the range check below also
    // rules out tabs.
    for (std::string l; std::getline(lines, l);) {
        EXPECT_LE(l.size(), 80u) << l;
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; })) << l;
    }
}

TEST(Options, LangTakesZhOrEnAndDefaultsToTheStoredChoice) {
    // Empty means that the command line made no choice.
    EXPECT_EQ(ParseOptions({}).options.lang, "");
    EXPECT_EQ(ParseOptions({"--lang", "en"}).options.lang, "en");
    EXPECT_EQ(ParseOptions({"--lang", "zh"}).options.lang, "zh");
    // The first element spells out its type because the loop's list cannot deduce one from bare
    // braces.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--lang"}, {"--lang", "fr"}, {"--lang", "EN"}})
        EXPECT_NE(ParseOptions(bad).error.find("--lang"), std::string::npos) << bad.back();
    EXPECT_NE(app::UsageText().find("--lang zh|en"), std::string::npos);
}

TEST(Options, LevelToolsTakeTheirValuesAndRefuseModesThatWouldIgnoreThem) {
    // The comma-separated value is split into names, kept in the order given.
    auto c = ParseOptions({"--check-levels", "--jobs", "3", "--only", "level_03,boss_01"});
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.options.jobs, 3);
    EXPECT_EQ(c.options.only, (std::vector<std::string>{"level_03", "boss_01"}));
    EXPECT_EQ(ParseOptions({"--check-levels"}).options.jobs, 0) << "0: as many as the machine has cores";
    auto s = ParseOptions({"--level-sheet", "s.png", "--list", "BossLevelTemplates"});
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.options.levelSheet, "s.png");
    EXPECT_EQ(s.options.sheetList, "BossLevelTemplates");
    EXPECT_TRUE(ParseOptions({"--watch-levels"}).options.watchLevels);
    // The run count is needed: --write-order without it is refused in the table below, which asks
    // for at least 10 runs a style.
    auto w = ParseOptions({"--check-levels", "--runs", "10", "--write-grades", "--write-order", "--set-rules",
                           "--from-progress"});
    ASSERT_EQ(w.error, "");
    EXPECT_TRUE(w.options.writeGrades && w.options.writeOrder && w.options.setRules && w.options.fromProgress);
    EXPECT_FALSE(ParseOptions({"--check-levels"}).options.fromProgress) << "runs start from a new game";

    struct Case {
        std::vector<std::string> args;
        const char* message;  // part of it
    };
    // Zero jobs is the default yet cannot be typed. "a,,b" and "a," would each yield an empty
    // level name. The last rows show that writing grades or order back does not go with a single
    // bot style or a part of the levels.
    const Case cases[] = {
        {{"--check-levels", "--jobs", "0"}, "--jobs needs a number"},
        {{"--headless", "--jobs", "2"}, "go with --check-levels"},
        {{"--only", "level_01"}, "go with --check-levels"},
        {{"--check-levels", "--only", "a,,b"}, "single commas"},
        {{"--check-levels", "--only", "a,"}, "single commas"},
        {{"--list", "LevelTemplates"}, "add --level-sheet"},
        {{"--level-sheet", "s.png", "--headless"}, "--level-sheet draws in a window"},
        {{"--level-sheet", "s.png", "--check-levels"}, "--level-sheet draws in a window"},
        {{"--watch-levels", "--headless"}, "--watch-levels reloads"},
        {{"--watch-levels", "--autoplay"}, "--watch-levels reloads"},
        {{"--from-progress"}, "go with --check-levels"},
        {{"--autoplay", "--set-rules"}, "go with --check-levels"},
        {{"--check-levels", "--write-order"}, "at least 10 runs a style"},
        {{"--check-levels", "--runs", "10", "--write-grades", "--bot", "calm"}, "takes every bot style"},
        {{"--check-levels", "--runs", "10", "--write-order", "--only", "level_01"}, "whole lists"},
    };
    for (const Case& k : cases) {
        // Only a fragment has to match, so the rest of a message may be reworded freely.
        const std::string error = ParseOptions(k.args).error;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.args[0] << " " << k.args.back() << ": " << error;
    }
}

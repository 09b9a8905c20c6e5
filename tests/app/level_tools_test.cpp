// The designer's level tools: the parallel checker and --only from the command line, and the
// reload of a watched levels folder in a running game.
#include <gtest/gtest.h>

#include "support/needs_gl.h"

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>
#include <fstream>

#include "app/level_checker.h"
#include "app/levels_reload.h"
#include "engine/storage/storage.h"
#include "engine/ui/text.h"
#include "flow/flow_fixture.h"
#include "game/level/level_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the level tools from two sides. RunGame starts the built game as a child process, and the
// tests read its exit code, its printed table (through TableLines) or the picture it wrote. The
// table printer, the check encoding and the folder watch are called directly, with rows made by
// StyleRuns or a game played in a GameRun. TempDir empties the folder it returns, so nothing from
// an earlier run can pass for a new result; calling it twice with one name wipes what the first
// call's user wrote.
std::string TempDir(const std::string& name) {
    std::string dir = std::string(BALLMAZE_TEST_TMP) + "/level-tools-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs the game; the output (stdout only unless told) and the exit code.
std::string RunGame(const std::string& args, int& rc, const std::string& env = "") {
    // popen hands the line to a shell, so assignments put in front of the program apply to that
    // one run, and redirections in args work.
    std::string cmd = env + (env.empty() ? "" : " ") + std::string(BALLMAZE_BIN) + " " + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // rc is left untouched here, which is why callers that check it start it at -1.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Output is read to its end first, so the child cannot block on a full pipe while this waits
    // for it. The result is a wait status, not the exit code, and has to be unpacked.
    int status = pclose(p);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The table's rows and summary, without log lines.
std::vector<std::string> TableLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream s(out);
    // Log lines are recognised by a leading '['; blank lines go too, so indexes into the result
    // count table lines only.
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
        if (l.rfind("list ", 0) == 0 || l.rfind("check-levels:", 0) == 0 || l.rfind("set", 0) == 0) continue;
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
    ASSERT_GE(alone.size(), 3u);
    bool same = false;
    for (const std::string& l : one) same |= l == alone[1];
    EXPECT_TRUE(same) << alone[1];
    // Its grade is not judged from two runs a style: too few to measure it.
    EXPECT_NE(alone.back().find(" grade_off=0 "), std::string::npos) << alone.back();
}

// One style's runs of a shipped template, as a checking process reports them.
app::TemplateCheck StyleRuns(const std::string& style, int runs, int completed, int perfect) {
    app::TemplateCheck c;
    c.list = "LevelMixedTemplates";
    c.name = "level_x";
    c.style = style;
    c.shipped = true;
    c.runs = runs;
    c.completed = completed;
    c.perfect = perfect;
    // Runs that did not complete get no star and completed ones get one star, so 10 runs with 7
    // completed give 3 and 7 and the stars add up to the runs.
    c.stars[0] = runs - completed;
    c.stars[1] = completed;
    return c;
}

std::string TableOf(const std::vector<app::TemplateCheck>& rows, int& rc) {
    std::FILE* f = std::tmpfile();
    rc = app::PrintCheckTable(rows, 10, f);
    // Switching a stream from writing to reading needs a reposition in between, and the text has
    // to be read from its start.
    std::rewind(f);
    std::string text;
    // An int, because EOF lies outside the values of a character.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

// Each case sits close to a rule. 7 of 10 calm completions pass and 6 fail, so the limit of 70% is
// inclusive; one perfect run among 30 is enough; without calm rows the completion rule is not
// applied, so fast passes with 3 of 10.
TEST(LevelTools, TargetsMeanSomethingOnlyWhenTheCalmBotCompletesAndSomeStyleReachesPerfect) {
    struct Case {
        const char* what;
        std::vector<app::TemplateCheck> rows;
        bool ok;
        const char* summary;
    } cases[] = {
        {"calm completes 7 of 10, jitter reaches perfect once",
         {StyleRuns("calm", 10, 7, 0), StyleRuns("fast", 10, 2, 0), StyleRuns("jitter", 10, 9, 1)}, true,
         "calm_below_70=0 perfect_never=0"},
        {"calm completes 6 of 10 although the others always do",
         {StyleRuns("calm", 10, 6, 3), StyleRuns("fast", 10, 10, 3), StyleRuns("jitter", 10, 10, 3)}, false,
         "calm_below_70=1 perfect_never=0"},
        {"nobody reaches perfect", {StyleRuns("calm", 10, 10, 0), StyleRuns("fast", 10, 10, 0)}, false,
         "calm_below_70=0 perfect_never=1"},
        {"one style named: no calm runs to judge", {StyleRuns("fast", 10, 3, 1)}, true,
         "calm_below_70=0 perfect_never=0"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        const std::string table = TableOf(c.rows, rc);
        EXPECT_EQ(rc == 0, c.ok) << c.what << "\n" << table;
        EXPECT_NE(table.find(c.summary), std::string::npos) << c.what << "\n" << table;
        EXPECT_NE(table.find("templates=1 "), std::string::npos) << "the styles of one template make one row\n" << table;
    }
    // The summed row: every style's runs, the calm share and the best style's perfect share.
    int rc = -1;
    // The numbers tell the shares apart: calm completes 8 of 10, 80%, while all styles together
    // would give 17 of 30. The best perfect share is 2 of 10 for fast, 20%, against 10% for
    // jitter.
    const std::string table =
        TableOf({StyleRuns("calm", 10, 8, 0), StyleRuns("fast", 10, 4, 2), StyleRuns("jitter", 10, 5, 1)}, rc);
    std::istringstream lines(table);
    std::string header, row;
    std::getline(lines, header);
    std::getline(lines, row);
    EXPECT_NE(row.find(" 30 "), std::string::npos) << row;
    EXPECT_NE(row.find(" 80% "), std::string::npos) << "calm completion\n" << row;
    EXPECT_NE(row.find("20% fast"), std::string::npos) << "best perfect and its style\n" << row;
    EXPECT_EQ(row.find("NEVER"), std::string::npos) << row;
}

TEST(LevelTools, ACheckSurvivesThePipeWithItsStyle) {
    app::TemplateCheck c = StyleRuns("jitter", 10, 6, 2);
    c.minFilled = 3;
    c.maxFilled = 40;
    c.filled = 181.5;
    c.sim = 402.25;
    app::TemplateCheck back;
    ASSERT_TRUE(app::DecodeCheck(app::EncodeCheck(c), back));
    EXPECT_EQ(back.style, "jitter");
    EXPECT_EQ(back.completed, 6);
    EXPECT_EQ(back.perfect, 2);
    EXPECT_EQ(back.maxFilled, 40);
    // Text after the last field makes decoding fail, so a line with something appended is not
    // taken for a valid check.
    EXPECT_FALSE(app::DecodeCheck(app::EncodeCheck(c) + " extra", back));
}

TEST(LevelTools, OnlyWithAnUnknownNameStopsBeforeChecking) {
    int rc = -1;
    // One good name beside the bad one shows that a single unknown name stops the whole run.
    // Stderr is merged in so the message is found on either stream.
    const std::string out =
        RunGame("--check-levels --only level_12,nope_99 --data-dir " + TempDir("unknown") + " 2>&1", rc);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("nope_99"), std::string::npos) << out;
    EXPECT_EQ(out.find("check-levels: templates="), std::string::npos) << out;
}

} // namespace

namespace {

// Empty when the level has no layout or the layout no source. The level itself is not checked, so
// callers assert that run.level() is not null first.
std::string SourceName(GameRun& run) {
    auto* layout = run.level()->GetNode()->GetComponent<LevelLayout>();
    return layout && layout->source ? layout->source->name : "";
}

// Writes a file and moves its time on, so the change is seen however coarse the clock.
void Write(const std::string& path, const std::string& text, int tick) {
    // The unnamed stream closes at the end of this statement; left open, its later flush could
    // overwrite the time set next. Callers pass 1, 2, 3 so each write gets a later time than the
    // one before.
    std::ofstream(path, std::ios::trunc) << text;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(tick));
}

TEST(LevelTools, WatchedFolderRebuildsTheLevelFromAnEditAndShowsABrokenFileWithoutStopping) {
    namespace fs = std::filesystem;
    const std::string dir = TempDir("watch") + "/levels";
    // The test edits a copy, so the shipped levels stay as they are.
    fs::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", dir, fs::copy_options::recursive);
    GameRun run(TempDir("watch-data") + "/progress.db", false);
    run.Seconds(1);
    ASSERT_NE(run.level(), nullptr);
    // The edited file is whichever level the game opened with, not a fixed name.
    const std::string name = SourceName(run);
    const std::string file = dir + "/" + name + ".json";
    ASSERT_TRUE(fs::exists(file)) << name;
    const int completeBefore = run.level()->CompleteAmount;

    app::LevelsReload* reload = app::LevelsReload::Install(run.world, dir, 0.25);
    EXPECT_FALSE(reload->CheckNow(run.world)) << "nothing changed yet";

    nlohmann::json j;
    std::ifstream(file) >> j;
    // Taken before the edit, to put the file back at the end.
    const std::string good = j.dump(2);
    const int complete = j["CompleteAmount"].get<int>() * 2;
    j["CompleteAmount"] = complete;
    // Kept at twice the new CompleteAmount: 50 would become 100, with 200 for perfect.
    j["PerfectAmount"] = complete * 2;
    Write(file, j.dump(2), 1);
    run.Seconds(0.5);  // the watch's own poll sees it
    EXPECT_EQ(reload->Reloads(), 1);
    EXPECT_EQ(reload->Error(), "");
    ASSERT_NE(run.level(), nullptr);
    EXPECT_EQ(SourceName(run), name) << "the same level is built again";
    ASSERT_NE(LevelLibrary::Get().Find(name), nullptr);
    EXPECT_EQ(LevelLibrary::Get().Find(name)->CompleteAmount, complete) << "the library is the folder's now";
    // Compared by address: after a reload the layout has to point into the present library, not at
    // the template it was built from before.
    EXPECT_EQ(run.level()->GetNode()->GetComponent<LevelLayout>()->source, LevelLibrary::Get().Find(name));
    EXPECT_GT(run.level()->CompleteAmount, completeBefore) << "the level on screen has the edited target";

    // A broken file: the message names it, is on screen, and the game keeps playing the last good set.
    Write(file, "{\"StartBallsAmount\": 3,", 2);
    // True means that a change was seen, even though loading it failed; the failure is told by
    // Error(), and Reloads() stays at 1 because it counts successful loads.
    EXPECT_TRUE(reload->CheckNow(run.world));
    EXPECT_NE(reload->Error().find(name + ".json"), std::string::npos) << reload->Error();
    ASSERT_NE(reload->ErrorText(), nullptr);
    EXPECT_TRUE(reload->ErrorText()->GetNode()->ActiveInTree());
    EXPECT_NE(reload->ErrorText()->GetText().find(reload->Error()), std::string::npos);
    run.Seconds(1);
    ASSERT_NE(run.level(), nullptr);
    EXPECT_EQ(LevelLibrary::Get().Find(name)->CompleteAmount, complete);
    EXPECT_EQ(reload->Reloads(), 1);

    // Fixed again: reloaded, the message goes.
    Write(file, good, 3);
    EXPECT_TRUE(reload->CheckNow(run.world));
    EXPECT_EQ(reload->Error(), "");
    EXPECT_EQ(reload->Reloads(), 2);
    // The text object is kept and only switched off, so it can still be asked here.
    EXPECT_FALSE(reload->ErrorText()->GetNode()->ActiveInTree());
    run.Seconds(0.5);
    ASSERT_NE(run.level(), nullptr);
    EXPECT_EQ(run.level()->CompleteAmount, completeBefore);
}

} // namespace

namespace {

TEST(LevelTools, SheetHoldsOneDistinctPictureForEveryTemplateOfTheList) {
    const std::string dir = TempDir("sheet");
    const std::string png = dir + "/boss.png";
    int rc = -1;
    const std::string out = RunGame("--level-sheet " + png + " --list BossLevelTemplates --window 540x960 --data-dir " +
                                        dir + " 2>&1",
                                    rc, "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
    if (rc != 0 && out.find("cannot open a window") != std::string::npos) SKIP_WITHOUT_GL() << "no GL context here";
    ASSERT_EQ(rc, 0) << out;
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    // Six cells of 270 x 480 (the window's aspect) a row, 6 pixels apart.
    const int cellW = 270, cellH = 480, gap = 6;
    LevelLibrary shipped;
    ASSERT_TRUE(shipped.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels"));
    const int bosses = static_cast<int>(shipped.List("BossLevelTemplates").size());
    ASSERT_EQ(img->w, 6 * cellW + 7 * gap);
    ASSERT_EQ(img->h, ((bosses + 5) / 6) * (cellH + gap) + gap);
    auto px = [&](int cell, int x, int y) {
        return static_cast<const uint8_t*>(img->pixels) + (gap + (cell / 6) * (cellH + gap) + y) * img->pitch +
               (gap + (cell % 6) * (cellW + gap) + x) * 4;
    };
    // How far two cells' pictures are apart (mean of |difference| over the channels); -1: the
    // sheet's empty grey.
    auto apart = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < cellH; y += 2)
            for (int x = 0; x < cellW; x += 2)
                for (int c = 0; c < 3; ++c) sum += std::abs(px(a, x, y)[c] - (b < 0 ? 40 : px(b, x, y)[c]));
        return sum / ((cellH / 2) * (cellW / 2) * 3);
    };
    for (int a = 0; a < bosses; ++a) {
        for (int b = a + 1; b < bosses; ++b) EXPECT_GT(apart(a, b), 1.0) << "cells " << a << " and " << b << " alike";
        EXPECT_GT(apart(a, -1), 20.0) << "cell " << a << " is drawn";
    }
    for (int e = bosses; e % 6 != 0; ++e) EXPECT_LT(apart(e, -1), 0.01) << "cells past the list stay empty";
    SDL_FreeSurface(img);

    const std::string bad = RunGame("--level-sheet " + dir + "/x.png --list NoSuchList --data-dir " + dir + " 2>&1", rc,
                                    "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(rc, 2) << bad;
    EXPECT_NE(bad.find("NoSuchList"), std::string::npos) << bad;
}

// The checker measures the levels, not the player: from a new game's store and from a player's
// at level 6 with 250 gems the table is the same to the byte; --from-progress plays from the
// player's store and so measures something else.
TEST(LevelTools, TheTableIsTheSameWhateverThePlayersProgress) {
    const std::string fresh = TempDir("fresh-store"), player = TempDir("player-store");
    {
        engine::Storage storage;
        storage.Open(player + "/progress.db");
        storage.Keys().SetInt("current_level", 6);
        storage.Keys().SetInt("gem_counter", 250);
        ASSERT_TRUE(storage.Keys().Save());
    }
    const std::string args = "--check-levels --runs 3 --only boss_04 --bot calm --jobs 1 --data-dir ";
    int rc1 = -1, rc2 = -1, rc3 = -1;
    const std::string a = RunGame(args + fresh + " 2>/dev/null", rc1);
    const std::string b = RunGame(args + player + " 2>/dev/null", rc2);
    ASSERT_NE(a.find("boss_04"), std::string::npos) << a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(rc1, rc2);
    const std::string c = RunGame(args + player + " --from-progress 2>/dev/null", rc3);
    ASSERT_NE(c.find("boss_04"), std::string::npos) << c;
    EXPECT_NE(a, c) << "runs from level 6 of a player's progress play otherwise";
}

// The grade measured from the runs sits beside the declared one; more than a step apart fails.
TEST(LevelTools, ADeclaredGradeFarFromTheMeasuredOneFails) {
    // Easy: every style completes, many stars; hard: calm completes 7 of 10, few stars.
    auto rows = [](int grade, int calm, int other, int stars3) {
        std::vector<app::TemplateCheck> r;
        for (const char* style : {"calm", "fast", "jitter"}) {
            app::TemplateCheck c = StyleRuns(style, 10, std::string(style) == "calm" ? calm : other, stars3);
            c.stars[0] = 10 - c.completed;
            c.stars[1] = c.completed - stars3;
            c.stars[3] = stars3;
            c.sim = 150;
            c.grade = grade;
            r.push_back(c);
        }
        return r;
    };
    struct Case {
        int grade, calm, other, stars3;
        int measured;
        bool ok;
    } cases[] = {{1, 10, 10, 8, 1, true}, {2, 10, 10, 8, 1, true}, {3, 10, 10, 8, 1, false},
                 {5, 7, 4, 1, 5, true},   {3, 7, 4, 1, 5, false}};
    for (const Case& c : cases) {
        int rc = -1;
        const std::string table = TableOf(rows(c.grade, c.calm, c.other, c.stars3), rc);
        const auto summary = app::Summarize(rows(c.grade, c.calm, c.other, c.stars3));
        ASSERT_EQ(summary.size(), 1u);
        EXPECT_EQ(summary[0].measured, c.measured) << table;
        EXPECT_EQ(rc == 0, c.ok) << table;
        EXPECT_EQ(table.find("GRADE " + std::to_string(c.grade) + " MEASURED") != std::string::npos, !c.ok) << table;
    }
    // The score climbs with every measure of difficulty.
    EXPECT_LT(app::DifficultyScore(1.0, 1.0, 2.5, 10), app::DifficultyScore(0.9, 1.0, 2.5, 10));
    EXPECT_LT(app::DifficultyScore(1.0, 1.0, 2.5, 10), app::DifficultyScore(1.0, 0.8, 2.5, 10));
    EXPECT_LT(app::DifficultyScore(1.0, 1.0, 2.5, 10), app::DifficultyScore(1.0, 1.0, 1.5, 10));
    EXPECT_LT(app::DifficultyScore(1.0, 1.0, 2.5, 10), app::DifficultyScore(1.0, 1.0, 2.5, 40));
    EXPECT_EQ(app::MeasuredGrade(0), 1);
    EXPECT_EQ(app::MeasuredGrade(100), 5);
}

TEST(LevelTools, WriteGradeChangesOnlyTheTopLevelGrade) {
    const std::string text = "{\n  \"comment\": \"a \\\"grade\\\": 9 note\",\n  \"grade\": 2,\n  \"maze\": {\"grade\": 1}\n}\n";
    EXPECT_EQ(app::WithGrade(text, 4),
              "{\n  \"comment\": \"a \\\"grade\\\": 9 note\",\n  \"grade\": 4,\n  \"maze\": {\"grade\": 1}\n}\n");
    EXPECT_EQ(app::WithGrade("{\"a\": 1}", 3), "{\n  \"grade\": 3,\"a\": 1}");
}

// --write-order: the shipped regular and boss lists follow the curve (the first levels gentlest,
// a breather at least every sixth level after level 20, a steady mix from level 81 on, also into
// period 1); the other lists are sorted by grade, their families taking turns; the start lists
// keep their teaching order; the written index loads. The grade-sorted lists break the curve.
TEST(LevelTools, OrderedIndexLaysTheListsAlongTheCurve) {
    const std::string dir = TempDir("order");
    std::filesystem::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", dir);
    const nlohmann::json index = nlohmann::json::parse(std::ifstream(dir + "/index.json"));
    {
        // Families for the first four of LevelTemplates: A, A, B, B; the others of that list have none.
        for (size_t i = 0; i < index["LevelTemplates"].size(); ++i) {
            const std::string file = dir + "/" + index["LevelTemplates"][i].get<std::string>();
            nlohmann::json t = nlohmann::json::parse(std::ifstream(file));
            if (i < 4) t["family"] = i < 2 ? "A" : "B";
            else t.erase("family");
            std::ofstream(file) << t.dump(2);
        }
    }
    LevelLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.LoadFrom(dir, &error)) << error;
    std::ifstream in(dir + "/index.json");
    std::stringstream text;
    text << in.rdbuf();
    // Grades by hand: the shipped lists get a quarter of breathers, most of them grade 2, the rest
    // 3 to 5 in turn; LevelTemplates all 3 but its last, the gentlest.
    std::map<std::string, int> measured;
    for (const auto& t : lib.All()) measured[t->name] = 3;
    int i = 0;
    for (const LevelTemplate* t : lib.List("LevelMixedTemplates"))
        measured[t->name] = i % 4 == 0 ? 1 + (i % 3 != 0) : 3 + (i % 3), ++i;
    for (const LevelTemplate* t : lib.List("BossLevelTemplates")) measured[t->name] = 2 + (i++ % 4);
    for (const LevelTemplate* t : lib.List("StartLevelTemplates")) measured[t->name] = 1;
    const auto& plain = lib.List("LevelTemplates");
    for (const LevelTemplate* t : plain) measured[t->name] = 3;
    measured[plain.back()->name] = 1;
    EXPECT_FALSE(app::CurveBreaks(lib, measured).empty()) << "the hand grades in list order break the curve";

    const std::string ordered = app::OrderedIndex(text.str(), lib, measured, error);
    ASSERT_FALSE(ordered.empty()) << error;
    const nlohmann::json after = nlohmann::json::parse(ordered);
    EXPECT_EQ(after["StartLevelTemplates"], index["StartLevelTemplates"]);
    EXPECT_EQ(after["comment"], index["comment"]);
    for (const char* list : {"LevelMixedTemplates", "BossLevelTemplates"}) {
        std::vector<std::string> a = index[list], b = after[list];
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << list << ": the same templates, once each";
    }
    // LevelTemplates: the gentlest first, then grade 3 in turns: A, B, (none), A, B, (none), (none) ...
    EXPECT_EQ(after["LevelTemplates"][0], plain.back()->file);
    EXPECT_EQ(after["LevelTemplates"][1], plain[0]->file);
    EXPECT_EQ(after["LevelTemplates"][2], plain[2]->file);
    EXPECT_EQ(after["LevelTemplates"][3], plain[4]->file);
    EXPECT_EQ(after["LevelTemplates"][4], plain[1]->file);
    EXPECT_EQ(after["LevelTemplates"][5], plain[3]->file);
    EXPECT_EQ(after["LevelTemplates"][6], plain[5]->file);

    std::ofstream(dir + "/index.json") << ordered;
    LevelLibrary again;
    ASSERT_TRUE(again.LoadFrom(dir, &error)) << error;
    EXPECT_EQ(app::CurveBreaks(again, measured), std::vector<std::string>{});
    // The steady mix: from level 81 on, the 20-level windows' mean grades within three quarters of a grade.
    const auto levels =
        app::ShippedLevels(5, static_cast<int>(again.List("LevelMixedTemplates").size()),
                           static_cast<int>(again.List("BossLevelTemplates").size()), app::kCurveLevels);
    std::vector<double> means;
    double sum = 0;
    int opening = 0;
    for (const app::PlayedLevel& l : levels) {
        const LevelTemplate* t =
            l.kind == app::PlayedLevel::Start     ? again.List("StartLevelTemplates")[static_cast<size_t>(l.entry)]
            : l.kind == app::PlayedLevel::Regular ? again.List("LevelMixedTemplates")[static_cast<size_t>(l.entry)]
                                                  : again.List("BossLevelTemplates")[static_cast<size_t>(l.entry)];
        if (l.level <= 10) opening = std::max(opening, measured[t->name]);
        if (l.level <= 80) continue;
        sum += measured[t->name];
        if (l.level % 20 == 0) means.push_back(sum / 20), sum = 0;
    }
    EXPECT_LE(opening, 2);
    ASSERT_EQ(means.size(), 6u);
    EXPECT_LE(*std::max_element(means.begin(), means.end()) - *std::min_element(means.begin(), means.end()), 0.75)
        << means[0] << " " << means[1] << " " << means[2] << " " << means[3] << " " << means[4] << " " << means[5];
}

// The levels as the shipped flags play them: the start list, then period 0 in list order with a
// boss every eleventh level, then period 1, which does not open with the entry that closed period 0.
TEST(LevelTools, ShippedLevelsFollowTheGenerator) {
    const auto levels = app::ShippedLevels(5, 10, 4, 40);
    ASSERT_EQ(levels.size(), 40u);
    EXPECT_EQ(levels[0].kind, app::PlayedLevel::Start);
    EXPECT_EQ(levels[5].kind, app::PlayedLevel::Regular);
    EXPECT_EQ(levels[5].entry, 0);  // level 6
    EXPECT_EQ(levels[9].entry, 4);  // level 10
    EXPECT_EQ(levels[10].kind, app::PlayedLevel::Boss);
    EXPECT_EQ(levels[10].entry, 0);  // level 11: boss number 1
    EXPECT_EQ(levels[15].entry, 9);  // level 16: the last of period 0
    EXPECT_NE(levels[16].entry, 9);  // level 17 opens period 1
    std::set<int> period1;
    for (int level = 17; level <= 27; ++level)
        if (levels[static_cast<size_t>(level - 1)].kind == app::PlayedLevel::Regular)
            period1.insert(levels[static_cast<size_t>(level - 1)].entry);
    EXPECT_EQ(period1.size(), 10u) << "period 1 plays every entry once";
}

// A designer's folder gets the same rule book: a broken template fails with its name and rule.
TEST(LevelTools, TheRuleBookChecksTheDesignersFolder) {
    const std::string dir = TempDir("rules-folder");
    std::filesystem::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", dir + "/levels");
    const std::string file = dir + "/levels/level_12.json";
    nlohmann::json t = nlohmann::json::parse(std::ifstream(file));
    t["CompleteAmount"] = t["StartBallsAmount"];  // won without a single copy
    std::ofstream(file) << t.dump(2);
    int rc = -1;
    const std::string out = RunGame("--check-levels --runs 1 --bot calm --only level_12 --data-dir " + dir + " 2>/dev/null", rc,
                                    "BALLMAZE_LEVELS_DIR=" + dir + "/levels");
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("rule: template=level_12 rule=targets detail="), std::string::npos) << out;
    EXPECT_NE(out.find("RULE targets"), std::string::npos) << out;
    EXPECT_NE(out.find(" rule_breaks=1 "), std::string::npos) << out;
}

// Two templates of one family laid out alike fail as near copies unless the bots tell them apart.
TEST(LevelTools, NearCopiesFailUnlessTheyPlayDifferently) {
    const std::string dir = TempDir("near-copies");
    std::filesystem::copy(std::string(BALLMAZE_ASSET_DIR) + "/levels", dir);
    nlohmann::json t = nlohmann::json::parse(std::ifstream(dir + "/level_10.json"));
    t["family"] = "rings";
    std::ofstream(dir + "/level_10.json") << t.dump(2);
    t["multiplicators"][0]["position"][0] = t["multiplicators"][0]["position"][0].get<double>() + 0.1;
    std::ofstream(dir + "/level_10b.json") << t.dump(2);
    nlohmann::json index = nlohmann::json::parse(std::ifstream(dir + "/index.json"));
    index["LevelMixedTemplates"].push_back("level_10b.json");
    std::ofstream(dir + "/index.json") << index.dump(2);
    LevelLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.LoadFrom(dir, &error)) << error;
    auto rowsOf = [](const char* name, int calmCompleted) {
        std::vector<app::TemplateCheck> r;
        for (const char* style : {"calm", "fast", "jitter"}) {
            app::TemplateCheck c = StyleRuns(style, 10, std::string(style) == "calm" ? calmCompleted : 9, 2);
            c.name = name;
            r.push_back(c);
        }
        return r;
    };
    app::CheckContext context;
    context.library = &lib;
    for (int calmB : {10, 7}) {
        std::vector<app::TemplateCheck> rows = rowsOf("level_10", 10);
        for (auto& r : rowsOf("level_10b", calmB)) rows.push_back(r);
        std::FILE* f = std::tmpfile();
        const int rc = app::PrintCheckTable(rows, 10, f, context);
        std::rewind(f);
        std::string table;
        for (int c; (c = std::fgetc(f)) != EOF;) table += static_cast<char>(c);
        std::fclose(f);
        const bool alike = calmB == 10;
        EXPECT_EQ(table.find("NEAR COPY OF level_10 (offsets)") != std::string::npos, alike) << table;
        EXPECT_EQ(table.find(" near_copies=" + std::string(alike ? "1" : "0") + " ") != std::string::npos, true) << table;
        if (alike) {
            EXPECT_EQ(rc, 1);
        }
    }
}


} // namespace

// The bot and the maze controller on the real Main stage: the play tap, the controller switched
// off by the game manager, and the bot's report lines.
#include "flow/flow_fixture.h"

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "app/autoplay.h"
#include "app/play_checks.h"
#include "game/balls/bucket.h"
#include "app/level_checker.h"
#include "game/level/level_loader.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "game/balls/rotate_controller.h"
#include "game/level/level_builder.h"

namespace {

// Splits a report line on whitespace and keeps the words that hold an '=', cut at the first one:
// "level=1 stars=2" gives level -> "1" and stars -> "2". Words without '=', such as the leading
// "autoplay:" of the summary, are dropped. A repeated key keeps its last value, and a value
// holding a space would be cut off at the space.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> f;
    std::istringstream in(line);
    std::string kv;
    while (in >> kv) {
        auto eq = kv.find('=');
        if (eq != std::string::npos) f[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return f;
}

// Reads back what was just written through the same handle. The rewind comes first because the
// position is still at the end of the output, and because C requires a repositioning call between
// writing to a stream and reading from it. A line of more than 1023 characters would come back as
// several entries; a last line without a newline is kept.
std::vector<std::string> Lines(std::FILE* f) {
    std::rewind(f);
    std::vector<std::string> out;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.push_back(s);
    }
    return out;
}

// The same drag is made twice, once with the controller on and once after the level has failed, so
// the only difference between the two outcomes is the controller's state.
TEST(BallsDriver, ControllerSwitchedOffByTheGameManagerStopsTurningTheMaze) {
    GameRun run(FlowTempDir("driver-off") + "/progress.db", false);
    app::BotSettings s;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, s));
    RotateController* c = run.level()->Controller;
    ASSERT_NE(c, nullptr);
    run.gm().StartPlay();
    c->GetNode()->SetActive(true);
    run.world.RunFrames(2);
    auto* finger = run.world.GetSystem<engine::Finger>();
    engine::Node* maze = c->Target;
    // Puts the finger 400 above the reference point and leads it round an arc of that radius in
    // ten steps of 6 degrees, 60 in all: the last step is at p + (346, 200). Each move gets a
    // frame of its own, and the 30 frames after the release give the maze time to follow before
    // its rotation is read.
    auto drag = [&] {
        engine::Vec2 p = c->refecencePoint;
        finger->PointerDown(p + engine::Vec2(0, 400));
        run.world.RunFrames(1);
        for (int i = 1; i <= 10; ++i) {
            float a = static_cast<float>(i * 6) * engine::kDeg2Rad;
            finger->PointerMove(p + 400.0f * engine::Vec2(std::sin(a), std::cos(a)));
            run.world.RunFrames(1);
        }
        finger->PointerUp(finger->ScreenPosition());
        run.world.RunFrames(30);
    };
    engine::Quat before = maze->LocalRotation();
    drag();
    EXPECT_GT(engine::AngleBetween(before, maze->LocalRotation()), 5.0f) << "an enabled controller turns";

    run.gm().FailLevel();
    EXPECT_FALSE(c->Enabled());
    // Taken afresh, so the turn made by the first drag does not count against the disabled
    // controller.
    before = maze->LocalRotation();
    drag();
    EXPECT_LT(engine::AngleBetween(before, maze->LocalRotation()), 0.01f);
    // The finger's motion is still gathered while the controller is off; it is just not applied to
    // the maze. The drag sweeps 60 degrees, so 20 leaves ample margin. The angle comes in radians,
    // hence the conversion.
    EXPECT_GT(glm::degrees(glm::angle(c->remainingDelta)), 20.0f) << "the drag is kept for later";
}

// Plays two levels and expects three lines: one for each level, then the summary. Results and
// simulated seconds are tallied from the level lines and compared with the totals the summary
// states, so the two kinds of line cannot drift apart.
TEST(BallsDriver, BotLinesParseAndTheSummaryAddsUp) {
    GameRun run(FlowTempDir("driver-bot") + "/progress.db", false);
    app::Options o;
    o.levels = 2;
    app::BotSettings s;
    s.timeLimit = 90;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    int rc = app::RunAutoplay(run.world, o, out, s);
    std::vector<std::string> lines = Lines(out);
    std::fclose(out);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(lines.size(), 3u);
    std::map<std::string, int> results;
    double sim = 0;
    const char* keys[] = {"level", "template", "boss", "balls", "filled", "complete", "perfect", "stars", "result",
                          "sim_s", "wall_ms"};
    for (int i = 0; i < 2; ++i) {
        auto f = Fields(lines[static_cast<size_t>(i)]);
        for (const char* k : keys) EXPECT_TRUE(f.count(k)) << k << " missing in " << lines[static_cast<size_t>(i)];
        EXPECT_EQ(std::stoi(f["level"]), 1 + i);
        EXPECT_TRUE(f["result"] == "completed" || f["result"] == "failed" || f["result"] == "stuck")
            << lines[static_cast<size_t>(i)];
        int stars = std::stoi(f["stars"]);
        EXPECT_GE(stars, 0);
        EXPECT_LE(stars, 3);
        // Stars belong to completed levels only; a failed or stuck run must report none, however
        // many balls it filled.
        if (f["result"] != "completed") {
            EXPECT_EQ(stars, 0);
        }
        EXPECT_GT(std::stod(f["sim_s"]), 0.0);
        results[f["result"]]++;
        sim += std::stod(f["sim_s"]);
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[2].rfind("autoplay: ", 0), 0u) << lines[2];
    auto sum = Fields(lines[2]);
    EXPECT_EQ(std::stoi(sum["levels"]), 2);
    // Looking up a result that never occurred inserts it with 0, which is what the summary has to
    // show for it.
    EXPECT_EQ(std::stoi(sum["completed"]), results["completed"]);
    EXPECT_EQ(std::stoi(sum["failed"]), results["failed"]);
    EXPECT_EQ(std::stoi(sum["stuck"]), results["stuck"]);
    // The level times were parsed from printed text, so the tolerance leaves room for digits lost
    // in printing.
    EXPECT_NEAR(std::stod(sum["sim_s"]), sim, 0.02);
    EXPECT_TRUE(sum.count("wall_s"));
    EXPECT_EQ(run.gm().CurrentLevel, 3) << "the bot moves on one level per line";
}

TEST(BallsDriver, StarsCountTheTargetsReached) {
    struct Case {
        int complete, perfect, filled, stars;
    };
    // With targets 10 and 20, the first star comes at 10, the second is there at 15, halfway, and
    // the third comes only at 20. With targets 10 and 11 no whole number lies between them, so the
    // stars go from one straight to three.
    const Case cases[] = {{10, 20, 9, 0}, {10, 20, 10, 1}, {10, 20, 15, 2}, {10, 20, 19, 2}, {10, 20, 20, 3},
                          {10, 11, 10, 1}, {10, 11, 11, 3}};
    for (const Case& k : cases)
        EXPECT_EQ(app::StarsFor(k.complete, k.perfect, k.filled), k.stars) << k.filled << " of " << k.complete << "/"
                                                                            << k.perfect;
}

} // namespace

namespace {
// Progress is saved before the game starts and read again after the checker has played the
// templates. The saved level and gems differ from a new game's, so a checker that stored its own
// progress would show up.
TEST(BallsDriver, CheckerTablesEveryTemplateOfEveryListAndLeavesProgressAlone) {
    const std::string db = FlowTempDir("driver-check") + "/progress.db";
    {
        // The storage lives in its own block so that it is gone before the game opens the same
        // file.
        engine::Storage st;
        st.Open(db);
        st.Keys().SetInt("current_level", 4);
        st.Keys().SetInt("gem_counter", 35);
        st.Keys().Save();
    }
    GameRun run(db, false);
    app::Options o;
    o.runs = 1;
    app::BotSettings s;
    s.timeLimit = 60;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    int rc = app::RunLevelChecker(run.world, o, out, s);
    std::vector<std::string> lines = Lines(out);
    std::fclose(out);
    ASSERT_GE(lines.size(), 2u);
    size_t templates = 0;
    for (const std::string& name : LevelLibrary::ListNames()) {
        for (const LevelTemplate* t : LevelLibrary::Get().List(name)) {
            ++templates;
            bool found = false;
            // A row counts for a template only if it starts with the list's name and holds the
            // template's name between spaces. Without the spaces a template "start_01" would be
            // satisfied by a row for "start_010".
            for (const std::string& l : lines) found |= l.rfind(name + " ", 0) == 0 && l.find(" " + t->name + " ") != l.npos;
            EXPECT_TRUE(found) << name << " / " << t->name;
        }
    }
    auto sum = Fields(lines.back());
    EXPECT_EQ(std::stoul(sum["templates"]), templates);
    // The test does not demand that the shipped templates pass. It demands that the return code,
    // the result word and the three counters agree, whichever way the check went.
    EXPECT_EQ(rc == 0, sum["result"] == "ok") << lines.back();
    EXPECT_EQ(rc == 0, sum["stuck"] == "0" && sum["never_completed"] == "0" && sum["wall_escapes"] == "0");
    EXPECT_EQ(GameStorage::Keys().GetInt("current_level"), 4);
    EXPECT_EQ(GameStorage::Keys().GetInt("gem_counter"), 35);
    EXPECT_EQ(run.gm().CurrentLevel, 4);
    ASSERT_NE(run.level(), nullptr);
    EXPECT_EQ(LevelManager::instance(run.world)->LevelMixedTemplates.size(),
              LevelLibrary::Get().List("LevelMixedTemplates").size())
        << "the generator's lists are the library's again";
}
} // namespace

namespace {
TEST(BallsDriver, PathThroughAWallOutlineIsSeenAndPathsThroughGapsAreNot) {
    WallShape ring;
    ring.kind = WallShape::Kind::Arc;
    ring.radius = 1.5f;
    // The arc runs past 360 so that it covers 0 degrees, where the second case goes through: 425 -
    // 115 = 310 degrees of wall, leaving a gap of 50.
    ring.from = 115;  // gap from 65 to 115 degrees: the top
    ring.to = 425;
    ring.thickness = 0.25f;
    WallShape bar;
    bar.kind = WallShape::Kind::Segment;
    bar.a = {-0.5f, -0.6f};
    bar.b = {0.5f, -0.6f};
    const std::vector<std::vector<engine::Vec2>> walls = {WallOutline(ring), WallOutline(bar)};
    // Angles run counterclockwise from the right, so 90 is the top, inside the gap, and 270 is the
    // bottom.
    auto polar = [](float r, float deg) {
        return engine::Vec2(r * std::cos(deg * engine::kDeg2Rad), r * std::sin(deg * engine::kDeg2Rad));
    };
    struct Case {
        const char* what;
        engine::Vec2 from, to;
        bool crosses;
    };
    // A path need not come out on the other side to count: ending at 1.45, within the band around
    // radius 1.5, is already a crossing, while moving along the ring at 1.25 or 1.9 is not. The
    // last path passes 0.2 to the side of the bar's end.
    const Case cases[] = {
        {"out through the ring at the bottom", polar(1.2f, 270), polar(1.8f, 270), true},
        {"out through the ring's side", polar(1.3f, 0), polar(1.7f, 2), true},
        {"into the ring's band only", polar(1.2f, 200), polar(1.45f, 200), true},
        {"out through the gap at the top", polar(1.2f, 90), polar(1.8f, 90), false},
        {"rolling inside along the ring", polar(1.25f, 200), polar(1.25f, 210), false},
        {"falling past outside", polar(1.9f, 200), polar(1.9f, 215), false},
        {"down through the inner bar", {0, -0.4f}, {0, -0.8f}, true},
        {"beside the inner bar", {0.7f, -0.4f}, {0.7f, -0.8f}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(app::PathCrossesWall(walls, k.from, k.to), k.crosses) << k.what;
}

// Plays the level twice with the same bot: undisturbed, where no escape may be counted, then with
// one ball carried through a wall, where at least one must be.
TEST(BallsDriver, BotCountsABallShovedThroughAMazeWall) {
    GameRun run(FlowTempDir("driver-escape") + "/progress.db", false);
    app::BotSettings s;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, s));
    auto* layout = run.level()->GetNode()->GetComponent<LevelLayout>();
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->source, nullptr);
    ASSERT_FALSE(layout->source->maze.walls.empty());
    // A maze-local path from inside to far outside that crosses a wall of this maze.
    const float out = layout->source->maze.spaceRadius + 1.0f;
    std::vector<std::vector<engine::Vec2>> walls;
    for (const WallShape& w : layout->source->maze.walls) walls.push_back(WallOutline(w));
    float through = -1;
    // Tries directions from the centre in steps of 5 degrees and stops at the first whose path
    // meets a wall. Zero is a usable direction, so -1 marks that none was found.
    for (float deg = 0; deg < 360 && through < 0; deg += 5) {
        engine::Vec2 dir(std::cos(deg * engine::kDeg2Rad), std::sin(deg * engine::kDeg2Rad));
        if (app::PathCrossesWall(walls, dir * 0.3f, dir * out)) through = deg;
    }
    ASSERT_GE(through, 0) << "this maze has no wall to go through";
    engine::Vec2 dir(std::cos(through * engine::kDeg2Rad), std::sin(through * engine::kDeg2Rad));

    app::PlayChecks::Install(run.world, nullptr);
    for (bool shove : {false, true}) {
        int frames = 0;
        s.timeLimit = 20;
        // The hook stands in for the bot's frame step, so it has to run the world's frame itself;
        // without that call play would not advance. It holds layout by reference and so sees the
        // pointer assigned again before the second run.
        s.frame = [&](engine::World& w) {
            if (shove && run.gm().GameStarted && run.level()) {
                ++frames;
                // The first 29 frames of play are left alone. At frame 30 the ball is put 0.3 from
                // the centre, at frame 40 it is at 1.3, and once the next position would reach the
                // end of the path it is left to itself.
                int i = frames - 30;  // shove one ball out a tenth of a unit per frame
                if (i >= 0 && 0.3f + 0.1f * static_cast<float>(i) < out) {
                    // Depth-first search for the first active node tagged as a ball. It is a
                    // std::function because the lambda calls itself. Searching again on each frame
                    // avoids holding a ball that has left play.
                    std::function<engine::Node*(engine::Node*)> find = [&](engine::Node* n) -> engine::Node* {
                        if (!n->ActiveInTree()) return nullptr;
                        if (n->Tag() == "Ball") return n;
                        for (engine::Node* c : n->Children())
                            if (engine::Node* b = find(c)) return b;
                        return nullptr;
                    };
                    if (engine::Node* b = find(run.level()->GetNode())) {
                        engine::Vec2 p = dir * (0.3f + 0.1f * static_cast<float>(i));
                        // The path is in the maze's own space and is converted with its current
                        // transform, so it goes through the same wall even while the bot is
                        // turning the maze.
                        b->SetPosition(layout->maze->TransformPoint({p.x, p.y, 0}));
                    }
                }
            }
            w.RunFrames(1);
        };
        if (shove) {
            // The first run has ended the level, so a new one is made and waited for. The layout
            // must be fetched again, as the old pointer belongs to the earlier level.
            run.gm().Reset();
            ASSERT_TRUE(app::WaitForLevelReady(run.world, s));
            layout = run.level()->GetNode()->GetComponent<LevelLayout>();
        }
        app::LevelRun r = app::PlayCurrentLevel(run.world, s);
        if (shove) {
            EXPECT_GE(r.wallEscapes, 1);
        } else {
            EXPECT_EQ(r.wallEscapes, 0) << "an undisturbed run of " << r.templateName;
        }
    }
}
} // namespace

namespace {
TEST(BallsDriver, BotCompletesTheFirstStartLevelWithStars) {
    GameRun run(FlowTempDir("driver-first") + "/progress.db", false);
    app::BotSettings s;
    ASSERT_TRUE(app::WaitForLevelReady(run.world, s));
    app::LevelRun r = app::PlayCurrentLevel(run.world, s);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.result, "completed") << app::FormatLevelLine(r);
    // Goes with the star below: reaching the completion target is what earns the first one.
    EXPECT_GE(r.filled, r.complete);
    EXPECT_GE(r.stars, 1);
    EXPECT_TRUE(run.gm().LevelCompleted);
    EXPECT_FALSE(run.level()->Controller->Enabled()) << "completion switches the maze off";
}
} // namespace

namespace {
// Each rule of the play checks, broken on purpose on the real stage: one line names the level,
// the template and the rule, and a rule that stays broken is reported once.
TEST(PlayChecks, EachBrokenRuleIsReportedOnceWithItsLevelAndTemplate) {
    // One broken rule: breakIt spoils the state of a level in play, and seconds is how long the
    // game then runs for the checks to notice it.
    struct Case {
        const char* rule;
        std::function<void(GameRun&)> breakIt;
        double seconds;
    };
    // The first two spoil the same rule from either side: one ball more filled than exists, or one
    // ball gone from the total that is still in play. The third raises the bucket's count without
    // the level's. The last changes nothing and just lets time pass: 0.5 + 182 seconds is beyond
    // the 180 allowed.
    const Case cases[] = {
        {app::play_rules::kCounts, [](GameRun& r) { r.level()->TotalFillCount = r.level()->TotalCount + 1; }, 0.5},
        {app::play_rules::kCounts, [](GameRun& r) { r.level()->TotalCount -= 1; }, 0.5},
        {app::play_rules::kFillCount, [](GameRun& r) { r.level()->Bucket->GetComponent<Bucket>()->CurrentFillCount += 1; },
         0.5},
        // Nobody turns the maze: its balls never leave, and the level must have ended by 180 s.
        {app::play_rules::kLevelEnd, [](GameRun&) {}, 182},
    };
    for (const Case& c : cases) {
        GameRun run(FlowTempDir(std::string("checks-") + c.rule) + "/progress.db", false);
        std::FILE* lines = std::tmpfile();
        ASSERT_NE(lines, nullptr);
        app::PlayChecks* checks = app::PlayChecks::Install(run.world, lines);
        run.gm().StartPlay();
        run.Seconds(0.5);
        // Clean before the break, so whatever is counted later comes from breakIt.
        EXPECT_EQ(checks->Total(), 0) << c.rule << ": an untouched level breaks no rule";
        c.breakIt(run);
        run.Seconds(c.seconds);
        // The spoiled state is still there on the frames that follow, so a check that reported it
        // each time would give more than one.
        EXPECT_EQ(checks->Total(), 1) << c.rule;
        EXPECT_EQ(checks->LevelCount(c.rule), 1) << c.rule;
        std::rewind(lines);
        char buf[512] = {};
        ASSERT_NE(std::fgets(buf, sizeof buf, lines), nullptr) << c.rule;
        const std::string want = "violation: level=1 template=start_01 rule=" + std::string(c.rule) + " detail=";
        // Compared only as far as "detail=", which leaves the wording of the detail free to
        // change.
        EXPECT_EQ(std::string(buf).rfind(want, 0), 0u) << buf;
        std::fclose(lines);
    }
}
} // namespace

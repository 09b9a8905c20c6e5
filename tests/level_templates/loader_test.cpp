// Level template loader: broken templates and index files are rejected with file, field path and
// reason; the shipped set loads with every list filled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/level/level_loader.h"

namespace {
using json = nlohmann::json;
namespace fs = std::filesystem;

// Builds the template that the loader cases start from, parsed anew on each call so that a change
// made by one case can't leak into the next. The order of the walls is part of the contract: 0 is
// the arc, 1 the polygon, 2 the segment, and the cases and their expected paths index them so.
// Adding a field here can turn a "missing field" or default check elsewhere into one that proves
// nothing; grade and outOfPlay are left out for that reason.
json ValidTemplate() {
    return json::parse(R"({
      "StartBallsAmount": 3, "CompleteAmount": 10, "PerfectAmount": 20,
      "CamPosition": [0, 0, -14],
      "maze": {
        "pivot": [0, 3], "spaceRadius": 2,
        "walls": [
          { "arc": { "radius": 1.5, "from": 115, "to": 425 } },
          { "points": [[0, 0], [1, 0], [1, 1], [0, 1]] },
          { "segment": { "from": [0, 0], "to": [1, 0] } }
        ]
      },
      "multiplicators": [ { "position": [0, -1], "size": [2, 0.25], "Value": 1 } ],
      "subGates": [ { "position": [0, -2], "size": [1, 0.25], "Value": 5 } ],
      "chains": [ { "position": [0, -3], "size": [2, 0.2], "UnlockNumber": 8 } ],
      "finishSpace": { "position": [0, -3.5], "size": [3, 0.5] },
      "bucket": { "position": [0, -5], "size": [2.8, 1.2] },
      "counter": { "position": [2.4, -4.4] }
    })");
}

// One way to spoil the valid template and the error it must give. The field path is compared
// whole, the reason only as a substring, so the wording around the quoted part may change without
// touching the table.
struct BrokenCase {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* fieldPath;
    const char* reason;  // part of the reason
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BrokenCase.
// Without it a failing case would be printed as raw bytes instead of its description.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenTemplate : public ::testing::TestWithParam<BrokenCase> {};

// The changed document goes back to text before parsing, so each case takes the same way in as a
// template file. The rejection is asserted first because the error fields mean something only
// after a failed parse.
TEST_P(BrokenTemplate, IsRejectedWithFileFieldAndReason) {
    const BrokenCase& c = GetParam();
    json j = ValidTemplate();
    c.breakIt(j);
    LevelTemplate t;
    LevelLoadError e;
    ASSERT_FALSE(ParseLevelTemplate(j.dump(), "bad.json", t, e)) << c.what;
    EXPECT_EQ(e.file, "bad.json");
    EXPECT_EQ(e.fieldPath, c.fieldPath) << c.what << ": " << e.Message();
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.what << ": " << e.Message();
    // Pins the layout "file: path: reason". The full reason comes from the error itself, since the
    // case holds just a part of it.
    EXPECT_EQ(e.Message(), "bad.json: " + std::string(c.fieldPath) + ": " + e.reason);
}

// Returns a reference into the document, so assigning through it edits the template. The non-const
// operator[] would quietly create a missing "maze" or "walls" as null, so use it on documents that
// have both.
auto& Walls(json& j) { return j["maze"]["walls"]; }

// Every row becomes a test of its own. gtest allows no spaces in test names, so the generator at
// the end uses the row's index, and a row put in the middle renumbers those after it. Some
// numbers: with "from" at 115, a "to" of 100 runs backwards and 500 spans 385 degrees. In the
// bow-tie, the edge from point 2, (2,0) to (0,2), crosses the first edge, (0,0) to (2,1), at about
// (1.33, 0.67), hence the path points[2].
INSTANTIATE_TEST_SUITE_P(
    Loader, BrokenTemplate,
    ::testing::Values(
        BrokenCase{"perfect equal to complete", [](json& j) { j["PerfectAmount"] = 10; }, "PerfectAmount",
                   "must be greater than CompleteAmount (10)"},
        BrokenCase{"perfect below complete", [](json& j) { j["PerfectAmount"] = 3; }, "PerfectAmount",
                   "must be greater than CompleteAmount"},
        BrokenCase{"missing target", [](json& j) { j.erase("CompleteAmount"); }, "CompleteAmount",
                   "missing required field"},
        BrokenCase{"typo at top level", [](json& j) { j["StartBallAmount"] = 3; }, "StartBallAmount", "unknown field"},
        BrokenCase{"typo deep inside", [](json& j) { Walls(j)[0]["arc"]["radius2"] = 1; }, "maze.walls[0].arc.radius2",
                   "unknown field"},
        BrokenCase{"string for a number", [](json& j) { j["StartBallsAmount"] = "3"; }, "StartBallsAmount",
                   "expected an integer"},
        BrokenCase{"fraction for an integer", [](json& j) { j["CompleteAmount"] = 10.5; }, "CompleteAmount",
                   "expected an integer"},
        BrokenCase{"no start balls", [](json& j) { j["StartBallsAmount"] = 0; }, "StartBallsAmount",
                   "must be between 1 and 8"},
        BrokenCase{"more start balls than start positions", [](json& j) { j["StartBallsAmount"] = 9; },
                   "StartBallsAmount", "must be at most 8 (a level drops its start balls at 8 start positions), is 9"},
        BrokenCase{"family not a string", [](json& j) { j["family"] = 3; }, "family", "expected a string"},
        BrokenCase{"empty family", [](json& j) { j["family"] = ""; }, "family", "must not be empty"},
        BrokenCase{"camera vector too short", [](json& j) { j["CamPosition"] = {0, 0}; }, "CamPosition",
                   "expected [x, y, z]"},
        BrokenCase{"camera component not a number", [](json& j) { j["CamPosition"][2] = "far"; }, "CamPosition[2]",
                   "expected a number"},
        BrokenCase{"polygon point not a pair", [](json& j) { Walls(j)[1]["points"][1] = {1}; },
                   "maze.walls[1].points[1]", "expected [x, y]"},
        BrokenCase{"polygon of two points", [](json& j) { Walls(j)[1]["points"] = {{0, 0}, {1, 0}}; },
                   "maze.walls[1].points", "at least 3 points"},
        BrokenCase{"repeated polygon point", [](json& j) { Walls(j)[1]["points"][2] = {1, 0}; },
                   "maze.walls[1].points[2]", "repeats the point before it"},
        BrokenCase{"flat polygon", [](json& j) { Walls(j)[1]["points"] = {{0, 0}, {1, 0}, {2, 0}}; },
                   "maze.walls[1].points", "no area"},
        BrokenCase{"bow-tie polygon", [](json& j) { Walls(j)[1]["points"] = {{0, 0}, {2, 1}, {2, 0}, {0, 2}}; },
                   "maze.walls[1].points[2]", "intersects itself"},
        BrokenCase{"wall of two kinds", [](json& j) { Walls(j)[2]["arc"] = Walls(j)[0]["arc"]; }, "maze.walls[2]",
                   "exactly one of points, arc or segment"},
        BrokenCase{"arc running backwards", [](json& j) { Walls(j)[0]["arc"]["to"] = 100; }, "maze.walls[0].arc.to",
                   "must be greater than from"},
        BrokenCase{"arc over a full turn", [](json& j) { Walls(j)[0]["arc"]["to"] = 500; }, "maze.walls[0].arc.to",
                   "less than 360 degrees"},
        BrokenCase{"closed ring", [](json& j) { Walls(j)[0]["arc"] = {{"radius", 1.5}, {"from", 0}, {"to", 360}}; },
                   "maze.walls[0].arc.to", "a closed ring has no outline"},
        // Both of these passed once and then ended the game inside the physics engine.
        BrokenCase{"arc too short to build",
                   [](json& j) { Walls(j)[0]["arc"] = {{"radius", 1.0}, {"from", 0}, {"to", 0.1}, {"thickness", 0.3}}; },
                   "maze.walls[0].arc.to", "too small to be built"},
        BrokenCase{"arc of one degree at the smallest radius",
                   [](json& j) { Walls(j)[0]["arc"] = {{"radius", 0.21}, {"from", 0}, {"to", 1}}; },
                   "maze.walls[0].arc.to", "too small to be built"},
        BrokenCase{"wall too thin", [](json& j) { Walls(j)[0]["arc"]["thickness"] = 0.05; },
                   "maze.walls[0].arc.thickness", "between 0.15 and 0.3"},
        BrokenCase{"zero-length segment", [](json& j) { Walls(j)[2]["segment"]["to"] = {0, 0}; },
                   "maze.walls[2].segment.to", "at least 0.05 long"},
        BrokenCase{"maze without walls", [](json& j) { Walls(j) = json::array(); }, "maze.walls",
                   "at least one wall"},
        BrokenCase{"bad controller space", [](json& j) { j["maze"]["controller"] = {{"Space", "local"}}; },
                   "maze.controller.Space", "\"world\" or \"self\""},
        BrokenCase{"zero controller axis", [](json& j) { j["maze"]["controller"] = {{"Axis", {0, 0, 0}}}; },
                   "maze.controller.Axis", "must not be zero"},
        BrokenCase{"multiplicator without value", [](json& j) { j["multiplicators"][0].erase("Value"); },
                   "multiplicators[0].Value", "missing required field"},
        BrokenCase{"multiplicator value zero", [](json& j) { j["multiplicators"][0]["Value"] = 0; },
                   "multiplicators[0].Value", "between 1 and 20"},
        BrokenCase{"piece of no size", [](json& j) { j["subGates"][0]["size"] = {0, 0.25}; }, "subGates[0].size[0]",
                   "between 0.05 and 100"},
        BrokenCase{"a flood of copies",
                   [](json& j) {
                       // A Value of 20 turns one ball into 21, so three such bars and the 3 start
                       // balls give 3 * 21 * 21 * 21 = 27783. The valid template has one bar;
                       // writing at index 1 and then 2 makes the JSON array grow by one each time.
                       for (int i = 0; i < 3; ++i)
                           j["multiplicators"][static_cast<size_t>(i)] = {{"position", {0, -1.0 * i}}, {"size", {2, 0.25}}, {"Value", 20}};
                   },
                   "multiplicators", "could make up to 27783 balls"},
        BrokenCase{"empty label", [](json& j) { j["multiplicators"][0]["label"] = ""; }, "multiplicators[0].label",
                   "must not be empty"},
        BrokenCase{"chain needs no balls", [](json& j) { j["chains"][0]["UnlockNumber"] = 0; },
                   "chains[0].UnlockNumber", "between 1 and 999"},
        BrokenCase{"pieces not a list", [](json& j) { j["divideGates"] = json::object(); }, "divideGates",
                   "expected an array"},
        BrokenCase{"bucket with no room inside", [](json& j) { j["bucket"]["size"] = {0.6, 1}; }, "bucket.size[0]",
                   "no room inside"},
        BrokenCase{"counter missing", [](json& j) { j.erase("counter"); }, "counter", "missing required field"},
        BrokenCase{"grade above the scale", [](json& j) { j["grade"] = 6; }, "grade", "between 1 and 5"},
        BrokenCase{"grade zero", [](json& j) { j["grade"] = 0; }, "grade", "between 1 and 5"},
        BrokenCase{"finish space not an object", [](json& j) { j["finishSpace"] = 3; }, "finishSpace",
                   "expected an object"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) { return "case" + std::to_string(param.index); });

// The counterpart of the broken cases: what the file gives is kept, and what it leaves out gets
// its default.
TEST(Loader, ValidTemplateKeepsItsValuesAndDefaults) {
    json j = ValidTemplate();
    // Value counts the extra balls, so the default label is Value + 1. Using 3 rather than the
    // template's own 1 shows that the label follows the value.
    j["multiplicators"][0]["Value"] = 3;
    LevelTemplate t;
    LevelLoadError e;
    ASSERT_TRUE(ParseLevelTemplate(j.dump(), "good_one.json", t, e)) << e.Message();
    // The template is named after the file name passed in, without its extension.
    EXPECT_EQ(t.name, "good_one");
    EXPECT_EQ(t.CompleteAmount, 10);
    EXPECT_EQ(t.PerfectAmount, 20);
    ASSERT_EQ(t.maze.walls.size(), 3u);
    EXPECT_EQ(t.maze.walls[0].kind, WallShape::Kind::Arc);
    EXPECT_FLOAT_EQ(t.maze.walls[0].thickness, 0.2f);  // default
    EXPECT_EQ(t.multiplicators[0].label, "x4");       // Value 3 turns one ball into four
    // The valid template has a sub gate and a chain, which count as obstacles.
    EXPECT_TRUE(t.HasObstacles());
    EXPECT_FALSE(t.outOfPlay.has_value());
    EXPECT_EQ(t.grade, 0);  // not graded

    // Parses into the same t, which held grade 0 until now, so the 4 can only come from this
    // second document.
    j["grade"] = 4;
    ASSERT_TRUE(ParseLevelTemplate(j.dump(), "graded.json", t, e)) << e.Message();
    EXPECT_EQ(t.grade, 4);
}

// The limits are inclusive: a value exactly on the bound must load, where the broken cases take
// values outside it, such as a wall thickness of 0.05 against the bound of 0.15. Change both
// places together when a limit moves.
TEST(Loader, DocumentedLowerBoundsAreAccepted) {
    json j = ValidTemplate();
    // Here the smallest radius is fine because the arc is long, about 1.05 units over 300 degrees.
    // The rejected arc of radius 0.21 covers one degree, less than 0.004 units, so its length is
    // the trouble and not its radius.
    Walls(j)[0]["arc"] = {{"radius", 0.2}, {"from", 0}, {"to", 300}, {"thickness", 0.15}};
    Walls(j)[2]["segment"]["thickness"] = 0.15;
    // Both sides sit on the lower end of the 0.05 to 100 range that the "piece of no size" case
    // quotes.
    j["subGates"][0]["size"] = {0.05, 0.05};
    j["bucket"]["wall"] = 0.1;
    LevelTemplate t;
    LevelLoadError e;
    ASSERT_TRUE(ParseLevelTemplate(j.dump(), "bounds.json", t, e)) << e.Message();
    EXPECT_FLOAT_EQ(t.maze.walls[0].thickness, 0.15f);
    EXPECT_FLOAT_EQ(t.maze.walls[0].radius, 0.2f);
    EXPECT_FLOAT_EQ(t.bucket.wall, 0.1f);
}

// Text that doesn't parse has no field to name, so the message gives a line and column instead,
// both counted from 1.
TEST(Loader, NotJsonIsRejectedAsAWhole) {
    LevelTemplate t;
    LevelLoadError e;
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"{ \"CompleteAmount\": ", "line 1, column 21"},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "line 3, column 7"},
        {"", "line 1, column 1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseLevelTemplate(c.text, "cut.json", t, e));
        // rfind with start position 0 can match only at the front, so this is a prefix test. What
        // follows the position is left open.
        EXPECT_EQ(e.Message().rfind("cut.json: not valid JSON at " + std::string(c.where) + ": ", 0), 0u) << e.Message();
    }
}

// A levels folder made of the valid template under a few names and an index that breaks it.
class IndexFixture : public ::testing::Test {
protected:
    // One folder per test: ctest runs the tests of this fixture in parallel.
    fs::path dir = fs::path(BALLMAZE_TEST_TMP) / "level_index" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left, then writes three templates: one with a gate and a chain,
    // one without, and one that also lacks the finish space. The index isn't written here; each
    // test has to write its own before loading.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        json plain = ValidTemplate();
        plain.erase("subGates");
        plain.erase("chains");
        Write("obstacles.json", ValidTemplate().dump());
        Write("plain.json", plain.dump());
        // Made from the plain template, not the full one, so that the missing finish space is its
        // one fault when a boss list names it.
        json noFinish = plain;
        noFinish.erase("finishSpace");
        Write("no_finish.json", noFinish.dump());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // load that follows. An existing file of that name is replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Fills the lists the library itself names, so a newly required list is covered without a
    // change here. plain.json can stand in all of them: it has no gates or chains and does have a
    // finish space.
    json GoodIndex() {
        json i;
        for (const auto& n : LevelLibrary::ListNames()) i[n] = {"plain.json"};
        i["StartLevelTemplates"] = {"obstacles.json", "plain.json"};
        return i;
    }
    // For indexes that must fail. Each call uses a new library, so no earlier load can affect the
    // result, and the spoiled index.json stays in the folder afterwards. The check is an EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    LevelLoadError Load(const json& index) {
        Write("index.json", index.dump());
        LevelLibrary l;
        LevelLoadError e;
        EXPECT_FALSE(l.LoadFrom(dir.string(), e));
        return e;
    }
};

TEST_F(IndexFixture, GoodIndexSharesTemplatesBetweenLists) {
    Write("index.json", GoodIndex().dump());
    LevelLibrary l;
    std::string error;
    ASSERT_TRUE(l.LoadFrom(dir.string(), &error)) << error;
    // Two templates, however many lists name them. no_finish.json lies in the same folder but no
    // list names it, so it isn't loaded.
    EXPECT_EQ(l.All().size(), 2u);
    ASSERT_EQ(l.List("StartLevelTemplates").size(), 2u);
    // Compares pointers: lists that name the same file share one template object instead of
    // holding copies.
    EXPECT_EQ(l.List("StartLevelTemplates")[1], l.List("BossLevelTemplates")[0]);
    // Names are found with or without the extension, and an unknown name gives null, as an unknown
    // list gives an empty one.
    EXPECT_EQ(l.Find("plain"), l.Find("plain.json"));
    EXPECT_EQ(l.Find("nothing"), nullptr);
    EXPECT_TRUE(l.List("NoSuchList").empty());
    EXPECT_EQ(LevelLibrary::CheckTemplates(dir.string()), 0);
}

// Each case spoils one thing in an otherwise good index, and the whole message is compared. Faults
// in how a list uses a template, such as a gate in a list without obstacles, are reported against
// index.json with the list and entry, not against the template's file.
TEST_F(IndexFixture, BrokenIndexIsRejected) {
    struct Case {
        std::function<void(json&)> breakIt;
        // An owning string, since some messages are joined at run time and a plain pointer to them
        // would dangle.
        std::string message;
    };
    // The long names sit on both sides of the limit: 256 + 5 bytes make 261 and are refused for
    // length, while 250 + 5 make exactly 255, pass that check and fail as a missing file. The NUL
    // case passes its length of 12 explicitly; without it the string would end at the NUL and
    // become the valid name plain.json.
    const Case cases[] = {
        {[](json& i) { i.erase("LevelMixedTemplates"); }, "index.json: LevelMixedTemplates: missing required list"},
        {[](json& i) { i["LevelTemplates"] = json::array(); },
         "index.json: LevelTemplates: a list must name at least one template"},
        {[](json& i) { i["BossLevels"] = {"plain.json"}; }, "index.json: BossLevels: unknown list"},
        {[](json& i) { i["LevelTemplates"] = {"plain.json", "gone.json"}; },
         "index.json: LevelTemplates[1]: names a file that does not exist: gone.json"},
        {[](json& i) { i["LevelTemplates"] = {"../plain.json"}; },
         "index.json: LevelTemplates[0]: expected a plain file name inside the levels folder"},
        {[](json& i) { i["LevelTemplates"] = {"."}; }, "index.json: LevelTemplates[0]: names a folder (\".\"), not a template file"},
        {[](json& i) { i["LevelTemplates"] = {"plain.json", ".."}; },
         "index.json: LevelTemplates[1]: names a folder (\"..\"), not a template file"},
        // Names the file system refuses: an error naming the entry, never an exception.
        {[](json& i) { i["LevelTemplates"] = {"plain.json", std::string(256, 'a') + ".json"}; },
         "index.json: LevelTemplates[1]: a file name of 261 bytes (at most 255)"},
        {[](json& i) { i["LevelTemplates"] = {std::string(250, 'b') + ".json"}; },
         "index.json: LevelTemplates[0]: names a file that does not exist: " + std::string(250, 'b') + ".json"},
        {[](json& i) { i["LevelTemplates"] = {std::string("plain.json\0x", 12)}; },
         "index.json: LevelTemplates[0]: a file name with a NUL character"},
        {[](json& i) { i["LevelTemplatesWithoutObstacles"] = {"obstacles.json"}; },
         "index.json: LevelTemplatesWithoutObstacles[0]: obstacles.json has gates or chains, which this list must "
         "not have"},
        {[](json& i) { i["BossLevelTemplates"] = {"no_finish.json"}; },
         "index.json: BossLevelTemplates[0]: no_finish.json has no finishSpace, which a boss level needs"},
    };
    for (const Case& c : cases) {
        json i = GoodIndex();
        c.breakIt(i);
        EXPECT_EQ(Load(i).Message(), c.message);
    }
}

// A fault inside a template carries that template's file name and field path, although the load
// began at the index.
TEST_F(IndexFixture, BrokenTemplateNamedByIndexIsReportedByItsOwnFile) {
    json bad = ValidTemplate();
    // Gives the polygon's last point three numbers where a pair is expected.
    bad["maze"]["walls"][1]["points"][3] = {1, 0.5, 2};
    Write("bad.json", bad.dump());
    json i = GoodIndex();
    i["LevelTemplates"] = {"plain.json", "bad.json"};
    EXPECT_EQ(Load(i).Message(), "bad.json: maze.walls[1].points[3]: expected [x, y]");
    // A failed load keeps what was loaded before.
    Write("index.json", GoodIndex().dump());
    // One library has to go through both the good and the bad load here; the Load helper makes a
    // new one each time and so couldn't show what survives.
    LevelLibrary l;
    ASSERT_TRUE(l.LoadFrom(dir.string()));
    Write("index.json", i.dump());
    EXPECT_FALSE(l.LoadFrom(dir.string()));
    // The good index puts one template in this list and the broken one names two, so a size of 1
    // shows that the old lists are still in place.
    EXPECT_EQ(l.List("LevelTemplates").size(), 1u);
    EXPECT_EQ(LevelLibrary::CheckTemplates(dir.string()), 2);
}

// Reads the real asset folder rather than a made one, so a broken shipped file fails here with its
// own message.
TEST(ShippedLevels, LoadWithEveryListFilled) {
    LevelLibrary l;
    std::string error;
    ASSERT_TRUE(l.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels", &error)) << error;
    for (const auto& name : LevelLibrary::ListNames()) EXPECT_FALSE(l.List(name).empty()) << name;
    EXPECT_GE(l.List("StartLevelTemplates").size(), 5u);
    EXPECT_GE(l.List("LevelTemplates").size(), 3u);
    // The world's library is the shipped one, read once and kept with the world.
    engine::World world;
    // Equal addresses mean that the second call returned the library already read instead of
    // loading the folder again.
    EXPECT_EQ(&LevelLibrary::Get().List("StartLevelTemplates"), &LevelLibrary::Get().List("StartLevelTemplates"));
    EXPECT_EQ(LevelLibrary::Get().All().size(), l.All().size());
    // The first world is still alive when the second is made, so both libraries exist at once and
    // their addresses must differ. Had the first been destroyed, its memory could be reused and
    // the comparison would prove nothing.
    const LevelLibrary* first = &LevelLibrary::Get();
    engine::World other;
    EXPECT_NE(&LevelLibrary::Get(), first) << "another world reads its own";
    EXPECT_EQ(LevelLibrary::Get().All().size(), l.All().size());
}

} // namespace

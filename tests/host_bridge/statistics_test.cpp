// Statistics: once-per-player and every-time events across runs on one data file, the local
// event log, damaged saves, and the parameter-map text writer.
#include <filesystem>

#include "bridge_fixture.h"
#include "engine/storage/json.h"
#include "game/host/json_utils.h"

using engine::HostArg;
using engine::HostCall;

namespace {

// Looks at the event calls alone, in the order they were made, so other calls to the host do not
// disturb the comparisons.
std::vector<HostCall> Events(engine::RecordingHost& h) { return h.CallsOf("umengOnEvent"); }

// An event without a label is a call with one argument, one with a label a call with two. The
// expected calls have to be built with the matching overload, as the arguments are compared too.
HostCall Event(const std::string& id) { return {"umengOnEvent", {HostArg(id)}}; }
HostCall Event(const std::string& id, const std::string& label) { return {"umengOnEvent", {HostArg(id), HostArg(label)}}; }

} // namespace

TEST_F(BridgeTest, OncePerPlayerEventsCountOnceAcrossTwoRunsOnOneDataFile) {
    StartRecording(engine::Platform::Android);
    std::filesystem::create_directories(BALLMAZE_TEST_TMP);
    const std::string path = std::string(BALLMAZE_TEST_TMP) + "/host_bridge_stats.db";
    // A file left by an earlier run of the tests would already hold the once-per-player records,
    // and the first run here would then send too little.
    std::filesystem::remove(path);

    // The order matters: the file is installed before the singletons are dropped and used again,
    // so that the new statistics object loads its records from this file.
    auto run = [&] {  // one process: open the file, start afresh, play level 1 twice
        engine::Storage file;
        file.Open(path);
        GameStorage::Install(&file);
        FreshBridge(world);
        auto& stats = UmengDisMgr::Instance(world);
        stats.CountOnPeoples("new01");
        for (int i = 0; i < 2; ++i) {
            stats.CountOnPeoples("all01", "1");
            stats.CountOnNumber("all02", "1");
        }
        // The bridge must go back to the fixture's storage before `file` is destroyed at the end
        // of the lambda, or the installed pointer would dangle.
        GameStorage::Install(&storage);
    };
    run();
    // The loop counts both events twice. "all01" is sent for the first pass only, "all02" for
    // both.
    EXPECT_EQ(Events(*host), (std::vector<HostCall>{Event("new01"), Event("all01", "1"), Event("all02", "1"),
                                                    Event("all02", "1")}));
    // Clears the recorded calls, so that the next comparison sees the second run alone.
    host->Clear();
    run();
    EXPECT_EQ(Events(*host), (std::vector<HostCall>{Event("all02", "1"), Event("all02", "1")}));

    engine::Storage file;
    file.Open(path);
    // A once-per-player record is keyed by the event and its label joined without a separator:
    // "all01" and "1" give "all011".
    EXPECT_EQ(file.Saves().LoadOrdered(UmengDisMgr::LocalKey)->dump(), R"({"new01":true,"all011":true})");
    // The every-time record is keyed by the event alone and adds up over runs: two runs of two
    // counts make 4.
    EXPECT_EQ(file.Saves().LoadOrdered(UmengDisMgr::Localkey2)->dump(), R"({"all02":4})");
    // The local log holds the second run only.
    EXPECT_EQ(file.Saves().LoadOrdered(UMCheck::kSaveId)->dump(), R"({"umengKeyLabel":{"all02":{"1":2}},"umengKey":{}})");
}

// A data file written by the build before entry saves (every record saved whole, in its own
// text) loads unchanged; later events write only their own keys, and the next run reads the
// same records the first one held in memory.
TEST_F(BridgeTest, RecordsSavedWholeLoadAndGrowByTheirChangedKeysOnly) {
    StartRecording(engine::Platform::Android);
    std::filesystem::create_directories(BALLMAZE_TEST_TMP);
    const std::string path = std::string(BALLMAZE_TEST_TMP) + "/host_bridge_stats_old.db";
    std::filesystem::remove(path);
    // Five records in the joined form: "all012", for example, is event "all01" with label "2". The
    // levels counted below start at 3, so they meet none of these keys.
    const std::string people = R"({"new01":true,"new02":true,"all011":true,"all031":true,"all012":true})";
    const std::string number = R"({"all02":7,"all04":5,"all06":2})";
    {
        // The inner scope closes the file before the next block opens it again, as the end of a
        // process would.
        engine::Storage file;
        file.Open(path);
        ASSERT_TRUE(file.Saves().SaveText(UmengDisMgr::LocalKey, people));
        ASSERT_TRUE(file.Saves().SaveText(UmengDisMgr::Localkey2, number));
    }
    // Copies kept outside the block, because the singleton they come from is dropped before the
    // comparison at the end.
    InsertionMap<bool> heldPeople;
    InsertionMap<int32_t> heldNumber;
    {
        engine::Storage file;
        file.Open(path);
        GameStorage::Install(&file);
        FreshBridge(world);
        auto& stats = UmengDisMgr::Instance(world);
        EXPECT_EQ(stats.OnPeople().size(), 5u);
        EXPECT_EQ(*stats.OnNumber().Find("all02"), 7);
        EXPECT_EQ(file.Saves().LoadText(UmengDisMgr::LocalKey), people) << "loading changes nothing";
        // Three levels add two keys each to the people record, 5 + 6 = 11. The counts go from 7 to
        // 10 and from 5 to 8, while "all06" is not touched and must keep its 2.
        for (int level = 3; level <= 5; ++level) {
            const std::string l = std::to_string(level);
            stats.CountOnPeoples("all01", l);
            stats.CountOnNumber("all02", l);
            stats.CountOnPeoples("all03", l);
            stats.CountOnNumber("all04", l);
        }
        stats.CountOnPeoples("all01", "1");  // already there: nothing
        heldPeople = stats.OnPeople();
        heldNumber = stats.OnNumber();
        // Compared as text, so order counts as well: the old keys keep their places and the new
        // ones follow in the order they were counted.
        EXPECT_EQ(file.Saves().LoadText(UmengDisMgr::LocalKey),
                  R"({"new01":true,"new02":true,"all011":true,"all031":true,"all012":true,"all013":true,"all033":true,)"
                  R"("all014":true,"all034":true,"all015":true,"all035":true})");
        EXPECT_EQ(file.Saves().LoadText(UmengDisMgr::Localkey2), R"({"all02":10,"all04":8,"all06":2})");
        // The log of this run: saved whole once, then count by count.
        EXPECT_EQ(file.Saves().LoadText(UMCheck::kSaveId), UMCheck::ToText(UMCheck::Store()));
        GameStorage::Install(&storage);
    }
    engine::Storage file;
    file.Open(path);
    GameStorage::Install(&file);
    // Dropping the singletons forces a load from the file. Without it the comparisons would only
    // see the objects still in memory.
    FreshBridge(world);
    EXPECT_EQ(UmengDisMgr::Instance(world).OnPeople(), heldPeople);
    EXPECT_EQ(UmengDisMgr::Instance(world).OnNumber(), heldNumber);
    GameStorage::Install(&storage);
}

TEST_F(BridgeTest, LabelsSeparateOncePerPlayerRecordsButNotEveryTimeCounts) {
    StartRecording(engine::Platform::Android);
    auto& stats = UmengDisMgr::Instance(world);
    // The third call repeats event "all03" with label "3", whose key "all033" is already on
    // record, so just two events are sent.
    for (const char* l : {"3", "4", "3"}) stats.CountOnPeoples("all03", std::string(l));
    for (const char* l : {"3", "3", "4"}) stats.CountOnNumber("all04", std::string(l));
    EXPECT_EQ(Events(*host), (std::vector<HostCall>{Event("all03", "3"), Event("all03", "4"), Event("all04", "3"),
                                                    Event("all04", "3"), Event("all04", "4")}));
    // The saved count ignores labels: 2 for "3" and 1 for "4" make 3. The local log checked below
    // keeps the two apart.
    EXPECT_EQ(*stats.OnNumber().Find("all04"), 3);
    EXPECT_TRUE(stats.OnPeople().Contains("all033"));
    EXPECT_TRUE(stats.OnPeople().Contains("all034"));
    const auto& log4 = *UMCheck::Store().umengKeyLabel.Find("all04");
    EXPECT_EQ(*log4.Find("3"), 2);
    EXPECT_EQ(*log4.Find("4"), 1);
    // The log line joins event and label with an underscore, unlike the record key "all033".
    EXPECT_TRUE(log.Has("埋点:打点人数:all03_3"));
    EXPECT_TRUE(log.Has("埋点:打点次数:all04_4"));
}

TEST_F(BridgeTest, AbsentOrEmptyEventKeysAreLoggedAndIgnored) {
    StartRecording(engine::Platform::Android);
    auto& stats = UmengDisMgr::Instance(world);
    // Absent and empty keys are treated alike: neither reaches the host nor leaves a record, with
    // or without a label.
    stats.CountOnPeoples(std::nullopt, "1");
    stats.CountOnNumber(std::nullopt);
    stats.CountOnPeoples("");
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_TRUE(stats.OnPeople().empty());
    EXPECT_TRUE(stats.OnNumber().empty());
    EXPECT_TRUE(log.Has("埋点key为null"));
}

TEST_F(BridgeTest, DamagedRecordsAreSkippedAndCountsStopAtTheirLimit) {
    StartRecording(engine::Platform::Android);
    struct Case {
        const char* people;
        const char* number;
        bool new01Sent;  // whether "new01" still counts as not reported
        int32_t all02After;
    };
    // A record of the wrong JSON type counts as empty, and an entry of the wrong type is skipped,
    // so "new01":"yes" does not count as reported. Counts above the int32 limit are cut to
    // 2147483647 and stay there. A negative count starts over, so -4 becomes 1 after one event.
    const std::vector<Case> cases = {
        {R"({"new01":true})", R"({"all02":5})", false, 6},
        {R"([1,2,3])", R"("text")", true, 1},
        {R"({"new01":"yes","x":false})", R"({"all02":"many"})", true, 1},
        {R"({"new01":true})", R"({"all02":2147483647})", false, 2147483647},
        {R"({"new01":true})", R"({"all02":99999999999})", false, 2147483647},
        {R"({"new01":true})", R"({"all02":-4})", false, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(storage.Saves().SaveText(UmengDisMgr::LocalKey, c.people));
        ASSERT_TRUE(storage.Saves().SaveText(UmengDisMgr::Localkey2, c.number));
        // The singletons have to go after the damaged text is saved, since the text is read when
        // the statistics object is made again.
        FreshBridge(world);
        host->Clear();
        auto& stats = UmengDisMgr::Instance(world);
        stats.CountOnPeoples("new01");
        stats.CountOnNumber("all02", "1");
        // "all02" is sent in each case, even when its count is at the limit; "new01" adds a second
        // call only if its record was not usable.
        EXPECT_EQ(host->CallsOf("umengOnEvent").size(), c.new01Sent ? 2u : 1u) << c.people;
        EXPECT_EQ(*stats.OnNumber().Find("all02"), c.all02After) << c.number;
        // What is written back is well formed.
        EXPECT_TRUE(storage.Saves().LoadOrdered(UmengDisMgr::LocalKey)->is_object());
    }
}

TEST_F(BridgeTest, TheLocalLogDiagnosticPrintsAStoredLogHalfASecondLater) {
    StartRecording(engine::Platform::Other);
    ASSERT_TRUE(storage.Saves().SaveText(
        UMCheck::kSaveId, R"({"umengKeyLabel":{"all01":{"1":1},"all02":{"1":3},"all03":{"1":1}},"umengKey":{"new01":1}})"));
    UMCheck::Init(world);
    // Init() does not load the log at once: the store stays empty until the delay is over.
    EXPECT_TRUE(UMCheck::Store().umengKey.empty());
    // 20 frames are 0.33 s and 40 frames 0.67 s, so the half second ends within the second batch.
    world.RunFrames(20);
    EXPECT_FALSE(log.Has("keylabel1:"));
    world.RunFrames(20);
    EXPECT_TRUE(log.Has(R"(key:{"new01":1})"));
    // The three labelled events are spread over two lines: the first entry here, the other two in
    // the next line.
    EXPECT_TRUE(log.Has(R"(keylabel1:{"all01":{"1":1}})"));
    EXPECT_TRUE(log.Has(R"(keylabel2:{"all02":{"1":3},"all03":{"1":1}})"));
    EXPECT_EQ(*UMCheck::Store().umengKey.Find("new01"), 1);

    // A damaged store is refused, not half-applied.
    ASSERT_TRUE(storage.Saves().SaveText(UMCheck::kSaveId, R"([1])"));
    // The reset empties the store filled above. Only then does an empty store at the end show that
    // the array `[1]` was refused.
    UMCheck::ResetForNewRun();
    UMCheck::Init(world);
    world.RunFrames(40);
    EXPECT_TRUE(UMCheck::Store().umengKey.empty());
}

// Whether a scalar is quoted depends on its container: in a map it is, in an array it stands bare.
// Booleans are written "True" and "False".
TEST(JsonUtilsTest, TextForms) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The last tag is an empty value. In an array it writes nothing, which leaves two spaces
    // before the closing bracket; in a map it becomes an empty pair of quotes.
    JsonUtilsMap nested = {{"level", 3}, {"ok", true}, {"tags", JsonUtilsArray{1, "a", false, JsonUtilsValue()}}};
    const std::vector<Case> cases = {
        {"absent map", JsonUtils::ToJsonString(nullptr), "NULL"},
        {"empty map", JsonUtils::ToJsonString(JsonUtilsMap{}), "{  }"},
        {"empty array", JsonUtils::ToJsonString(JsonUtilsArray{}), "[  ]"},
        {"scalars quoted in maps", JsonUtils::ToJsonString(JsonUtilsMap{{"a", 1}, {"b", false}, {"c", 2.5}, {"d", JsonUtilsValue()}}),
         R"({ "a": "1", "b": "False", "c": "2.5", "d": "" })"},
        {"nested, in insertion order", JsonUtils::ToJsonString(JsonUtilsMap{{"z", JsonUtilsMap{}}, {"p", nested}}),
         R"({ "z": {  }, "p": { "level": "3", "ok": "True", "tags": [ 1, a, False,  ] } })"},
        {"array of maps", JsonUtils::ToJsonString(JsonUtilsArray{JsonUtilsMap{{"k", "v"}}, JsonUtilsArray{2}}),
         R"([ { "k": "v" }, [ 2 ] ])"},
        {"no escaping", JsonUtils::ToJsonString(JsonUtilsMap{{"q\"k", "say \"hi\"\\\n"}}), "{ \"q\"k\": \"say \"hi\"\\\n\" }"},
        {"event params", JsonUtils::ToJsonString(EventParams{{"level", 7}, {"name", "x"}}), R"({ "level": "7", "name": "x" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

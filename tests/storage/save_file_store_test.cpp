// Save files by identifier: JSON round trips, key order, text, existence, deletion; JSON helpers.
#include <gtest/gtest.h>

#include "engine/storage/json.h"
#include "engine/storage/storage.h"
#include "storage_test_support.h"

using namespace engine;
using namespace storage_test;

namespace {
// Checks the save-file half of Storage, which keeps whole documents by identifier, together with
// the JSON text helpers. Fixture tests write through Saves(), usually Reopen, and then load, so
// the result comes from the file. Load gives plain JSON, LoadOrdered keeps the key order and
// LoadText returns the stored text, parsed or not. The tests for a closed storage and for the
// helpers need no file and do without the fixture.
struct SaveFileStoreTest : ::testing::Test {
    void SetUp() override {
        dir = ScratchDir();
        path = (dir / "store.db").string();
        storage.Open(path);
    }
    void Reopen() {
        storage.Close();
        ASSERT_EQ(storage.Open(path), OpenStatus::Opened);
    }
    fs::path dir;
    std::string path;
    Storage storage;
};
} // namespace

TEST_F(SaveFileStoreTest, ObjectsRoundTripAcrossReopen) {
    auto& saves = storage.Saves();
    // The shapes the game saves: a string->bool map, a string->int map, nested maps.
    nlohmann::json people = {{"new01", true}, {"all033", true}};
    nlohmann::json numbers = {{"all04", 3}, {"all06", 1}};
    Json nested;
    nested["umengKeyLabel"]["all02"]["3"] = 2;
    nested["umengKey"]["new01"] = 1;
    ASSERT_TRUE(saves.Save("GAME_UMENGDISMGR_KEY", people));
    ASSERT_TRUE(saves.Save("GAME_UMENGDISMGR_KEY2", numbers));
    ASSERT_TRUE(saves.Save("UmengSave.dat", nested));
    Reopen();
    EXPECT_EQ(storage.Saves().Load("GAME_UMENGDISMGR_KEY"), people);
    EXPECT_EQ(storage.Saves().Load("GAME_UMENGDISMGR_KEY2"), numbers);
    EXPECT_EQ(storage.Saves().LoadOrdered("UmengSave.dat"), nested);
    // Comparing the whole list also catches a stray or doubled identifier, not just a missing one.
    EXPECT_EQ(storage.Saves().Ids(),
              (std::vector<std::string>{"GAME_UMENGDISMGR_KEY", "GAME_UMENGDISMGR_KEY2", "UmengSave.dat"}));
}

TEST_F(SaveFileStoreTest, OrderedObjectsKeepTheirKeyOrder) {
    Json map;
    // The names are out of alphabetical order on purpose: a sorting map would give alpha, beta,
    // mid, zeta and fail the comparison below.
    for (const char* k : {"zeta", "alpha", "mid", "beta"}) map[k] = k;
    ASSERT_TRUE(storage.Saves().Save("order", map));
    Reopen();
    auto loaded = storage.Saves().LoadOrdered("order");
    ASSERT_TRUE(loaded);
    std::vector<std::string> keys;
    for (auto it = loaded->begin(); it != loaded->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
}

TEST_F(SaveFileStoreTest, MissingReplacedAndDeletedObjects) {
    auto& saves = storage.Saves();
    EXPECT_FALSE(saves.Exists("UmengSave.dat"));
    EXPECT_FALSE(saves.Load("UmengSave.dat").has_value());
    EXPECT_FALSE(saves.LoadText("UmengSave.dat").has_value());

    ASSERT_TRUE(saves.Save("UmengSave.dat", nlohmann::json{{"a", 1}}));
    ASSERT_TRUE(saves.Save("UmengSave.dat", nlohmann::json{{"b", 2}}));  // replaces, does not merge
    EXPECT_EQ(saves.Load("UmengSave.dat"), (nlohmann::json{{"b", 2}}));

    // A second document that must outlive the deletion, showing that Delete touches only the
    // identifier it is given.
    ASSERT_TRUE(saves.Save("keep", nlohmann::json::array({1, 2})));
    EXPECT_TRUE(saves.Delete("UmengSave.dat"));
    // Deleting an unknown identifier succeeds too: true means that nothing is stored under it now,
    // not that something was removed.
    EXPECT_TRUE(saves.Delete("never_saved"));
    Reopen();
    EXPECT_FALSE(storage.Saves().Exists("UmengSave.dat"));
    EXPECT_TRUE(storage.Saves().Exists("keep"));
}

TEST_F(SaveFileStoreTest, TextIsKeptExactlyAndBadJsonLoadsAsNothing) {
    // The quote before hi ends the JSON string early, so the parser meets a bare word and rejects
    // the text.
    const std::string text = "{ \"a\": \"say \"hi\"\" }";  // the game's unescaped writer can produce this
    ASSERT_TRUE(storage.Saves().SaveText("raw", text));
    Reopen();
    EXPECT_EQ(storage.Saves().LoadText("raw"), text);
    LogCapture log;
    EXPECT_FALSE(storage.Saves().Load("raw").has_value());
    EXPECT_FALSE(storage.Saves().LoadOrdered("raw").has_value());
    // One error for Load and one for LoadOrdered; LoadText ran before the capture began and does
    // not parse.
    EXPECT_EQ(log.Find(LogLevel::Error, {"raw", "not JSON"}).size(), 2u);
}

TEST_F(SaveFileStoreTest, KeyValuesAndSaveFilesShareTheFileButNotTheirNames) {
    storage.Keys().SetInt("same_name", 1);
    ASSERT_TRUE(storage.Saves().SaveText("same_name", "[2]"));
    // Clears the keys only. The deletion is still pending here and reaches the file through
    // Reopen.
    storage.Keys().DeleteAll();
    Reopen();
    EXPECT_FALSE(storage.Keys().HasKey("same_name"));
    EXPECT_EQ(storage.Saves().LoadText("same_name"), "[2]");
}

// Entries saved on top of an object saved whole (as older builds save every object): loads put
// them together in first-saved order, across a reopen; keys with '/' and '~' keep their meaning;
// a whole save or a delete drops the entries.
TEST_F(SaveFileStoreTest, EntriesOnTopOfAWholeObject) {
    auto& saves = storage.Saves();
    ASSERT_TRUE(saves.Save("people", Json{{"new01", true}, {"all011", true}}));
    ASSERT_TRUE(saves.SaveEntries("people", {{SaveFileStore::PathOf("all012"), true}, {SaveFileStore::PathOf("a/b~c"), true}}));
    ASSERT_TRUE(saves.SaveEntries("people", {{SaveFileStore::PathOf("new01"), false}}));  // in place
    Reopen();
    auto& again = storage.Saves();
    ASSERT_TRUE(again.SaveEntries("people", {{SaveFileStore::PathOf("all013"), true}}));  // after the others
    EXPECT_EQ(again.LoadOrdered("people")->dump(), R"({"new01":false,"all011":true,"all012":true,"a/b~c":true,"all013":true})");
    EXPECT_EQ(again.Load("people")->size(), 5u);
    // Nested paths make the maps they need; an object that was never saved whole is one too.
    ASSERT_TRUE(again.SaveEntries("log", {{"/umengKeyLabel/all02/7", 1}, {"/umengKey/new01", 2}}));
    ASSERT_TRUE(again.SaveEntries("log", {{"/umengKeyLabel/all02/8", 3}, {"/umengKeyLabel/all02/7", 4}}));
    EXPECT_EQ(again.LoadText("log"), R"({"umengKeyLabel":{"all02":{"7":4,"8":3}},"umengKey":{"new01":2}})");
    EXPECT_TRUE(again.Exists("log"));
    EXPECT_EQ(again.Ids(), (std::vector<std::string>{"log", "people"}));
    // An entry that cannot go where it says (below a number) is skipped, the rest loads.
    ASSERT_TRUE(again.SaveEntries("log", {{"/umengKey/new01/x", 1}}));
    EXPECT_EQ(again.LoadText("log"), R"({"umengKeyLabel":{"all02":{"7":4,"8":3}},"umengKey":{"new01":2}})");
    // Saving whole replaces the entries; deleting drops everything.
    ASSERT_TRUE(again.Save("people", Json{{"x", true}}));
    ASSERT_TRUE(again.SaveEntries("people", {{SaveFileStore::PathOf("y"), true}}));
    EXPECT_EQ(again.LoadOrdered("people")->dump(), R"({"x":true,"y":true})");
    ASSERT_TRUE(again.Delete("log"));
    EXPECT_FALSE(again.Exists("log"));
    EXPECT_FALSE(again.LoadText("log").has_value());
    EXPECT_EQ(again.Ids(), (std::vector<std::string>{"people"}));
}

TEST(SaveFileStoreClosedTest, ClosedStorageRefusesSavesAndLoadsNothing) {
    Storage s;
    LogCapture log;
    EXPECT_FALSE(s.Saves().SaveText("x", "{}"));
    EXPECT_FALSE(s.Saves().Exists("x"));
    EXPECT_FALSE(s.Saves().LoadText("x"));
    s.Keys().SetInt("k", 1);
    EXPECT_FALSE(s.Keys().Save());
    // The count is exact and matches the two refused saves, SaveText and Keys().Save(); the
    // lookups simply find nothing.
    EXPECT_EQ(log.Find(LogLevel::Warning, {"not open"}).size(), 2u);
}

TEST(JsonTextTest, WritesInInsertionOrderAndNeverThrows) {
    Json j;
    j["b"] = 1;
    j["a"] = Json::array({true, 2.5, "x"});
    EXPECT_EQ(ToJsonText(j), R"({"b":1,"a":[true,2.5,"x"]})");
    // The second argument is the indent per nesting level, so array elements, two levels deep, get
    // two spaces.
    EXPECT_EQ(ToJsonText(j, 1), "{\n \"b\": 1,\n \"a\": [\n  true,\n  2.5,\n  \"x\"\n ]\n}");

    Json bad = std::string("bad\xff utf8");
    // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, where the
    // JSON library's default would be to throw.
    EXPECT_EQ(ToJsonText(bad), "\"bad\xEF\xBF\xBD utf8\"");
    // C3 opens a two-byte sequence that never ends, so a cut-off character is replaced as well.
    EXPECT_EQ(ToJsonText(nlohmann::json(std::string("\xC3"))), "\"\xEF\xBF\xBD\"");

    EXPECT_EQ(ParseJson(R"({"z":1,"y":2})")->begin().key(), "z");
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "NULL"}) EXPECT_FALSE(ParseJson(text)) << text;
}

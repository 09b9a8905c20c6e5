// Key-value store: typed round trips, defaults, buffering until Save, deletion, hostile keys.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <variant>

#include "engine/storage/storage.h"
#include "storage_test_support.h"

using namespace engine;
using namespace storage_test;

namespace {

// Drives the key-value half of Storage through a fixture that gives each test a new file in a
// scratch directory. Values are set through Keys(), read back from the buffer, then read again
// after Save or Reopen to see what reached the file. Reopen goes through Close, which writes the
// pending batch, so several tests rely on it instead of calling Save. Put and ExpectHolds run one
// table of typed values through both states, and a few tests open a second connection to the same
// file to look at it from outside.
struct KeyValueStoreTest : ::testing::Test {
    void SetUp() override {
        dir = ScratchDir();
        path = (dir / "store.db").string();
        ASSERT_EQ(storage.Open(path), OpenStatus::Created);
    }
    // Close writes whatever is still pending, so a Reopen also acts as a save. Expecting Opened
    // proves that the file was accepted as an existing store, neither created anew nor moved
    // aside. A failed ASSERT here returns from this helper only, and the calling test goes on.
    void Reopen() {
        storage.Close();
        ASSERT_EQ(storage.Open(path), OpenStatus::Opened);
    }
    fs::path dir;
    std::string path;
    Storage storage;
};

using Stored = std::variant<int64_t, double, std::string>;
// The alternative held in value picks the setter and the getters, so the type of the literal
// matters: 3.0 goes through SetDouble, while int64_t{3} would go through SetInt.
struct TypedCase {
    const char* key;
    Stored value;
};

// get_if gives null for an alternative that is not held, so exactly one setter runs. By the last
// branch only a string is left, and std::get cannot throw.
void Put(KeyValueStore& kv, const TypedCase& c) {
    if (auto* i = std::get_if<int64_t>(&c.value)) kv.SetInt(c.key, *i);
    else if (auto* d = std::get_if<double>(&c.value)) kv.SetDouble(c.key, *d);
    else kv.SetString(c.key, std::get<std::string>(c.value));
}

// The defaults passed here (-99, "dflt") occur nowhere in kTyped, so a lost value cannot pass for
// a stored one. Each branch also reads the key through a getter of another type and expects that
// getter's default back. A new table entry must not use these defaults as its value.
void ExpectHolds(const KeyValueStore& kv, const TypedCase& c) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(kv.HasKey(c.key));
    if (auto* i = std::get_if<int64_t>(&c.value)) {
        EXPECT_EQ(kv.GetInt(c.key, -99), *i);
        EXPECT_EQ(kv.GetString(c.key, "dflt"), "dflt");  // another type reads as missing
    } else if (auto* d = std::get_if<double>(&c.value)) {
        double got = kv.GetDouble(c.key, -99);
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on a correctly stored NaN.
        if (std::isnan(*d)) EXPECT_TRUE(std::isnan(got));
        else EXPECT_EQ(got, *d);  // exact: stored in double precision
        // For float_whole this must give -7 and not 3: a whole number stored as a float does not
        // read as an integer.
        EXPECT_EQ(kv.GetInt(c.key, -7), -7);
    } else {
        EXPECT_EQ(kv.GetString(c.key, "dflt"), std::get<std::string>(c.value));
        EXPECT_EQ(kv.GetDouble(c.key, -7.5), -7.5);
    }
}

// All entries go into one store, so their keys must differ. SQLite turns a bound NaN into NULL,
// which makes float_nan a check that such a key still exists and still reads as NaN. The embedded
// NUL needs the explicit length 3, because a plain literal would end after "a".
const std::vector<TypedCase> kTyped = {
    {"current_level", int64_t{42}},
    {"int_zero", int64_t{0}},
    {"int_min", std::numeric_limits<int64_t>::min()},
    {"int_max", std::numeric_limits<int64_t>::max()},
    {"float_tenth", 0.1},
    {"float_whole", 3.0},  // must stay a float, not turn into an integer
    {"float_negative_tiny", -1e-300},
    {"float_inf", std::numeric_limits<double>::infinity()},
    {"float_nan", std::numeric_limits<double>::quiet_NaN()},
    {"str_empty", std::string()},
    {"str_unicode", std::string("皮肤 🎈 ü")},
    {"str_embedded_nul", std::string("a\0b", 3)},
    {"str_quotes", std::string("it's \"quoted\"; DROP TABLE kv; --")},
};

} // namespace

TEST_F(KeyValueStoreTest, EveryTypeRoundTripsBeforeAndAfterReopen) {
    auto& kv = storage.Keys();
    for (const auto& c : kTyped) Put(kv, c);
    for (const auto& c : kTyped) ExpectHolds(kv, c);  // buffered values are visible at once
    ASSERT_TRUE(kv.Save());
    Reopen();
    for (const auto& c : kTyped) ExpectHolds(storage.Keys(), c);
}

// Widening 0.7f to double and narrowing it again loses nothing, so exact equality is the right
// check although 0.7 has no exact binary form.
TEST_F(KeyValueStoreTest, FloatApiKeepsFloatValues) {
    storage.Keys().SetFloat("volume", 0.7f);
    Reopen();
    EXPECT_EQ(storage.Keys().GetFloat("volume"), 0.7f);
}

TEST_F(KeyValueStoreTest, MissingKeysGiveTheCallersDefault) {
    auto& kv = storage.Keys();
    EXPECT_FALSE(kv.HasKey("gem_counter"));
    EXPECT_EQ(kv.GetInt("gem_counter"), 0);
    EXPECT_EQ(kv.GetInt("gem_counter", 5), 5);
    EXPECT_EQ(kv.GetFloat("gem_counter", 2.5f), 2.5f);
    EXPECT_EQ(kv.GetString("gem_counter"), "");
    EXPECT_EQ(kv.GetString("gem_counter", "none"), "none");
}

// Covers two kinds of overwriting: "k" replaces a value that is already in the file, and "k2"
// changes from string to double inside one unsaved batch, where the last write has to win.
TEST_F(KeyValueStoreTest, OverwriteReplacesValueAndType) {
    auto& kv = storage.Keys();
    kv.SetInt("k", 1);
    ASSERT_TRUE(kv.Save());
    kv.SetInt("k", 2);
    kv.SetString("k2", "x");
    kv.SetDouble("k2", 9.25);
    ASSERT_TRUE(kv.Save());
    Reopen();
    EXPECT_EQ(storage.Keys().GetInt("k"), 2);
    EXPECT_FALSE(storage.Keys().HasKey("missing"));
    EXPECT_EQ(storage.Keys().GetString("k2", "gone"), "gone");
    EXPECT_EQ(storage.Keys().GetDouble("k2"), 9.25);
}

TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAllPersist) {
    auto& kv = storage.Keys();
    for (const char* k : {"a", "b", "c"}) kv.SetInt(k, 1);
    ASSERT_TRUE(kv.Save());

    // "b" is already in the file, so this deletion has to hide the stored value at once and then
    // be carried to the file by the Close inside Reopen.
    kv.DeleteKey("b");
    kv.DeleteKey("never_there");
    EXPECT_FALSE(kv.HasKey("b"));
    Reopen();
    EXPECT_TRUE(storage.Keys().HasKey("a"));
    EXPECT_FALSE(storage.Keys().HasKey("b"));

    // Deleting everything and then setting one key in the same batch keeps only that key.
    storage.Keys().DeleteAll();
    // The order matters: set before DeleteAll, "fresh" would be wiped with the rest.
    storage.Keys().SetInt("fresh", 7);
    EXPECT_FALSE(storage.Keys().HasKey("a"));
    Reopen();
    EXPECT_FALSE(storage.Keys().HasKey("a"));
    EXPECT_FALSE(storage.Keys().HasKey("c"));
    EXPECT_EQ(storage.Keys().GetInt("fresh"), 7);

    // Deleting a key set but never saved leaves nothing behind either.
    storage.Keys().SetInt("temp", 1);
    storage.Keys().DeleteKey("temp");
    Reopen();
    EXPECT_FALSE(storage.Keys().HasKey("temp"));
}

TEST_F(KeyValueStoreTest, ChangesReachTheFileOnlyOnSave) {
    auto& kv = storage.Keys();
    kv.SetInt("best_score", 10);
    ASSERT_TRUE(kv.Save());
    kv.SetInt("best_score", 20);
    kv.SetInt("current_level", 3);
    EXPECT_TRUE(kv.HasPendingChanges());

    Storage other;  // a second connection sees only what is on disk
    ASSERT_EQ(other.Open(path), OpenStatus::Opened);
    // 10 is the last saved value; 20 exists only in the first store's buffer.
    EXPECT_EQ(other.Keys().GetInt("best_score"), 10);
    EXPECT_FALSE(other.Keys().HasKey("current_level"));
    other.Close();

    ASSERT_TRUE(kv.Save());
    EXPECT_FALSE(kv.HasPendingChanges());
    ASSERT_EQ(other.Open(path), OpenStatus::Opened);
    EXPECT_EQ(other.Keys().GetInt("best_score"), 20);
    EXPECT_EQ(other.Keys().GetInt("current_level"), 3);
}

TEST_F(KeyValueStoreTest, CloseSavesThePendingBatch) {
    storage.Keys().SetString("current_ball", "Ball07");
    storage.Close();
    EXPECT_FALSE(storage.Keys().HasKey("current_ball"));  // a closed store reads as empty
    ASSERT_EQ(storage.Open(path), OpenStatus::Opened);
    EXPECT_EQ(storage.Keys().GetString("current_ball"), "Ball07");
}

TEST_F(KeyValueStoreTest, FailedSaveKeepsTheBatchForALaterSave) {
    storage.Keys().SetInt("gem_counter", 5);
    // Another connection holds the write lock longer than the store waits.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &blocker), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, so the store's
    // own write cannot start until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(storage.Keys().Save());
        EXPECT_FALSE(log.Find(LogLevel::Error, {"saving keys"}).empty());
    }
    EXPECT_TRUE(storage.Keys().HasPendingChanges());
    EXPECT_EQ(storage.Keys().GetInt("gem_counter"), 5);
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);

    // Nothing is set again before this call, so the 5 read after Reopen can only come from the
    // batch kept by the failed save.
    EXPECT_TRUE(storage.Keys().Save());
    Reopen();
    EXPECT_EQ(storage.Keys().GetInt("gem_counter"), 5);
}

TEST_F(KeyValueStoreTest, KeysAreDataNeverSqlOrPaths) {
    const std::vector<std::string> keys = {
        "'", "\"", "';", "x'); DROP TABLE kv; --", "a;b;c", "key with spaces", "キー", "🎈", "", "%", "_",
        "../../escape", "/tmp/abs", std::string("NUL\0inside", 10), "kv", "saves",
    };
    auto& kv = storage.Keys();
    kv.SetString("sentinel", "intact");
    // Each key gets its own number, so two keys folded into one would show: "%" is at index 9 and
    // holds 109, "_" at index 10 holds 110.
    for (size_t i = 0; i < keys.size(); ++i) kv.SetInt(keys[i], static_cast<int64_t>(i) + 100);
    ASSERT_TRUE(kv.Save());
    ASSERT_TRUE(storage.Saves().SaveText("x'); DROP TABLE saves; --", "{}"));
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(storage.Keys().GetInt(keys[i], -1), static_cast<int64_t>(i) + 100);
    }
    // Patterns must not match like LIKE wildcards, and no other key appeared.
    EXPECT_FALSE(storage.Keys().HasKey("%%"));
    EXPECT_EQ(storage.Keys().GetString("sentinel"), "intact");
    EXPECT_TRUE(storage.Saves().Exists("x'); DROP TABLE saves; --"));
    // Only the database and its WAL live in the directory; no key became a file.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("store.db", 0), 0u) << entry.path();
}

// Opening the storage file: creation, unusable files moved aside, the in-memory fallback.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "engine/storage/storage.h"
#include "storage_test_support.h"

using namespace engine;
using namespace storage_test;

namespace {

// The same n and seed give the same bytes, so a test can regenerate what it wrote instead of
// keeping a copy, as TwoRecoveriesInOneSecondKeepBothOldFiles does.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// A real store with enough keys to span several pages, closed so everything is in the main file.
std::string MakeFilledDatabase(const fs::path& p) {
    Storage s;
    s.Open(p.string());
    // 400 values of 120 bytes come to 48,000 bytes, more than eleven 4096-byte pages, which the
    // cases that overwrite or cut pages depend on.
    for (int i = 0; i < 400; ++i)
        s.Keys().SetString("key" + std::to_string(i), std::string(120, static_cast<char>('a' + i % 26)));
    // Nothing calls Save, so Close has to write the pending keys before the bytes are read.
    s.Close();
    return ReadBytes(p);
}

// sqlite3_open creates a missing file, so this both builds foreign databases from nothing and
// alters a store that MakeFilledDatabase has just closed. A failing ASSERT returns from this
// helper alone; the caller goes on with the failure recorded.
void RunSql(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores. The maker is a plain function pointer, so its lambda cannot capture anything.
struct UnusableCase {
    const char* name;
    void (*make)(const fs::path&);
};

const UnusableCase kUnusable[] = {
    {"garbage", [](const fs::path& p) { WriteBytes(p, RandomBytes(8192, 1)); }},
    {"text_file", [](const fs::path& p) { WriteBytes(p, "current_level=3\ngem_counter=10\n"); }},
    {"header_then_garbage",
     [](const fs::path& p) {
         // SQLite's header is the first 100 bytes. Keeping them and the file's length leaves
         // something that still announces itself as a database, while all that follows, the schema
         // included, is noise.
         std::string bytes = MakeFilledDatabase(p);
         std::string junk = RandomBytes(bytes.size() - 100, 2);
         WriteBytes(p, bytes.substr(0, 100) + junk);
     }},
    {"pages_overwritten",
     [](const fs::path& p) {
         std::string bytes = MakeFilledDatabase(p);
         // The bytes replaced are 4096 to 8191, so the file has to reach well past them. With
         // 4096-byte pages that is the second page: the header and schema on the first stay
         // intact, and the damage shows up only when deeper pages are read.
         ASSERT_GT(bytes.size(), 3u * 4096u);
         bytes.replace(4096, 4096, RandomBytes(4096, 3));
         WriteBytes(p, bytes);
     }},
    {"truncated",
     [](const fs::path& p) {
         std::string bytes = MakeFilledDatabase(p);
         // Half of a whole number of 4096-byte pages plus 1000 never ends on a page boundary. A
         // file of 61,440 bytes, 15 pages, is cut to 31,720, which is inside the eighth page.
         WriteBytes(p, bytes.substr(0, bytes.size() / 2 + 1000));
     }},
    {"foreign_tables", [](const fs::path& p) { RunSql(p, "CREATE TABLE kv(a INTEGER, b INTEGER, c BLOB)"); }},
    // Not exactly our layout: each would be written into, or fail every save.
    {"kv_without_its_key", [](const fs::path& p) { RunSql(p, "CREATE TABLE kv(key TEXT, value)"); }},
    {"kv_a_view", [](const fs::path& p) { RunSql(p, "CREATE VIEW kv AS SELECT 'a' AS key, 1 AS value"); }},
    {"kv_with_a_check",
     [](const fs::path& p) {
         // Columns, key and WITHOUT ROWID match the kv table of a usable file, so the constraint
         // alone gives it away. Storing a level of 2 would fail value < 0.
         RunSql(p, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value CHECK(value < 0)) WITHOUT ROWID");
     }},
    {"another_programs_database",
     [](const fs::path& p) { RunSql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);"); }},
    {"our_tables_and_a_trigger",
     [](const fs::path& p) {
         // Tables and rows are those of a real store, so a check of the tables alone would accept
         // it, yet the trigger would empty kv after an insert.
         MakeFilledDatabase(p);
         RunSql(p, "CREATE TRIGGER t AFTER INSERT ON kv BEGIN DELETE FROM kv; END;");
     }},
    {"another_application_id",
     [](const fs::path& p) {
         // Only the id in the header differs from a real store. A file whose id was never set is a
         // different case and is accepted, see AFileOfAnEarlierVersionIsKeptAndMarkedAsOurs.
         MakeFilledDatabase(p);
         RunSql(p, "PRAGMA application_id=1234");
     }},
};

class UnusableFileTest : public ::testing::TestWithParam<UnusableCase> {};

} // namespace

TEST_P(UnusableFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
    fs::path dir = ScratchDir();
    fs::path db = dir / "progress.db";
    GetParam().make(db);
    // Read back from disk rather than taken from the maker, so that changes made through RunSql
    // are part of what must be preserved.
    const std::string original = ReadBytes(db);

    // The clock is read on both sides of Open, because the second may change while it runs; the
    // stamp may equal either reading or lie between them.
    long long before = std::time(nullptr);
    LogCapture log;
    Storage s;
    ASSERT_EQ(s.Open(db.string()), OpenStatus::Recovered);
    long long after = std::time(nullptr);

    // NAME.corrupt-<unix time>, holding exactly the old bytes.
    std::smatch m;
    // A named string is needed here: the match results hold iterators into it, and m[1] is read
    // further down.
    std::string moved = s.MovedAsidePath();
    // The path goes into the pattern as literal text: the inner replace puts a backslash before
    // each special character, turning p.db into p\.db, where a bare dot would match any character.
    // The digits after .corrupt- are then the one capture group.
    ASSERT_TRUE(std::regex_match(moved, m, std::regex(std::regex_replace(db.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + R"(\.corrupt-(\d+))")))
        << moved;
    long long stamp = std::stoll(m[1].str());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(ReadBytes(moved) == original) << "moved file differs from the original";
    EXPECT_EQ(log.Find(LogLevel::Error, {db.string(), moved}).size(), 1u);

    // Several cases start from a filled store that had key0, and the text file mentions
    // current_level=3; neither may leak into the new store, so the lookup below must return its
    // default of 1.
    EXPECT_FALSE(s.Keys().HasKey("key0"));
    EXPECT_EQ(s.Keys().GetInt("current_level", 1), 1);
    // There is no Keys().Save() after this, so the level has to reach the file through SaveText or
    // Close.
    s.Keys().SetInt("current_level", 2);
    ASSERT_TRUE(s.Saves().SaveText("UmengSave.dat", "{}"));
    s.Close();

    // The fresh file is a normal store from now on.
    ASSERT_EQ(s.Open(db.string()), OpenStatus::Opened);
    // The same Storage object is opened again, so Open must clear the path left by the earlier
    // recovery.
    EXPECT_TRUE(s.MovedAsidePath().empty());
    EXPECT_EQ(s.Keys().GetInt("current_level"), 2);
    EXPECT_TRUE(s.Saves().Exists("UmengSave.dat"));
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFileTest, ::testing::ValuesIn(kUnusable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StorageOpenTest, AWalLeftBesideABrokenFileMovesWithIt) {
    fs::path dir = ScratchDir();
    fs::path db = dir / "p.db";
    WriteBytes(db, RandomBytes(4096, 9));
    // SQLite finds a log by its name, the database's plus -wal. Left behind, this one would sit
    // beside the fresh file as if it belonged to it.
    WriteBytes(dir / "p.db-wal", RandomBytes(5000, 10));
    const std::string wal = ReadBytes(dir / "p.db-wal");
    Storage s;
    ASSERT_EQ(s.Open(db.string()), OpenStatus::Recovered);
    EXPECT_TRUE(ReadBytes(s.MovedAsidePath() + "-wal") == wal);
    // A file with this name may exist again, since the new store can have a log of its own; it
    // just must not hold the old bytes.
    EXPECT_FALSE(fs::exists(dir / "p.db-wal") && ReadBytes(dir / "p.db-wal") == wal);
}

TEST(StorageOpenTest, TwoRecoveriesInOneSecondKeepBothOldFiles) {
    fs::path dir = ScratchDir();
    fs::path db = dir / "p.db";
    std::vector<std::string> moved;
    // Each round ends by destroying the Storage, so the next WriteBytes replaces a closed file.
    // The stamp counts whole seconds, so a second move within the same second needs another name
    // to avoid overwriting the first.
    for (unsigned i = 0; i < 2; ++i) {
        WriteBytes(db, RandomBytes(2048, 20 + i));
        Storage s;
        ASSERT_EQ(s.Open(db.string()), OpenStatus::Recovered);
        moved.push_back(s.MovedAsidePath());
        EXPECT_TRUE(ReadBytes(moved.back()) == RandomBytes(2048, 20 + i));
    }
    EXPECT_NE(moved[0], moved[1]);
}

TEST(StorageOpenTest, CreatesMissingDirectoriesAndKeepsUsableFiles) {
    fs::path dir = ScratchDir();
    fs::path db = dir / "a" / "b" / "ballmaze.db";
    {
        Storage s;
        EXPECT_EQ(s.Open(db.string()), OpenStatus::Created);
        // Leaving the scope closes the store, and that must write the key; it is read back at the
        // end of the test.
        s.Keys().SetInt("x", 1);
    }
    EXPECT_TRUE(fs::exists(db));
    // An empty file is an empty database, not damage.
    fs::path empty = dir / "empty.db";
    WriteBytes(empty, "");
    for (const auto& [p, want] : std::vector<std::pair<fs::path, OpenStatus>>{
             {db, OpenStatus::Opened}, {empty, OpenStatus::Created}}) {
        SCOPED_TRACE(p.string());
        Storage s;
        EXPECT_EQ(s.Open(p.string()), want);
        EXPECT_TRUE(s.MovedAsidePath().empty());
    }
    Storage s;
    s.Open(db.string());
    EXPECT_EQ(s.Keys().GetInt("x"), 1);
    s.Close();
}

TEST(StorageOpenTest, AFileOfAnEarlierVersionIsKeptAndMarkedAsOurs) {
    fs::path db = ScratchDir() / "old.db";
    // No application_id is set, so SQLite leaves it at 0. The tables are right, and Open has to
    // accept the file and add the mark itself.
    RunSql(db, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
               "CREATE TABLE saves(id TEXT PRIMARY KEY NOT NULL, content TEXT NOT NULL) WITHOUT ROWID;"
               "INSERT INTO kv VALUES('current_level', 7);");
    {
        Storage s;
        ASSERT_EQ(s.Open(db.string()), OpenStatus::Opened);
        EXPECT_EQ(s.Keys().GetInt("current_level"), 7);
    }
    // The mark is read through plain SQLite, after the scope above has closed the store, so the
    // check does not rest on Storage's own view of the file.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA application_id", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0x42614d7a);
    // The statement has to be finalized first, or sqlite3_close would refuse with SQLITE_BUSY and
    // leave the connection open.
    sqlite3_finalize(st);
    sqlite3_close(h);
}

TEST(StorageOpenTest, UnusableLocationFallsBackToMemory) {
    fs::path dir = ScratchDir();
    WriteBytes(dir / "file", "x");
    fs::path db = dir / "file" / "ballmaze.db";  // parent is a regular file
    LogCapture log;
    Storage s;
    ASSERT_EQ(s.Open(db.string()), OpenStatus::InMemory);
    EXPECT_FALSE(log.Find(LogLevel::Error, {db.string(), "memory"}).empty());
    s.Keys().SetInt("current_level", 4);
    // In memory a save counts as successful, unlike the ReadOnly state, where Save returns false
    // and the changes stay pending.
    EXPECT_TRUE(s.Keys().Save());
    EXPECT_EQ(s.Keys().GetInt("current_level"), 4);
    EXPECT_TRUE(s.Saves().SaveText("id", "[1]"));
    EXPECT_EQ(s.Saves().LoadText("id"), "[1]");
    EXPECT_EQ(ReadBytes(dir / "file"), "x");
}


TEST(StorageOpenTest, BrokenFileThatCannotBeMovedIsLeftAloneAndMemoryIsUsed) {
    fs::path dir = ScratchDir() / "locked";
    fs::create_directories(dir);
    fs::path db = dir / "p.db";
    const std::string garbage = RandomBytes(4096, 5);
    WriteBytes(db, garbage);
    // Locked only after the garbage is written, because the directory takes no new files from here
    // on.
    LockedDir lock(dir);
    if (!lock.Locked()) GTEST_SKIP() << "cannot make a directory refuse renames here";

    LogCapture log;
    Storage s;
    ASSERT_EQ(s.Open(db.string()), OpenStatus::InMemory);
    EXPECT_FALSE(log.Find(LogLevel::Error, {db.string(), "moving it aside failed", "memory"}).empty());
    s.Keys().SetInt("gem_counter", 3);
    EXPECT_TRUE(s.Keys().Save());
    s.Close();
    EXPECT_EQ(ReadBytes(db), garbage);
    // One entry means that just p.db is there: no half-made copy, fresh store or log was left
    // beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);
}

// A file that reads but cannot be written is played from, every save tries it again, and the
// progress reaches it once the folder takes writes again.
TEST(StorageOpenTest, AReadableButUnwritableFileIsLoadedAndSavedOnceItCanBe) {
    fs::path dir = ScratchDir() / "readonly";
    fs::create_directories(dir);
    fs::path db = dir / "p.db";
    {
        Storage s;
        s.Open(db.string());
        s.Keys().SetInt("current_level", 7);
    }
    const std::string before = ReadBytes(db);
    {
        LockedDir lock(dir);
        if (!lock.Locked()) GTEST_SKIP() << "cannot make a directory refuse new files here";
        LogCapture log;
        Storage s;
        // ReadOnly rather than InMemory: the contents could be loaded, and the store stays tied to
        // the file so that later saves can try it again.
        ASSERT_EQ(s.Open(db.string()), OpenStatus::ReadOnly);
        EXPECT_EQ(s.Keys().GetInt("current_level"), 7) << "what the file holds is loaded";
        EXPECT_FALSE(s.SaveProblem().empty());
        EXPECT_FALSE(log.Find(LogLevel::Error, {db.string(), "cannot write"}).empty());
        s.Keys().SetInt("current_level", 8);
        EXPECT_FALSE(s.Keys().Save());
        EXPECT_TRUE(s.Keys().HasPendingChanges()) << "kept for the next save";
        EXPECT_EQ(s.Keys().GetInt("current_level"), 8);
        EXPECT_EQ(ReadBytes(db), before) << "nothing half-written";
        lock.Unlock();  // the folder takes writes again: the next save gets through
        // No reopen and no new SetInt come before this, so Save alone must regain write access and
        // store the pending 8.
        EXPECT_TRUE(s.Keys().Save());
        EXPECT_TRUE(s.SaveProblem().empty());
    }
    Storage again;
    ASSERT_EQ(again.Open(db.string()), OpenStatus::Opened);
    EXPECT_EQ(again.Keys().GetInt("current_level"), 8);
}

// A full disk: the save fails and keeps its batch, the store says why, and the batch gets
// through once there is room. On a small filesystem of the test's own (a private mount), so it
// is skipped where mounting is not allowed.
TEST(StorageOpenTest, AFullDiskKeepsTheBatchAndSavesItWhenThereIsRoom) {
    fs::path dir = ScratchDir() / "small";
    fs::create_directories(dir);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child gets its own mount namespace, and marking the whole tree private keeps the
        // tmpfs from spreading to the parent's. The mount goes away with the child. If any step is
        // refused, 77 tells the parent to skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        const std::string db = (dir / "p.db").string();
        Storage s;
        if (s.Open(db) != OpenStatus::Created) _exit(2);
        s.Keys().SetInt("current_level", 3);
        if (!s.Keys().Save()) _exit(3);
        {
            // Writing stops when the stream fails for lack of space, after at most 256 blocks of
            // 4096 bytes on 1 MB. The inner scope closes the file before the store is used again.
            std::ofstream filler(dir / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
        }
        s.Keys().SetInt("current_level", 4);
        // The padding adds 100,000 bytes, so the batch cannot squeeze into space the store's files
        // already hold.
        for (int i = 0; i < 200; ++i) s.Keys().SetString("pad" + std::to_string(i), std::string(500, 'p'));
        if (s.Keys().Save()) _exit(4);                                         // no room: refused
        if (!s.Keys().HasPendingChanges()) _exit(5);                           // kept
        if (s.SaveProblem().find("full") == std::string::npos) _exit(6);       // and why
        fs::remove(dir / "filler");
        // Nothing is set again: what is saved here is the batch kept from the refused save.
        if (!s.Keys().Save()) _exit(7);                                        // room again
        if (!s.SaveProblem().empty()) _exit(8);
        s.Close();
        Storage again;
        const OpenStatus st = again.Open(db);
        // Level 4 proves that the kept batch arrived; 3 would mean only the first save did.
        if (st != OpenStatus::Opened || again.Keys().GetInt("current_level") != 4) {
            std::fprintf(stderr, "reopened: %s, level %lld\n", OpenStatusName(st), static_cast<long long>(again.Keys().GetInt("current_level")));
            _exit(9);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this comes before WEXITSTATUS, and 77 is
    // sorted out before any other code counts as a failed step.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " failed";
}

namespace {
// Runs `body` in a child with `dir` mounted as a 1 MB file system of its own; its exit code is
// the failing step (0: all held, 77: no private mount here).
int OnASmallDisk(const fs::path& dir, const std::function<int()>& body) {
    fs::create_directories(dir);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        // Returning from the body destroys its locals, open stores included, while _exit then
        // skips the exit handlers inherited from the parent.
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void FillUp(const fs::path& file) {
    std::ofstream filler(file, std::ios::binary);
    const std::string block(4096, 'x');
    // The failing write ends the loop. The file stays, and removing it is how a test makes room
    // again.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
}
} // namespace

// No store yet and a full disk at the first start: the progress is kept, every save tries to make
// the file again, and once there is room it is stored (before, it stayed in memory for good).
TEST(StorageOpenTest, AStoreThatCouldNotBeCreatedIsRetriedAndSavedOnceItCan) {
    const fs::path dir = ScratchDir() / "full-at-start";
    const int step = OnASmallDisk(dir, [&] {
        FillUp(dir / "filler");
        const std::string db = (dir / "p.db").string();
        std::vector<std::string> lines;
        // Installed before Open so that the messages about the failed creation are checked too.
        // The sink refers to lines, so it is removed before lines is read.
        Log::SetSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
        Storage s;
        // There is no file to read here, yet the state is ReadOnly and not InMemory, since the
        // store must go on trying to create it.
        if (s.Open(db) != OpenStatus::ReadOnly) return 2;
        if (s.SaveProblem().empty()) return 3;                                    // the main screen says why
        // Levels 2 to 12 make eleven rounds with two save attempts each, 22 in all, against which
        // the limit on repeated log lines is checked below.
        for (int level = 2; level <= 12; ++level) {                               // levels won on a full disk
            s.Keys().SetInt("current_level", level);
            if (s.Keys().Save()) return 4;
            s.Saves().SaveText("stats", "{}", Durability::Relaxed);
        }
        if (s.Keys().GetInt("current_level") != 12) return 5;
        fs::remove(dir / "filler");
        if (!s.Keys().Save() || !s.SaveProblem().empty()) return 6;              // room again: stored
        if (!s.Saves().SaveText("stats", "{\"n\":1}")) return 7;
        s.Close();
        Log::SetSink(nullptr);
        int repeats = 0;
        for (const std::string& l : lines) {
            if (l.find("not an error") != std::string::npos) return 8;           // the real reason only
            // The comparison adds 1 for a line that contains the text and 0 otherwise.
            repeats += l.find("not saved") != std::string::npos;
        }
        if (repeats > 2) return 9;                                                // once each, then counted
        Storage again;
        if (again.Open(db) != OpenStatus::Opened || again.Keys().GetInt("current_level") != 12) return 10;
        // A missing save file becomes an empty string, so it ends as step 11 like wrong contents
        // do.
        return again.Saves().LoadText("stats").value_or("") == "{\"n\":1}" ? 0 : 11;
    });
    if (step == 77) GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(step, 0) << "step " << step << " failed";
}

// A full disk under an existing store: the failing saves are logged with their real reason (the
// statement's, not the connection's later "not an error"), once, and then counted.
TEST(StorageOpenTest, ASaveThatKeepsFailingIsLoggedOnceWithItsReason) {
    const fs::path dir = ScratchDir() / "full-later";
    const int step = OnASmallDisk(dir, [&] {
        Storage s;
        if (s.Open((dir / "p.db").string()) != OpenStatus::Created) return 2;
        std::vector<std::string> lines;
        Log::SetSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
        FillUp(dir / "filler");
        // The disk is already full, and 200,000 bytes are too many to fit into any space the
        // store's files still have.
        const std::string big(200000, 'r');
        for (int i = 0; i < 200; ++i)
            if (s.Saves().SaveText("stats", big, Durability::Relaxed)) return 3;
        Log::SetSink(nullptr);
        int failures = 0;
        for (const std::string& l : lines) {
            if (l.find("not an error") != std::string::npos) return 4;
            if (l.find("saving a save file failed") != std::string::npos) {
                ++failures;
                // The reason has to stand in the same line as the failure, not in a separate
                // message.
                if (l.find("full") == std::string::npos) return 5;
            }
        }
        // Exactly one line for 200 refused saves: none would hide the problem, and more would
        // flood the log.
        return failures == 1 ? 0 : 6;
    });
    if (step == 77) GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(step, 0) << "step " << step << " failed";
}

// A folder, or a link to nowhere, where the file should be: left as it is; the game plays on with
// its progress in memory and says so.
TEST(StorageOpenTest, AFolderOrADanglingLinkInPlaceOfTheFileIsLeftAlone) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "dangling link" : "folder");
        fs::path dir = ScratchDir();
        fs::path db = dir / "p.db";
        // The link's target lies in a folder that does not exist, so following the link finds
        // nothing.
        if (link) fs::create_symlink(dir / "gone" / "p.db", db);
        else fs::create_directories(db / "inside");
        Storage s;
        // InMemory, not Recovered: neither thing is a damaged store, so it must not be moved
        // aside.
        EXPECT_EQ(s.Open(db.string()), OpenStatus::InMemory);
        // Save succeeds in this state, so SaveProblem is what tells the player that progress is
        // not reaching a file.
        EXPECT_FALSE(s.SaveProblem().empty());
        s.Keys().SetInt("current_level", 2);
        EXPECT_TRUE(s.Keys().Save());
        s.Close();
        // is_symlink looks at the link itself, where exists would follow it. The missing gone
        // folder shows that Open did not create directories through the link.
        if (link) EXPECT_TRUE(fs::is_symlink(db) && !fs::exists(dir / "gone"));
        else EXPECT_TRUE(fs::is_directory(db / "inside"));
    }
}
